// Reading an image file for the image tools: Intel HEX read and checked as
// the file loader reads it (LF or mixed line ends, records longer than 32
// bytes), or, for a name ending in .bin, raw bytes from an address given.
#pragma once

#include <cstdint>
#include <string>

#include "hex/hex_image.h"

namespace qs {

struct ImageFile {
    enum class Status { Read, NotOpened, Short, Invalid };
    Status status = Status::NotOpened;
    HexImage image;       // Read
    std::string message;  // Invalid: why, on one or more CR LF lines
};

// Whether the name ends in .bin, in any case: raw binary rather than Intel HEX.
bool isBinaryFileName(const std::string& path);

// binaryOffset: where the first byte of a binary file goes.
ImageFile readImageFile(const std::string& path, std::uint32_t binaryOffset);

}  // namespace qs
