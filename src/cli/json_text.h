// JSON string literals. JSON text is UTF-8, while what quillstar-cli puts
// in a string may not be: the chip's bytes are raw, and a name typed by the
// user may hold any byte. A byte that is no part of well-formed UTF-8 is
// written as the character of its value, \u0080 to \u00ff.
#pragma once

#include <string>
#include <string_view>

namespace qs::cli {

enum class HighBytes {
    // The chip's data (a listing, a dump): every byte from 0x80 is one
    // character of its own, so that a listing's columns keep their width.
    Latin1,
    // Text from the user or the system (port and file names, messages):
    // well-formed UTF-8 passes as it is; any other byte as for Latin1.
    Utf8,
};

// `text` quoted and escaped as a JSON string; pure ASCII for Latin1.
std::string jsonString(std::string_view text, HighBytes highBytes);

}  // namespace qs::cli
