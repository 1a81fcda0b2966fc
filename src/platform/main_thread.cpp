#include "platform/main_thread.h"

#include <memory>

namespace qs {

MainThread::MainThread() : mainId_(std::this_thread::get_id()) {}

void MainThread::postToMain(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    cv_.notify_all();
    if (waker_) waker_();
}

void MainThread::runOnMain(std::function<void()> fn) {
    if (isMainThread()) {
        runPending();
        fn();
        return;
    }
    auto done = std::make_shared<bool>(false);
    auto doneMutex = std::make_shared<std::mutex>();
    auto doneCv = std::make_shared<std::condition_variable>();
    postToMain([fn = std::move(fn), done, doneMutex, doneCv] {
        fn();
        {
            std::lock_guard lock(*doneMutex);
            *done = true;
        }
        doneCv->notify_all();
    });
    std::unique_lock lock(*doneMutex);
    doneCv->wait(lock, [&] { return *done; });
}

bool MainThread::runPending() {
    // A call that runs pending work (a nested runOnMain, a wait) may come
    // from inside a running call; it then simply takes the next calls in order.
    bool ranAny = false;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) break;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        ++runningDepth_;
        fn();
        --runningDepth_;
        ranAny = true;
    }
    return ranAny;
}

bool MainThread::runPendingFromEventLoop() {
    if (runningDepth_ > 0) return false;
    return runPending();
}

bool MainThread::waitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [&] { return !queue_.empty() || wakeRequested_; });
    wakeRequested_ = false;
    return !queue_.empty();
}

void MainThread::wake() {
    {
        std::lock_guard lock(mutex_);
        wakeRequested_ = true;
    }
    cv_.notify_all();
}

void MainThread::waitWhileServing(const std::function<bool()>& done, std::chrono::milliseconds poll) {
    for (;;) {
        // Looked at before the queue is served: what a worker handed over
        // just before it ended is performed before the wait returns.
        const bool ended = done();
        const bool ran = runPending();
        if (ended) return;
        if (!ran) waitForWork(poll);
    }
}

}  // namespace qs
