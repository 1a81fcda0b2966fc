/*
 * Turns a loader's reply into record text, and record text into listing lines. extractDumpText
 * cuts the records out of the reply and evens out their line breaks, but tests no digit or
 * checksum. forEachListingLine walks such text once it has been checked, and has FormatDumpLine
 * build each line in one reused string. The position FormatDumpLine returns drives that walk, so
 * both must count two characters per byte.
 */
#include "hex/dump_text.h"

#include <algorithm>

#include "hex/hex_check.h"

namespace qs {
namespace {

constexpr std::size_t kHalfLine = 8;             // the "- " and the extra blank come after this byte
constexpr std::int32_t kAddressMask = 0xFFFF;    // the listing shows four digits
constexpr int kLastControlByte = 0x19;           // this and below show as "."
constexpr std::size_t kRecordAddressOffset = 3;  // after ":" and the count
constexpr int kAddressDigits = 4;
constexpr std::size_t kRecordDataOffset = 9;  // ":", count, address, type
constexpr std::size_t kChecksumChars = 2;

constexpr char kHexDigits[] = "0123456789abcdef";

bool endsWithLineBreak(const std::string& s) { return s.size() >= 2 && s[s.size() - 2] == '\r' && s.back() == '\n'; }

}  // namespace

std::size_t FormatDumpLine(std::string& line, std::int32_t address, std::string_view text, std::size_t position,
                           std::size_t count) {
    // A position at or past the end must give 0 here, as the unsigned subtraction would wrap; an
    // odd last character is dropped.
    const std::size_t available = position < text.size() ? (text.size() - position) / 2 : 0;
    count = std::min({count, kDumpLineBytes, available});

    line.clear();
    const std::int32_t shown = address & kAddressMask;
    for (int shift = 12; shift >= 0; shift -= 4) line.push_back(kHexDigits[(shown >> shift) & 0xF]);
    if (count == 0) return position;

    line.append("  ");
    for (std::size_t i = 0; i < count; ++i) {
        // The digits as the record has them: the chip's case is kept.
        line.append(text.substr(position + 2 * i, 2));
        line.push_back(' ');
        if (i + 1 == kHalfLine && count > kHalfLine) line.append("- ");
    }
    // Sixteen bytes fill 4 + 2 + 48 + 2 = 56 characters, so this only ever pads and never cuts.
    line.resize(kDumpCharColumn, ' ');
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t value = ParseHex(text, position + 2 * i, 2);
        // A pair that is not hex parses as -1 and so shows as "." too.
        line.push_back(value > kLastControlByte ? static_cast<char>(value) : '.');
        if (i + 1 == kHalfLine && count > kHalfLine) line.push_back(' ');
    }
    return position + 2 * count;
}

std::string extractDumpText(std::string_view reply) {
    const std::size_t first = reply.find(':');
    if (first == std::string_view::npos) return {};

    // At most two characters more per record, for repaired breaks.
    const std::string_view from = reply.substr(first);
    std::string copy;
    copy.reserve(from.size() + 2 * static_cast<std::size_t>(std::count(from.begin(), from.end(), ':')));
    copy.push_back(':');
    for (std::size_t i = 1; i < from.size(); ++i) {
        const char c = from[i];
        if (c == ':') {
            const char last = copy.back();
            if (last == '\r') {
                copy.push_back('\n');
            } else if (last == '\n') {
                // Looking two back is in bounds: the copy starts with ":", so a final LF has a
                // character before it.
                if (copy[copy.size() - 2] != '\r') copy.insert(copy.size() - 1, 1, '\r');
            } else {
                copy.append("\r\n");
            }
        } else if (endsWithLineBreak(copy)) {
            // The CR LF already copied stays, so the last record keeps its line end.
            break;  // the prompt, an empty line, or whatever follows the records
        }
        copy.push_back(c);
    }
    return copy;
}

bool forEachListingLine(std::string_view text, FunctionRef<bool(const std::string&)> lineOut) {
    std::string line;
    std::size_t position = 0;
    while (position < text.size()) {
        // The count field is not read: the line's length decides how many bytes are listed.
        std::int32_t address = ParseHex(text, position + kRecordAddressOffset, kAddressDigits);
        // Without the clamp, a record cut off in its header would make the length below wrap.
        position = std::min(position + kRecordDataOffset, text.size());
        // The record's characters up to its line end are data and checksum.
        std::size_t lineEnd = text.find_first_of("\r\n", position);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        const std::size_t chars = lineEnd - position;
        // A line with 42 characters left holds (42 - 2) / 2 = 20 bytes, listed as 16 and 4; the
        // end record has 2 left and gives 0.
        std::size_t bytes = chars >= kChecksumChars ? std::min((chars - kChecksumChars) / 2, kDumpRecordBytes) : 0;

        while (bytes > 0) {
            const std::size_t next = FormatDumpLine(line, address, text, position, std::min(bytes, kDumpLineBytes));
            const std::size_t taken = (next - position) / 2;
            if (taken == 0) break;
            position = next;
            bytes -= taken;
            if (!lineOut(line)) return false;
            address += static_cast<std::int32_t>(kDumpLineBytes);
        }

        position = text.find(':', position);
        if (position == std::string_view::npos) break;
    }
    return true;
}

}  // namespace qs
