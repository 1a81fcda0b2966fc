// Waiting for an unplugged device to come back, so that its port can be
// opened again ("Reconnect automatically").
//
// watch() follows the folder that holds the device's name and every folder
// above it (FolderWatch: /dev/serial/by-id goes with the last adapter and
// comes back with the next). Every change there (a node or link made, udev
// changing a node's group or mode) makes it try to open the device on the
// main thread; once an open succeeds it lets the device go again, ends the
// watch and calls `onBack`. Event-driven rather than a periodic scan: a
// plugged adapter is seen at once and an idle watch costs nothing. On
// Windows the same watch follows the system's COM port arrivals and
// removals instead of folders.
#pragma once

#include <functional>
#include <string>

#include "platform/folder_watch.h"
#include "platform/main_thread.h"

namespace qs {

class PortReconnect {
public:
    explicit PortReconnect(MainThread& main) : folders_(main) {}
    PortReconnect(const PortReconnect&) = delete;
    PortReconnect& operator=(const PortReconnect&) = delete;

    // Watches for `portName` to open again; replaces any earlier watch.
    // `onBack` runs on the main thread, at most once.
    void watch(const std::string& portName, std::function<void()> onBack);
    // Ends the watch; a change already handed over does nothing when it runs.
    void cancel() { folders_.cancel(); }

private:
    FolderWatch folders_;
};

}  // namespace qs
