/*
 * Builds the bytes for one send line: hex mode parses digit pairs, the other modes copy the text
 * and append a line ending. Hex parsing stops at the first error and returns a message with no
 * bytes.
 */
#include "terminal/send_line_bytes.h"

#include "hex/hex_check.h"

namespace qs {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

SendLineBytes failure(std::string message) { return {false, {}, std::move(message)}; }

SendLineBytes parseHexLine(std::string_view text) {
    SendLineBytes result{true, {}, {}};
    std::size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        // Blanks between pairs are optional: "0D0A" and "0D 0A" both give two bytes.
        const std::int32_t value = ParseHex(text, i, 2);
        if (value >= 0) {
            result.bytes.push_back(static_cast<char>(value));
            i += 2;
            continue;
        }
        // Which of the two characters is at fault.
        const std::size_t bad = ParseHex(text, i, 1) < 0 ? i : i + 1;
        // In "0D 4" the lone digit at index 3 runs into the end, so the message names position 5;
        // "4G" instead reports G at position 2.
        if (bad >= text.size() || isBlank(text[bad]))
            return failure("Odd number of hex digits before position " + std::to_string(bad + 1) +
                           ": write each byte as two digits (0D, not D).");
        return failure("Not a hex digit: '" + std::string(1, text[bad]) + "' at position " + std::to_string(bad + 1) +
                       ". Use 0-9 and A-F, for example 0D 0A 41.");
    }
    return result;
}

}  // namespace

SendLineBytes sendLineBytes(std::string_view text, SendLineMode mode) {
    static constexpr std::string_view kEndings[] = {"", "\r", "\n", "\r\n"};
    if (mode == SendLineMode::Hex) return parseHexLine(text);
    std::string bytes(text);
    // Hex has returned above, so mode indexes only the text endings, which must stand in enum
    // order.
    bytes += kEndings[static_cast<int>(mode)];
    return {true, std::move(bytes), {}};
}

}  // namespace qs
