/*
 * Turns SIGINT and SIGTERM into a flag the program can poll, and asks the terminal behind standard
 * error for its kind and width.
 */
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/console.h"

namespace qs::cli {
namespace {

std::atomic<std::atomic<bool>*> stopFlag{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free, "read from a signal handler");

extern "C" void onStopSignal(int) {
    if (std::atomic<bool>* stop = stopFlag.load()) stop->store(true);
}

}  // namespace

void catchStopRequests(std::atomic<bool>& stop) {
    // Stored before the handlers are installed, so the first signal already finds the flag.
    stopFlag.store(&stop);
    // sa_flags stays zero: without SA_RESTART, a signal can make a blocking call return early with
    // EINTR.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

std::size_t terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

}  // namespace qs::cli
