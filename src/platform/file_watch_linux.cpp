/*
 * Watches the file's folder through inotify on a thread that sleeps in one poll on two
 * descriptors, the notifications and a stop eventfd. A change of the name sets a due time one
 * quiet period ahead, and a poll that times out means the burst has settled. The thread closes the
 * inotify descriptor; cancel() closes the eventfd, after the join.
 */
#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_watch.h"

namespace qs {
namespace {

using Clock = std::chrono::steady_clock;

// Written and closed, written, made, or renamed onto the name.
constexpr std::uint32_t kWrites = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO;

// Reads every waiting event; whether one was about `name`.
bool readAbout(int notify, const std::string& name) {
    // Events are read in place, hence the alignment; there is room for 16 with the longest names.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool about = false;
    for (;;) {
        const ssize_t n = ::read(notify, buffer, sizeof buffer);
        // The descriptor is non-blocking, so a drained queue ends the loop here with an error
        // instead of a wait.
        if (n <= 0) return about;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name) about = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Rounded up, as a timeout is taken as the end of the burst: 0.4 ms left waits 1 ms, not 0. A time
// already past gives 0, never the negative value that means no limit.
int millisecondsUntil(Clock::time_point due) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

void FileWatch::watch(const std::string& path, std::chrono::milliseconds quiet, std::function<void()> onSettled) {
    cancel();
    const auto [folder, fileName] = split(path);
    // Named anew: clang 15 cannot capture a structured binding.
    const std::string name = fileName;
    const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0) return;
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    if (stop < 0 || ::inotify_add_watch(notify, folder.c_str(), kWrites) < 0) {
        if (stop >= 0) ::close(stop);
        ::close(notify);
        return;
    }
    stop_ = stop;
    path_ = path;
    thread_ = std::thread([notify, stop, name, quiet, settled = handOver(std::move(onSettled))] {
        // When the burst under way counts as ended; max: none under way.
        Clock::time_point due = Clock::time_point::max();
        for (;;) {
            pollfd fds[2] = {{notify, POLLIN, 0}, {stop, POLLIN, 0}};
            const int ready = ::poll(fds, 2, due != Clock::time_point::max() ? millisecondsUntil(due) : -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLNVAL)) != 0) break;
            if (ready == 0) {
                due = Clock::time_point::max();
                settled();
                continue;
            }
            // Each change moves the end: with a quiet of 500 ms, changes at 0 and 300 ms settle at
            // 800 ms. Changes of other names leave it where it was.
            if (readAbout(notify, name)) due = Clock::now() + quiet;
        }
        ::close(notify);
    });
}

void FileWatch::cancel() {
    if (stop_ < 0) return;
    *live_ = false;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(stop_), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(static_cast<int>(stop_));
    stop_ = -1;
    path_.clear();
}

}  // namespace qs
