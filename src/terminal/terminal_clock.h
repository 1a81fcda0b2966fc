// Time for the terminal's timestamps and for paced sending, behind one small
// interface so that tests can run both on a clock of their own.
//
//   now()      a moment: monotonic time (pauses, pacing deadlines) and the
//              local time of day (what a timestamp shows)
//   waitUntil  sleeps until a deadline of the monotonic time, ended early
//              when the stop signal is raised; never a blind sleep
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qs {

struct Moment {
    std::chrono::steady_clock::time_point steady;
    std::chrono::milliseconds timeOfDay{0};  // local time since midnight
};

// Raised once to end every wait on it; any thread.
class StopSignal {
public:
    void raise();
    bool raised();
    std::mutex mutex;
    std::condition_variable changed;

private:
    bool raised_ = false;
    friend class SystemTerminalClock;
};

class TerminalClock {
public:
    virtual ~TerminalClock() = default;
    virtual Moment now() = 0;
    // Returns false when `stop` was raised before (or while) waiting, true
    // once the deadline has passed.
    virtual bool waitUntil(std::chrono::steady_clock::time_point deadline, StopSignal& stop) = 0;
};

// The computer's clocks: steady_clock and the local time zone.
class SystemTerminalClock final : public TerminalClock {
public:
    Moment now() override;
    bool waitUntil(std::chrono::steady_clock::time_point deadline, StopSignal& stop) override;
    static SystemTerminalClock& instance();
};

}  // namespace qs
