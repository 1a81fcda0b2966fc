/*
 * Posts the core's wakes to the main window as messages, from whichever thread they come.
 */
#include "win32/main_thread_pump.h"

namespace qs::win32 {

MainThreadPump::MainThreadPump(MainThread& main)
    : pump_(main, [this] {
          if (HWND w = window_) PostMessageW(w, kRunMessage, 0, 0);
      }) {}

void MainThreadPump::setWindow(HWND window) {
    // Stored before the test below: a wake that comes between the two lines finds the window and
    // posts for itself.
    window_ = window;
    if (pump_.scheduled()) PostMessageW(window, kRunMessage, 0, 0);
}

}  // namespace qs::win32
