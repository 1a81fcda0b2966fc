// hex info, hex merge and hex convert: the image tools, on files alone.
// Files are read as the file loader reads them and written as the window's
// dump writes them (hex/hex_image.h), whole or not at all (replaceFile).
#pragma once

#include <string>

#include "cli/arguments.h"
#include "hex/hex_image.h"

namespace qs::cli {

// What a tool printed and its exit code (0; 1 a merge refused; 2 a file
// that cannot be read or written; 4 not Intel HEX).
struct ToolRun {
    int exitCode = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error, "quillstar-cli: " lines
};

ToolRun runImageTool(const Arguments& arguments);

// The text of `hex info`.
std::string imageInfoText(const std::string& name, const HexImage& image);

}  // namespace qs::cli
