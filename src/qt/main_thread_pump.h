// Runs the core's main-thread hand-overs from the Qt event loop: each wake
// posts one queued call that runs everything pending; hold()/release()
// around a modal box (see EventLoopPump).
#pragma once

#include <QObject>

#include "platform/event_loop_pump.h"
#include "qt/core.h"

namespace qs::qt {

class MainThreadPump : public QObject {
public:
    // Create on the main thread; installs itself as `main`'s waker.
    explicit MainThreadPump(MainThread& main);

    void hold() { pump_.hold(); }        // main thread
    void release() { pump_.release(); }  // main thread

private:
    EventLoopPump pump_;
};

}  // namespace qs::qt
