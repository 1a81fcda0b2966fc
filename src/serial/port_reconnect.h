// Waiting for an unplugged device to come back, so that its port can be
// opened again ("Reconnect automatically").
//
// watch() starts one thread of its own that sleeps on inotify: on the folder
// that holds the device's name, or on the nearest folder above it that
// exists (/dev/serial/by-id goes with the last adapter). Every change there
// (a node or link made, udev changing a node's group or mode) makes it try
// to open the device; once an open succeeds it lets the device go again and
// hands `onBack` to the main thread. Event-driven rather than a periodic
// scan: a plugged adapter is seen at once and an idle watch costs nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/main_thread.h"

namespace qs {

class PortReconnect {
public:
    explicit PortReconnect(MainThread& main) : main_(main) {}
    ~PortReconnect() { cancel(); }
    PortReconnect(const PortReconnect&) = delete;
    PortReconnect& operator=(const PortReconnect&) = delete;

    // Watches for `portName` to open again; replaces any earlier watch.
    // `onBack` runs on the main thread, at most once.
    void watch(const std::string& portName, std::function<void()> onBack);
    // Ends the watch and waits for its thread; an `onBack` already handed
    // over does nothing when it runs.
    void cancel();

private:
    MainThread& main_;
    int stopFd_ = -1;  // an eventfd that ends the thread's wait
    // False once cancelled; shared with the hand-over, which may run after
    // this object is gone.
    std::shared_ptr<std::atomic<bool>> live_;
    std::thread thread_;
};

}  // namespace qs
