// What this build is: the project's version, kept in one place (project() in
// CMakeLists.txt), and the day it was built.
//
// The definitions live in a source file the build writes (target
// quillstar_build_info): a program that prints these links that target.
// The date is the UTC day of the build, or the day of SOURCE_DATE_EPOCH when
// that is set, so that a package built twice from the same tree is the same.
#pragma once

#include <string>
#include <string_view>

namespace qs {

std::string_view buildVersion();  // "0.01"
std::string_view buildDate();     // "2025-06-01"

// The line a program prints for --version: "quillstar 0.01 (built 2025-06-01)".
inline std::string versionLine(std::string_view program) {
    std::string line(program);
    line += ' ';
    line += buildVersion();
    line += " (built ";
    line += buildDate();
    line += ')';
    return line;
}

}  // namespace qs
