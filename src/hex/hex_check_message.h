// The operator's message for a failed HEX check, one table for the file
// loader (a file to load or verify) and the dump (the loader's answer).
#pragma once

#include <optional>
#include <string>

#include "hex/hex_check.h"

namespace qs {

enum class HexSubject {
    File,  // "File is not valid INTEL HEX file format\r\n..."
    Data,  // "Data is not valid INTEL HEX file format\r\n..."
};

// Nothing for Valid and Repaired. The two subjects differ only where their
// checks differ: a file may hold long records (TooManyDataBytes cannot come)
// and names LineLengthDiffers on its own; a dump's answer takes both as line
// length faults, records of over 32 data bytes with a message of their own.
std::optional<std::string> hexCheckMessage(HexCheckResult result, HexSubject subject);

}  // namespace qs
