/*
 * Ends the process from a zero timer, either at once when the window is already exposed or from an
 * event filter that waits for its first exposure.
 */
#include "qt/exit_when_shown.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace qs::qt {
namespace {

class ExposeWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // The exposure is painted while this event is handled; end after it.
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        // The event must go on to the window, or it would not be painted.
        return false;
    }
};

}  // namespace

void exitOnceShown(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (handle && handle->isExposed()) {
        QTimer::singleShot(0, [] { std::_Exit(0); });
        return;
    }
    // The watch is a child of the handle and is deleted with it.
    if (handle) handle->installEventFilter(new ExposeWatch(handle));
}

}  // namespace qs::qt
