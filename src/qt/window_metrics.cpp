/*
 * Reads from Qt the screens' resolution and rectangles, a window's frame size and a menu bar's
 * height.
 */
#include "qt/window_metrics.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace qs::qt {

ScreenMetrics screenMetrics() {
    ScreenMetrics m;
    if (QScreen* s = QGuiApplication::primaryScreen()) m.dpi = static_cast<int>(std::lround(s->logicalDotsPerInch()));
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect r = s->geometry();
        m.screens.push_back({r.left(), r.top(), r.width(), r.height()});
    }
    return m;
}

QSize decorationOf(const QWidget* window, QSize fallback) {
    const QWindow* handle = window->windowHandle();
    if (!handle) return fallback;
    const QMargins m = handle->frameMargins();
    const QSize frame(m.left() + m.right(), m.top() + m.bottom());
    // A total of zero both ways counts as not reported yet. A frame with only a title bar, such as
    // 0 by 30, is a real answer and is returned.
    return frame == QSize(0, 0) ? fallback : frame;
}

int menuBarHeight(const QMenuBar* bar, int width) {
    return bar->hasHeightForWidth() ? bar->heightForWidth(width) : bar->sizeHint().height();
}

}  // namespace qs::qt
