// The folder separator of the system we run on, for the rules that cut a
// path at its last separator and for the paths we build ourselves.
#pragma once

#include <string>

namespace qs {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
// Windows takes either separator in a path it is given.
inline constexpr const char* kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
#endif

// Where the last separator of `path` is, or npos.
inline std::string::size_type lastPathSeparator(const std::string& path) {
    return path.find_last_of(kPathSeparators);
}

}  // namespace qs
