#include "qt/window_metrics.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <cmath>

#include "qt/core.h"
#include "qt/look.h"

namespace qs::qt {
namespace {

constexpr std::chrono::milliseconds kProbeTimeout{1000};

QSize probeDecoration() {
    QWidget probe;
    probe.setWindowOpacity(0.0);
    probe.setAttribute(Qt::WA_ShowWithoutActivating);
    probe.resize(200, 100);
    probe.show();
    QElapsedTimer timer;
    timer.start();
    // Exposure comes after the window manager has framed and mapped it.
    while (timer.elapsed() < kProbeTimeout.count() && !(probe.windowHandle() && probe.windowHandle()->isExposed()))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    const QSize frame = probe.frameGeometry().size() - probe.geometry().size();
    probe.hide();
    return frame;
}

int menuBarHeight(int clientWidth) {
    MainControls captions;  // plain models: only the menu captions are read
    QMenuBar bar;
    for (MenuItem* m : captions.menuBar()) bar.addMenu(fromLatin1(m->caption()));
    return bar.hasHeightForWidth() ? bar.heightForWidth(clientWidth) : bar.sizeHint().height();
}

}  // namespace

WindowMetrics measureWindowMetrics() {
    WindowMetrics m;
    m.decoration = probeDecoration();
    m.screen.frameWidth = m.decoration.width();
    const int clientWidth = TForm1::kDesignWidth - m.decoration.width();
    m.screen.frameHeight = m.decoration.height() + menuBarHeight(clientWidth);
    if (QScreen* s = QGuiApplication::primaryScreen())
        m.screen.dpi = static_cast<int>(std::lround(s->logicalDotsPerInch()));
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect r = s->geometry();
        m.screen.screens.push_back({r.left(), r.top(), r.width(), r.height()});
    }
    return m;
}

QSize decorationOf(const QWidget* window, QSize fallback) {
    if (!window->isVisible()) return fallback;
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    return frame == QSize(0, 0) ? fallback : frame;
}

}  // namespace qs::qt
