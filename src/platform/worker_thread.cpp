/*
 * Runs Execute on its own thread and announces its end through finished_, finishedCv_ and a wake
 * of the main thread stored in waiter_.
 */
#include "platform/worker_thread.h"

namespace qs {

WorkerThread::~WorkerThread() { join(); }

void WorkerThread::start() {
    thread_ = std::thread([this] {
        Execute();
        {
            // Set under the mutex, so that a waiter between its test and its sleep cannot miss the
            // notify.
            std::lock_guard lock(finishedMutex_);
            finished_ = true;
        }
        finishedCv_.notify_all();
        if (MainThread* m = waiter_.load()) m->wake();
    });
}

void WorkerThread::join() {
    if (thread_.joinable()) {
        thread_.join();
        joined_ = true;
    }
}

void WorkerThread::waitFinished() {
    std::unique_lock lock(finishedMutex_);
    finishedCv_.wait(lock, [this] { return finished_.load(); });
}

void WorkerThread::waitServing(MainThread& main) {
    waiter_ = &main;
    main.waitWhileServing([this] { return finished(); }, std::chrono::milliseconds(50));
    join();
}

}  // namespace qs
