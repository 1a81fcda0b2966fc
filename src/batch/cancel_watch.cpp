/*
 * Polls a flag on its own thread and calls the stop function with the mutex held, so end() waits
 * out a running stop, and a stop that called end() would deadlock.
 */
#include "batch/cancel_watch.h"

namespace qs {

CancelWatch::CancelWatch(const std::atomic<bool>* flag, std::chrono::milliseconds poll, std::function<void()> stop)
    : stop_(std::move(stop)) {
    if (flag) thread_ = std::thread([this, flag, poll] { watch(*flag, poll); });
}

void CancelWatch::end() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    ended_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void CancelWatch::watch(const std::atomic<bool>& flag, std::chrono::milliseconds poll) {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        if (flag.load()) {
            fired_ = true;
            stop_();
            return;
        }
        // The condition lets end() cut the poll short.
        ended_.wait_for(lock, poll, [&] { return ending_; });
    }
}

}  // namespace qs
