// What the window system adds around a window's client area, measured before
// the main window is built (TForm1 needs it for its layout corrections).
//
//   screen       ScreenMetrics for TForm1: the frame's extra width, its extra
//                height with the menu bar's height included, logical dpi,
//                every screen's rectangle
//   decoration   the frame alone (borders and title bar): outer size minus
//                the size Qt gives the top-level widget. 0 x 0 where no
//                window manager frames windows (a bare X server); the
//                offscreen platform draws a 2-pixel frame.
//
// The frame is measured on a transparent probe window that is shown for a
// moment, since window managers tell the frame only for a mapped window.
#pragma once

#include <QSize>

#include "qt/core.h"

class QWidget;

namespace qs::qt {

struct WindowMetrics {
    ScreenMetrics screen;
    QSize decoration;
};

WindowMetrics measureWindowMetrics();

// The frame of `window` as the window system reports it once it is shown;
// `fallback` until then.
QSize decorationOf(const QWidget* window, QSize fallback);

}  // namespace qs::qt
