// How a chip's serial number is laid out in its memory: a little- or
// big-endian 16- or 32-bit word, packed BCD of WIDTH digits (two a byte,
// the most significant first), or WIDTH ASCII decimal digits, zero-padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

struct SerialFormat {
    enum class Kind { U16Le, U16Be, U32Le, U32Be, Bcd, Ascii };
    Kind kind = Kind::U16Le;
    std::size_t digits = 0;  // Bcd, Ascii

    std::size_t byteCount() const;
    std::uint64_t largest() const;  // the largest number the field holds
};

// Digits a bcd: or ascii: field may have: 10^19 - 1 still fits 64 bits.
inline constexpr std::size_t kMaxSerialDigits = 19;

// "u16le", "u16be", "u32le", "u32be", "bcd:WIDTH", "ascii:WIDTH"; none when
// the text is none of them.
std::optional<SerialFormat> parseSerialFormat(std::string_view text);

// The field's bytes for `number`, which must be at most format.largest().
std::string serialFieldBytes(const SerialFormat& format, std::uint64_t number);

}  // namespace qs
