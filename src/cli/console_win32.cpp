// clang-format off: windows.h before the system headers that may build on it.
#include <windows.h>
// clang-format on

#include <io.h>

#include <cstdio>

#include "cli/console.h"

namespace qs::cli {
namespace {

std::atomic<std::atomic<bool>*> stopFlag{nullptr};

// Runs on a thread the system makes for the event. Ctrl+C and Ctrl+Break
// are answered at once; for a closing console the system ends the process
// when this returns, so the runs get a short while to leave the loader.
BOOL WINAPI onConsoleEvent(DWORD event) {
    std::atomic<bool>* stop = stopFlag.load();
    if (!stop) return FALSE;
    stop->store(true);
    if (event == CTRL_CLOSE_EVENT) ::Sleep(2000);
    return TRUE;
}

}  // namespace

void catchStopRequests(std::atomic<bool>& stop) {
    stopFlag.store(&stop);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool standardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

std::size_t terminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

}  // namespace qs::cli
