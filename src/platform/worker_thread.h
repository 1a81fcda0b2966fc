// Base of the worker threads (receive, file loader, dump): the body is
// Execute(); the owner starts it after construction and can wait for its end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/main_thread.h"

namespace qs {

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // Joins the thread if it was started and not yet joined.
    virtual ~WorkerThread();

    void start();
    bool started() const { return thread_.joinable() || joined_; }
    bool finished() const { return finished_.load(); }
    // Waits for the end and joins; only the thread's owner may call it (not
    // on the main thread while the worker may still hand steps over: use
    // waitServing there).
    void join();
    // Waits for Execute to end; any number of threads may wait at once.
    void waitFinished();
    // Main thread: waits for the end while running the worker's hand-overs.
    void waitServing(MainThread& main);

protected:
    virtual void Execute() = 0;

private:
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::mutex finishedMutex_;
    std::condition_variable finishedCv_;
    bool joined_ = false;
    std::atomic<MainThread*> waiter_{nullptr};  // woken when Execute ends
};

}  // namespace qs
