// The texts a range read gives: the Intel HEX records taken from the
// loader's reply, and the listing of sixteen bytes a line that Display makes
// of them. Pure functions, shared by the window and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/function_ref.h"

namespace qs {

// Bytes on one listing line, and the column where its characters begin.
inline constexpr std::size_t kDumpLineBytes = 16;
inline constexpr std::size_t kDumpCharColumn = 57;
// Data bytes of a record that Display looks at (the chip sends no more).
inline constexpr std::size_t kDumpRecordBytes = 32;

// Writes into `line` the listing line for `count` bytes (at most 16 are
// taken) whose hex characters begin at `position` of `text`, with the
// address's lowest four hex digits in lower case first. Layout: address,
// two blanks, each byte's two characters as they stand in `text` and a
// blank ("- " after the 8th when the line has more than 8), blanks up to
// column 56, then from column 57 one character per byte (the byte itself
// above 0x19, else "."), with a blank after the 8th when more than 8. No
// trailing blanks: 16 bytes give 74 characters, 3 give 60. Bytes that run
// past the end of `text` are not taken; count 0 gives the address alone.
// Returns position + 2 x (bytes taken).
std::size_t FormatDumpLine(std::string& line, std::int32_t address, std::string_view text, std::size_t position,
                           std::size_t count);

// The dump text of a loader reply: the reply from its first ":" on, with
// the break before every further ":" made CR LF (nothing, a lone CR or a
// lone LF become CR LF), ending at the first character after a CR LF that
// is not ":" (the prompt, an empty line). Breaks inside a record's line are
// left alone, so an LF CR between records stays and fails the check later.
// Empty when the reply holds no ":".
std::string extractDumpText(std::string_view reply);

// Hands each listing line of checked dump text to `line` (without a line
// end), in order: each record's data (at most 32 bytes) in lines of 16 from
// its address; the record type is not looked at, so the end record gives
// none. Stops early, returning false, when `line` returns false.
bool forEachListingLine(std::string_view text, FunctionRef<bool(const std::string&)> line);

}  // namespace qs
