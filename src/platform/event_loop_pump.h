// The part of a view's main-thread pump that knows no toolkit: the
// MainThread's waker (any thread) asks the view to post one call to its event
// loop, and that call runs everything pending. Several wakes before it runs
// make one call.
//
// hold()/release() keep hand-overs waiting while a modal box or file dialog
// is open (its own event loop would run them), so that pending terminal text
// and steps continue only after the operator closed it; release() runs what
// came meanwhile.
#pragma once

#include <atomic>
#include <functional>

#include "platform/main_thread.h"

namespace qs {

class EventLoopPump {
public:
    // Create on the main thread; installs itself as `main`'s waker.
    // `post` (any thread) queues one call to run() on the event loop.
    EventLoopPump(MainThread& main, std::function<void()> post);
    ~EventLoopPump();
    EventLoopPump(const EventLoopPump&) = delete;
    EventLoopPump& operator=(const EventLoopPump&) = delete;

    void wake();     // any thread
    void run();      // main thread: the posted call
    void hold();     // main thread
    void release();  // main thread

    // A wake is waiting for its run(): a view whose event loop was not there
    // yet posts it once it is.
    bool scheduled() const { return scheduled_; }

private:
    MainThread& main_;
    std::function<void()> post_;
    std::atomic<bool> scheduled_{false};
    int holds_ = 0;
};

}  // namespace qs
