#include "serial/port_reconnect.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "platform/serial_device.h"

namespace qs {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kFolderChanges = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// The folder holding `path`, or the nearest one above it that exists.
fs::path nearestFolder(const fs::path& path) {
    std::error_code ec;
    fs::path folder = path.parent_path();
    while (!folder.empty() && folder != folder.root_path() && !fs::is_directory(folder, ec))
        folder = folder.parent_path();
    return folder.empty() ? fs::path("/") : folder;
}

// Sleeps on inotify until `path` can be opened (true) or stopFd is signalled.
bool waitUntilOpenable(const std::string& path, int stopFd) {
    const int notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify < 0) return false;
    int watch = -1;
    bool back = false;
    for (;;) {
        // Watch first, then try: a device that appears between the two is
        // still seen.
        if (watch >= 0) ::inotify_rm_watch(notify, watch);
        watch = ::inotify_add_watch(notify, nearestFolder(path).c_str(), kFolderChanges);
        if (openSerialDevice(path)) {
            back = true;
            break;
        }
        pollfd fds[2] = {{notify, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents != 0) break;
        char events[4096];
        while (::read(notify, events, sizeof events) > 0) {
        }
    }
    ::close(notify);
    return back;
}

}  // namespace

void PortReconnect::watch(const std::string& portName, std::function<void()> onBack) {
    cancel();
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) return;
    // A name that begins with "/" is watched as given, so that a by-id link
    // finds the same adapter again under whatever ttyUSB number it gets.
    const std::string path = devicePathForPort(portName);
    live_ = std::make_shared<std::atomic<bool>>(true);
    thread_ = std::thread([&main = main_, path, stopFd = stopFd_, live = live_, onBack = std::move(onBack)] {
        if (!waitUntilOpenable(path, stopFd)) return;
        main.postToMain([live, onBack] {
            if (*live) onBack();
        });
    });
}

void PortReconnect::cancel() {
    if (stopFd_ < 0) return;
    *live_ = false;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(stopFd_);
    stopFd_ = -1;
}

}  // namespace qs
