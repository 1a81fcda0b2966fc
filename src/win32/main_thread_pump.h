// Runs the core's main-thread hand-overs from the window's message loop: the
// MainThread's waker (any thread) posts one kRunMessage to the main window,
// whose handling runs everything pending. Several wakes before that message
// is handled make one message. Wakes before the window exists are posted
// once it is given.
//
// hold()/release() keep hand-overs waiting while a modal box or file dialog
// is open (their own message loops would run them), so that pending terminal
// text and steps continue only after the operator closed it; release() runs
// what came meanwhile.
#pragma once

#include <atomic>

#include "win32/core.h"

namespace qs::win32 {

class MainThreadPump {
public:
    static constexpr UINT kRunMessage = WM_APP + 1;

    // Create on the main thread; installs itself as `main`'s waker.
    explicit MainThreadPump(MainThread& main);
    ~MainThreadPump();

    void setWindow(HWND window);  // main thread
    void wake();                  // any thread
    void run();                   // main thread: the window got kRunMessage
    void hold();                  // main thread
    void release();               // main thread

private:
    MainThread& main_;
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> scheduled_{false};
    int holds_ = 0;
};

}  // namespace qs::win32
