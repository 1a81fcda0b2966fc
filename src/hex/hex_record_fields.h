// The fields of one record of a checked Intel HEX text, where every record
// ends with CR LF (endEveryRecordWithCrLf) and every field is hex: shared by
// everything that walks the records after the check.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hex/hex_check.h"

namespace qs::hexrec {

// Record layout, in characters from the ':'.
inline constexpr std::size_t kCountAt = 1;
inline constexpr std::size_t kAddressAt = 3;
inline constexpr std::size_t kTypeAt = 7;
inline constexpr std::size_t kDataAt = 9;
inline constexpr std::size_t kRecordWithoutData = 13;  // ':', count, address, type, checksum, CR LF
inline constexpr std::size_t kLineEndChars = 2;

inline constexpr int kData = 0x00;
inline constexpr int kEnd = 0x01;
inline constexpr int kExtendedSegmentAddress = 0x02;
inline constexpr int kStartSegmentAddress = 0x03;
inline constexpr int kExtendedLinearAddress = 0x04;
inline constexpr int kStartLinearAddress = 0x05;
inline constexpr int kUpperAddressBytes = 2;
inline constexpr int kSegmentShift = 4;  // a segment counts 16 bytes
inline constexpr int kLinearShift = 16;
inline constexpr std::uint32_t kOffsetMask = 0xFFFF;

struct Fields {
    int count;
    int type;
    std::uint32_t address;
    std::size_t chars;  // of the record with its line end, cut at the text's end
};

inline Fields readFields(std::string_view text, std::size_t at) {
    const int count = ParseHex(text, at + kCountAt, 2);
    return {count, ParseHex(text, at + kTypeAt, 2), static_cast<std::uint32_t>(ParseHex(text, at + kAddressAt, 4)),
            std::min(kRecordWithoutData + 2 * static_cast<std::size_t>(count), text.size() - at)};
}

inline bool isAddressRecord(const Fields& r) {
    return (r.type == kExtendedSegmentAddress || r.type == kExtendedLinearAddress) && r.count == kUpperAddressBytes;
}

// The base an address record sets for the data records after it.
inline std::uint32_t addressBase(std::string_view text, std::size_t at, const Fields& r) {
    const auto upper = static_cast<std::uint32_t>(ParseHex(text, at + kDataAt, 4));
    return upper << (r.type == kExtendedSegmentAddress ? kSegmentShift : kLinearShift);
}

}  // namespace qs::hexrec
