/*
 * Reads the system's clocks into a Moment and sleeps until a deadline that a StopSignal can cut
 * short. raise() sets the flag under the mutex that waitUntil holds while testing it, so a raise
 * just before the sleep is not lost.
 */
#include "terminal/terminal_clock.h"

#include <ctime>

#include "platform/local_time.h"

namespace qs {

void StopSignal::raise() {
    {
        std::lock_guard lock(mutex);
        raised_ = true;
    }
    changed.notify_all();
}

bool StopSignal::raised() {
    std::lock_guard lock(mutex);
    return raised_;
}

Moment SystemTerminalClock::now() {
    using namespace std::chrono;
    Moment m;
    m.steady = steady_clock::now();
    const auto wall = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(wall);
    const std::tm local = localCalendarTime(seconds);
    const auto millis = duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000;
    // The remainder keeps the sign of a time before the epoch: -250 becomes 750.
    m.timeOfDay = hours(local.tm_hour) + minutes(local.tm_min) + std::chrono::seconds(local.tm_sec) +
                  milliseconds(millis < 0 ? millis + 1000 : millis);
    return m;
}

bool SystemTerminalClock::waitUntil(std::chrono::steady_clock::time_point deadline, StopSignal& stop) {
    std::unique_lock lock(stop.mutex);
    // The predicate is tested before sleeping and again at the deadline, so a signal already
    // raised gives false at once, even when the deadline has passed.
    return !stop.changed.wait_until(lock, deadline, [&] { return stop.raised_; });
}

SystemTerminalClock& SystemTerminalClock::instance() {
    static SystemTerminalClock clock;
    return clock;
}

}  // namespace qs
