// The computer's name, for the board record (host_name_posix.cpp:
// gethostname; host_name_win32.cpp: GetComputerNameA). Empty when the
// system cannot say.
#pragma once

#include <string>

namespace qs {

std::string hostName();

}  // namespace qs
