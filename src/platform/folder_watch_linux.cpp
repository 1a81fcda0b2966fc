#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace qs {
namespace {

constexpr std::uint32_t kEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
// udev sets a node's group and mode just after making it: a device list
// does not depend on them, an open does.
constexpr std::uint32_t kPermissionChanges = IN_ATTRIB;

}  // namespace

void FolderWatch::watch(std::vector<std::string> folders, std::function<void()> onChange, Changes changes) {
    cancel();
    const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0) return;
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        ::close(notify);
        return;
    }
    live_ = std::make_shared<std::atomic<bool>>(true);
    auto pending = std::make_shared<std::atomic<bool>>(false);
    auto handOver = [&main = main_, live = live_, pending, onChange = std::move(onChange)] {
        if (pending->exchange(true)) return;  // the queued call will see this burst too
        main.postToMain([live, pending, onChange] {
            pending->store(false);
            if (*live) onChange();
        });
    };
    const std::uint32_t mask = kEntryChanges | (changes == Changes::AlsoPermissions ? kPermissionChanges : 0);
    thread_ = std::thread([notify, stopFd = stopFd_, folders = std::move(folders), handOver, mask] {
        for (;;) {
            // Adding a watch again on a folder already watched keeps it.
            for (const std::string& folder : folders) ::inotify_add_watch(notify, folder.c_str(), mask);
            handOver();
            pollfd fds[2] = {{notify, POLLIN, 0}, {stopFd, POLLIN, 0}};
            while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
            }
            if (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLNVAL)) != 0) break;
            char events[4096];
            while (::read(notify, events, sizeof events) > 0) {
            }
        }
        ::close(notify);
    });
}

void FolderWatch::cancel() {
    if (stopFd_ < 0) return;
    *live_ = false;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(stopFd_);
    stopFd_ = -1;
}

}  // namespace qs
