// Telling the main thread that folders changed: a node or link made,
// removed or renamed in any of them.
//
// watch() starts one thread of its own that sleeps on inotify. After every
// burst of changes it adds the watches again, so that a folder that appeared
// since (/dev/serial/by-id with the first adapter) is watched too, and then
// hands `onChange` to the main thread; a hand-over not yet run takes the
// next burst with it, so a plug that makes a node and three links costs one
// or two calls, not four. The first hand-over follows the first watches:
// what the caller scanned before watch() is checked again once, so that a
// change between its scan and the watch is not lost.
//
// Windows has no device folders: there the thread keeps a hidden window that
// hears the system's WM_DEVICECHANGE for COM ports (a COM port interface
// registered with RegisterDeviceNotification, and the ports' broadcasts),
// and an arrival or a removal is the change, whatever folders were named.
// The window's class is kWindowClass, so that a test can find it and tell
// it of a change.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_thread.h"

namespace qs {

class FolderWatch {
public:
    static constexpr const wchar_t* kWindowClass = L"QuillstarDeviceWatch";

    explicit FolderWatch(MainThread& main) : main_(main) {}
    ~FolderWatch() { cancel(); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    enum class Changes {
        Entries,          // a node or link made, removed or renamed
        AlsoPermissions,  // and a node's owner, group or mode changed
    };
    // Watches `folders` (those missing now are watched once they exist);
    // replaces any earlier watch. `onChange` runs on the main thread and may
    // cancel the watch. When inotify (on Windows the hidden window) is not
    // available nothing is watched and onChange never runs.
    void watch(std::vector<std::string> folders, std::function<void()> onChange,
               Changes changes = Changes::Entries);
    // Ends the watch and waits for its thread; a hand-over already queued
    // does nothing when it runs.
    void cancel();
    bool watching() const { return thread_.joinable(); }

private:
    MainThread& main_;
#ifdef _WIN32
    void* window_ = nullptr;  // the thread's hidden window (HWND); closing it ends the thread
#else
    int stopFd_ = -1;  // an eventfd that ends the thread's wait
#endif
    // False once cancelled; shared with the hand-overs, which may run after
    // this object is gone.
    std::shared_ptr<std::atomic<bool>> live_;
    std::thread thread_;
};

}  // namespace qs
