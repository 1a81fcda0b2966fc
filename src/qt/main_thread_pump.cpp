/*
 * Posts each wake as a queued call, so pump_.run() runs from the event loop and not inside the
 * waker.
 */
#include "qt/main_thread_pump.h"

#include <QMetaObject>

namespace qs::qt {

MainThreadPump::MainThreadPump(MainThread& main)
    : pump_(main, [this] {
          QMetaObject::invokeMethod(this, [this] { pump_.run(); }, Qt::QueuedConnection);
      }) {}

}  // namespace qs::qt
