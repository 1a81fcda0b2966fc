#include "platform/event_loop_pump.h"

#include <utility>

namespace qs {

EventLoopPump::EventLoopPump(MainThread& main, std::function<void()> post)
    : main_(main), post_(std::move(post)) {
    main_.setWaker([this] { wake(); });
}

EventLoopPump::~EventLoopPump() { main_.setWaker({}); }

void EventLoopPump::wake() {
    if (scheduled_.exchange(true)) return;
    post_();
}

void EventLoopPump::run() {
    // Cleared first: work queued while this runs posts another call.
    scheduled_ = false;
    if (holds_ > 0) return;  // release() runs it
    main_.runPendingFromEventLoop();
}

void EventLoopPump::hold() { ++holds_; }

void EventLoopPump::release() {
    if (holds_ > 0 && --holds_ == 0) {
        // A post made while held may have been run (and dropped) by the
        // box's own loop; post anew so what came meanwhile runs now.
        scheduled_ = false;
        wake();
    }
}

}  // namespace qs
