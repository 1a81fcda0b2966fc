// What the command line program asks of the console it runs in; the calls
// differ between Linux (console_posix.cpp) and Windows (console_win32.cpp).
#pragma once

#include <atomic>
#include <cstddef>

namespace qs::cli {

// From now on Ctrl+C (and a request to end: SIGTERM, closing the console)
// sets `stop` instead of ending the program, so that the runs can leave the
// loader as CANCEL does. `stop` must live as long as the program.
void catchStopRequests(std::atomic<bool>& stop);

// Whether standard error is a terminal that live progress bars can redraw.
bool standardErrorIsTerminal();

// The width in columns of the terminal standard error goes to; 0 when
// unknown (not a terminal).
std::size_t terminalColumns();

}  // namespace qs::cli
