// Watches a caller's cancel flag while a step blocks the port thread: a
// thread of its own looks at it every kCancelPoll and, once it is set, calls
// the step's own way to stop, once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qs {

class CancelWatch {
public:
    // No flag: nothing is watched.
    CancelWatch(const std::atomic<bool>* flag, std::chrono::milliseconds poll, std::function<void()> stop);
    ~CancelWatch() { end(); }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

    // Stops watching; `stop` is not called after this returns.
    void end();
    // Whether `stop` was called.
    bool fired() const { return fired_.load(); }

private:
    void watch(const std::atomic<bool>& flag, std::chrono::milliseconds poll);

    std::function<void()> stop_;
    std::atomic<bool> fired_{false};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;  // under mutex_
    std::thread thread_;
};

}  // namespace qs
