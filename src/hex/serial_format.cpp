/*
 * Converts between the written name of a serial number layout, the layout itself and the bytes of
 * a number in it. parseSerialFormat is the one place that bounds the digit count, and largest and
 * serialFieldBytes compute with that count unchecked. serialFieldBytes drops whatever exceeds the
 * field without a sign, so a number has to be compared with largest beforehand. No state is kept
 * between calls.
 */
#include "hex/serial_format.h"

#include <charconv>

namespace qs {
namespace {

// Works in integers: 3 digits give 1000 - 1 = 999. With 20 digits the product would wrap round 64
// bits, hence the limit in parseSerialFormat.
std::uint64_t largestOfDigits(std::size_t digits) {
    std::uint64_t largest = 1;
    for (std::size_t i = 0; i < digits; ++i) largest *= 10;
    return largest - 1;
}

// Byte i counts from the least significant: 0x1234 in two bytes becomes 34 12, or 12 34 when
// bigEndian mirrors the index.
std::string word(std::uint64_t number, std::size_t bytes, bool bigEndian) {
    std::string field(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) field[bigEndian ? bytes - 1 - i : i] = static_cast<char>(number >> (8 * i));
    return field;
}

// Fills from the right, so unused places keep their '0': 42 in 4 digits gives "0042".
std::string decimalDigits(std::uint64_t number, std::size_t digits) {
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; number /= 10) text[i] = static_cast<char>('0' + number % 10);
    return text;
}

}  // namespace

std::size_t SerialFormat::byteCount() const {
    switch (kind) {
        case Kind::U16Le:
        case Kind::U16Be:
            return 2;
        case Kind::U32Le:
        case Kind::U32Be:
            return 4;
        case Kind::Bcd:
            // Rounds up, as two digits share a byte: 5 digits take 3 bytes.
            return (digits + 1) / 2;
        case Kind::Ascii:
            break;
    }
    return digits;
}

std::uint64_t SerialFormat::largest() const {
    switch (kind) {
        case Kind::U16Le:
        case Kind::U16Be:
            return 0xFFFF;
        case Kind::U32Le:
        case Kind::U32Be:
            return 0xFFFFFFFF;
        case Kind::Bcd:
        case Kind::Ascii:
            break;
    }
    return largestOfDigits(digits);
}

std::optional<SerialFormat> parseSerialFormat(std::string_view text) {
    struct Word {
        std::string_view name;
        SerialFormat::Kind kind;
    };
    static constexpr Word kWords[] = {{"u16le", SerialFormat::Kind::U16Le},
                                      {"u16be", SerialFormat::Kind::U16Be},
                                      {"u32le", SerialFormat::Kind::U32Le},
                                      {"u32be", SerialFormat::Kind::U32Be}};
    for (const Word& w : kWords)
        if (text == w.name) return SerialFormat{w.kind, 0};
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(0, colon);
    const std::string_view width = text.substr(colon + 1);
    std::size_t digits = 0;
    const auto [end, error] = std::from_chars(width.data(), width.data() + width.size(), digits);
    // from_chars stops at the first character that is no digit, so the comparison with the end
    // rejects "bcd:8x"; an empty width or one too large for size_t comes back as an error.
    if (error != std::errc() || end != width.data() + width.size() || digits < 1 || digits > kMaxSerialDigits)
        return std::nullopt;
    if (name == "bcd") return SerialFormat{SerialFormat::Kind::Bcd, digits};
    if (name == "ascii") return SerialFormat{SerialFormat::Kind::Ascii, digits};
    return std::nullopt;
}

std::string serialFieldBytes(const SerialFormat& format, std::uint64_t number) {
    switch (format.kind) {
        case SerialFormat::Kind::U16Le:
        case SerialFormat::Kind::U32Le:
            return word(number, format.byteCount(), false);
        case SerialFormat::Kind::U16Be:
        case SerialFormat::Kind::U32Be:
            return word(number, format.byteCount(), true);
        case SerialFormat::Kind::Bcd: {
            // An odd width gets a leading zero digit to fill its first byte.
            const std::string digits = decimalDigits(number, format.byteCount() * 2);
            std::string field;
            // The digit count is even, so i + 1 stays in range. For width 5 the number 12345
            // arrives as "012345" and becomes 01 23 45.
            for (std::size_t i = 0; i < digits.size(); i += 2)
                field += static_cast<char>(((digits[i] - '0') << 4) | (digits[i + 1] - '0'));
            return field;
        }
        case SerialFormat::Kind::Ascii:
            break;
    }
    return decimalDigits(number, format.digits);
}

}  // namespace qs
