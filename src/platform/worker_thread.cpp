#include "platform/worker_thread.h"

namespace qs {

WorkerThread::~WorkerThread() { join(); }

void WorkerThread::start() {
    thread_ = std::thread([this] {
        Execute();
        finished_ = true;
        if (MainThread* m = waiter_.load()) m->wake();
    });
}

void WorkerThread::join() {
    if (thread_.joinable()) {
        thread_.join();
        joined_ = true;
    }
}

void WorkerThread::waitServing(MainThread& main) {
    waiter_ = &main;
    main.waitWhileServing([this] { return finished(); }, std::chrono::milliseconds(50));
    join();
}

}  // namespace qs
