// The Intel HEX record checker that every hex text passes before it goes to
// the chip (load, verify) or after it comes back from it (dump, display),
// and the small hex helpers that the checker and the range and register
// fields share.
//
// A record is one line: ':', count n (2 digits), address (4), type (2),
// n data bytes (2n), checksum (2), then CR LF. The line from ':' up to its
// CR is exactly 11 + 2n characters. Neither address nor type is looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qs {

// Largest count a record can carry, and the largest that goes to the chip
// in one record; longer records are split into records of this many.
inline constexpr int kMaxHexRecordDataBytes = 255;
inline constexpr int kHexSplitDataBytes = 32;

// Callers depend on the numbers; only Valid and Repaired (below 2) are
// success.
enum class HexCheckResult : int {
    Valid = 0,              // every record passed, nothing rewritten
    Repaired = 1,           // every record passed after a checksum was rewritten
    BadChecksum = 2,        // a checksum is wrong and repair is off
    NoColon = 3,            // a record does not begin with ':'
    BadLineLength = 4,      // a line is not 11 + 2n characters long
    NonHex = 5,             // a count, address, type, data or checksum digit is not hex
    LineLengthDiffers = 6,  // never returned; kept so callers keep a message for it
    TooManyDataBytes = 7,   // count above 32 while long records are not allowed
};

// Value of the `digits` characters of text from offset, read as a hex
// number, most significant digit first. Digits are 0-9, A-F, a-f. Returns
// -1 when any of them is not a hex digit or when they run past the end of
// the text (nothing beyond text.size() is read). Zero (or negative) digits
// give 0. More than 7 digits wrap in 32 bits.
std::int32_t ParseHex(std::string_view text, std::size_t offset, int digits);

// Writes the low 8 bits of value as two lower-case hex digits: out[0] the
// high nibble, out[1] the low one. out must have room for two characters.
void WriteHexByte(int value, char* out);

// True when text has at most maxDigits characters and each is 0-9, a-f or
// A-F. The empty text passes.
bool IsHexText(std::string_view text, std::size_t maxDigits);

// Checks text record by record and stops at the first failure.
//
// fixChecksums: a wrong checksum is rewritten (upper-case digits) in place
// instead of failing with BadChecksum. allowLongRecords: records of more
// than 32 data bytes are split into records of at most 32 (lower-case
// digits, fresh checksums, same type, addresses 32 apart modulo 65536)
// instead of failing with TooManyDataBytes.
//
// On Valid or Repaired, text holds the normalised text: every record as
// it came (repaired checksums included) except split ones. The character
// after a record's CR is taken as its LF without being looked at, and a
// last record that lacks its CR LF passes as it is. The empty text is
// Valid.
// On any other result text keeps its input form, except that checksums
// repaired before the failing record have already been rewritten in place.
HexCheckResult CheckHexRecords(std::string& text, bool fixChecksums, bool allowLongRecords);

// The check of a hex file as a tool wrote it: the same result and text as
// normaliseLineEnds (hex_line_ends.h) followed by CheckHexRecords, so LF
// line ends, a mix, and empty lines, blanks or 0x1A after the last record
// are checked as if written with CR LF. Repaired also covers checksums
// rewritten before a line end that was then normalised. A text that
// CheckHexRecords passes is checked once, exactly as by it.
HexCheckResult CheckHexFile(std::string& text, bool fixChecksums, bool allowLongRecords);

}  // namespace qs
