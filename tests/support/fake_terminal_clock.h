// A terminal clock for tests: time stands still until a wait or the test
// moves it, and a wait returns at once with the time at its deadline.
#pragma once

#include <mutex>

#include "terminal/terminal_clock.h"

namespace qs::test {

class FakeTerminalClock final : public TerminalClock {
public:
    Moment now() override {
        std::lock_guard lock(mutex_);
        return {steady_, timeOfDay_ + std::chrono::duration_cast<std::chrono::milliseconds>(steady_ - start_)};
    }
    bool waitUntil(std::chrono::steady_clock::time_point deadline, StopSignal& stop) override {
        if (stop.raised()) return false;
        std::lock_guard lock(mutex_);
        if (deadline > steady_) steady_ = deadline;
        return true;
    }
    void advance(std::chrono::milliseconds d) {
        std::lock_guard lock(mutex_);
        steady_ += d;
    }
    // The local time of day at the start.
    void setTimeOfDay(std::chrono::milliseconds t) {
        std::lock_guard lock(mutex_);
        timeOfDay_ = t;
    }
    std::chrono::milliseconds elapsed() {
        std::lock_guard lock(mutex_);
        return std::chrono::duration_cast<std::chrono::milliseconds>(steady_ - start_);
    }

private:
    std::mutex mutex_;
    const std::chrono::steady_clock::time_point start_{std::chrono::hours(1)};
    std::chrono::steady_clock::time_point steady_{start_};
    std::chrono::milliseconds timeOfDay_{0};
};

}  // namespace qs::test
