#include "win32/main_thread_pump.h"

namespace qs::win32 {

MainThreadPump::MainThreadPump(MainThread& main) : main_(main) {
    main_.setWaker([this] { wake(); });
}

MainThreadPump::~MainThreadPump() { main_.setWaker({}); }

void MainThreadPump::setWindow(HWND window) {
    window_ = window;
    if (scheduled_) PostMessageW(window, kRunMessage, 0, 0);
}

void MainThreadPump::wake() {
    if (scheduled_.exchange(true)) return;
    if (HWND w = window_) PostMessageW(w, kRunMessage, 0, 0);
}

void MainThreadPump::run() {
    // Cleared first: work queued while this runs posts another message.
    scheduled_ = false;
    if (holds_ > 0) return;  // release() runs it
    main_.runPendingFromEventLoop();
}

void MainThreadPump::hold() { ++holds_; }

void MainThreadPump::release() {
    if (holds_ > 0 && --holds_ == 0) {
        scheduled_ = false;
        wake();
    }
}

}  // namespace qs::win32
