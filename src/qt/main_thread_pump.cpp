#include "qt/main_thread_pump.h"

#include <QMetaObject>

namespace qs::qt {

MainThreadPump::MainThreadPump(MainThread& main) : main_(main) {
    main_.setWaker([this] { wake(); });
}

MainThreadPump::~MainThreadPump() { main_.setWaker({}); }

void MainThreadPump::wake() {
    if (scheduled_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this, [this] { run(); }, Qt::QueuedConnection);
}

void MainThreadPump::run() {
    // Cleared first: work queued while this runs schedules another run.
    scheduled_ = false;
    if (holds_ > 0) return;  // release() runs it
    main_.runPendingFromEventLoop();
}

void MainThreadPump::hold() { ++holds_; }

void MainThreadPump::release() {
    if (holds_ > 0 && --holds_ == 0) wake();
}

}  // namespace qs::qt
