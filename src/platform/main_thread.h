// Hand-over of work to the main thread. Only the main thread touches
// controls; workers hand steps to it. Calls run one at a time, in the order
// they were made.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qs {

class MainThread {
public:
    // The thread that constructs the object is the main thread.
    MainThread();

    bool isMainThread() const { return std::this_thread::get_id() == mainId_; }

    // Runs fn on the main thread and returns when it has run. Called on the
    // main thread it first runs what is pending, then fn, so order is kept.
    void runOnMain(std::function<void()> fn);

    // Queues fn for the main thread and returns at once.
    void postToMain(std::function<void()> fn);

    // Runs every pending call, oldest first, on the main thread. Returns
    // whether anything ran. Calls queued while it runs are run as well.
    bool runPending();

    // For an event loop's wake-up: runs pending calls unless a hand-over is
    // already running further up the stack (a message box it shows runs a
    // nested event loop). The running call's runPending picks them up, in
    // order, once it returns, so nothing overtakes a box that is still open.
    bool runPendingFromEventLoop();

    // Main thread only: waits until done() is true, running hand-overs as
    // they come, so that a worker that hands steps over can finish. done is
    // re-checked after every hand-over and at least every `poll`. When it
    // returns, every call queued before done() turned true has run.
    void waitWhileServing(const std::function<bool()>& done,
                          std::chrono::milliseconds poll = std::chrono::milliseconds(10));

    // Main thread only: waits up to `timeout` for a hand-over to arrive.
    // Returns true if one is pending.
    bool waitForWork(std::chrono::milliseconds timeout);

    // Called (on any thread) whenever work is queued, so that an event loop
    // can wake up and call runPending(). Set once, before any worker starts.
    void setWaker(std::function<void()> waker) { waker_ = std::move(waker); }

    // Wakes a waitWhileServing/waitForWork early (a worker finished, say).
    void wake();

private:
    std::thread::id mainId_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::function<void()> waker_;
    bool wakeRequested_ = false;
    int runningDepth_ = 0;  // main thread only: hand-overs running now
};

}  // namespace qs
