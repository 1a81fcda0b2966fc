// Runs the core's main-thread hand-overs from the Qt event loop: the
// MainThread's waker (any thread) posts one queued call, which runs
// everything pending. Several wakes before that call runs make one call.
//
// hold()/release() keep hand-overs waiting while a modal message box is
// open, so that pending terminal text and steps continue only after the
// operator closed it; release() runs what came meanwhile. (The core already
// keeps them from overtaking a box that a hand-over shows; this also covers
// boxes that a click or a main-thread display step shows.)
#pragma once

#include <QObject>
#include <atomic>

#include "qt/core.h"

namespace qs::qt {

class MainThreadPump : public QObject {
public:
    // Create on the main thread; installs itself as `main`'s waker.
    explicit MainThreadPump(MainThread& main);
    ~MainThreadPump() override;

    void wake();     // any thread
    void hold();     // main thread
    void release();  // main thread

private:
    void run();
    MainThread& main_;
    std::atomic<bool> scheduled_{false};
    int holds_ = 0;
};

}  // namespace qs::qt
