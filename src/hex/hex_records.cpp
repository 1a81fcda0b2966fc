#include "hex/hex_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "hex/hex_check.h"

namespace qs {
namespace {

// Record layout, in characters from the ':'.
constexpr std::size_t kCountAt = 1;
constexpr std::size_t kAddressAt = 3;
constexpr std::size_t kTypeAt = 7;
constexpr std::size_t kDataAt = 9;
constexpr std::size_t kRecordWithoutData = 13;  // ':', count, address, type, checksum, CR LF
constexpr std::size_t kLineEndChars = 2;

constexpr int kDataRecord = 0x00;
constexpr int kExtendedSegmentAddress = 0x02;
constexpr int kStartSegmentAddress = 0x03;
constexpr int kExtendedLinearAddress = 0x04;
constexpr int kStartLinearAddress = 0x05;
constexpr int kUpperAddressBytes = 2;
constexpr int kSegmentShift = 4;  // a segment counts 16 bytes
constexpr int kLinearShift = 16;
constexpr std::uint32_t kOffsetMask = 0xFFFF;

struct Record {
    int count;
    int type;
    std::uint32_t address;
};

// The text has passed the check: every field is hex.
Record readRecord(const std::string& text, std::size_t at) {
    return {ParseHex(text, at + kCountAt, 2), ParseHex(text, at + kTypeAt, 2),
            static_cast<std::uint32_t>(ParseHex(text, at + kAddressAt, 4))};
}

bool isAddressRecord(const Record& r) {
    return (r.type == kExtendedSegmentAddress || r.type == kExtendedLinearAddress) && r.count == kUpperAddressBytes;
}

}  // namespace

ChipRecords dropNoDataRecords(std::string& text) {
    ChipRecords result;
    std::uint32_t base = 0;
    // Built only from the first record dropped on; until then the kept
    // records are the text itself.
    std::string kept;
    bool dropping = false;

    for (std::size_t at = 0; at < text.size();) {
        const Record r = readRecord(text, at);
        const std::size_t chars =
            std::min(kRecordWithoutData + 2 * static_cast<std::size_t>(r.count), text.size() - at);
        bool drop = r.type == kStartSegmentAddress || r.type == kStartLinearAddress;
        if (isAddressRecord(r)) {
            const auto upper = static_cast<std::uint32_t>(ParseHex(text, at + kDataAt, 4));
            base = upper << (r.type == kExtendedSegmentAddress ? kSegmentShift : kLinearShift);
            drop = upper == 0;
        } else if (r.type == kDataRecord && base != 0) {
            for (int i = 0; i < r.count; ++i) {
                const std::uint32_t address = base + ((r.address + static_cast<std::uint32_t>(i)) & kOffsetMask);
                if (address >= kChipAddressSpace) {
                    result.fits = false;
                    result.firstAddressBeyond = address;
                    return result;
                }
            }
        }

        if (drop && !dropping) {
            kept.reserve(text.size());
            kept.append(text, 0, at);
            dropping = true;
        } else if (!drop && dropping) {
            kept.append(text, at, chars);
        }
        at += chars;
    }

    if (dropping) text.swap(kept);
    return result;
}

bool endEveryRecordWithCrLf(std::string& text) {
    bool changed = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t cr =
            at + kRecordWithoutData - kLineEndChars + 2 * static_cast<std::size_t>(readRecord(text, at).count);
        if (cr >= text.size()) {
            text += "\r\n";
            return true;
        }
        const std::size_t lf = cr + 1;
        if (lf == text.size()) {
            text += '\n';
            return true;
        }
        if (text[lf] != '\n') {
            text[lf] = '\n';
            changed = true;
        }
        at = lf + 1;
    }
    return changed;
}

std::string beyondAddressSpaceMessage(std::uint32_t firstAddress) {
    char line[32];
    std::snprintf(line, sizeof line, "First address: 0x%05X", static_cast<unsigned>(firstAddress));
    return std::string("File holds data beyond the chip's address space\r\n") + line;
}

}  // namespace qs
