// Runs the core's main-thread hand-overs from the window's message loop:
// each wake posts one kRunMessage to the main window, whose handling runs
// everything pending; hold()/release() around a modal box or file dialog
// (see EventLoopPump). Wakes before the window exists are posted once it is
// given.
#pragma once

#include <atomic>

#include "platform/event_loop_pump.h"
#include "win32/core.h"

namespace qs::win32 {

class MainThreadPump {
public:
    static constexpr UINT kRunMessage = WM_APP + 1;

    // Create on the main thread; installs itself as `main`'s waker.
    explicit MainThreadPump(MainThread& main);

    void setWindow(HWND window);         // main thread
    void run() { pump_.run(); }          // main thread: the window got kRunMessage
    void hold() { pump_.hold(); }        // main thread
    void release() { pump_.release(); }  // main thread

private:
    std::atomic<HWND> window_{nullptr};  // before pump_: its waker reads it
    EventLoopPump pump_;
};

}  // namespace qs::win32
