// What the window system tells about windows, for TForm1's layout
// corrections and for placing windows by their outer bounds.
//
//   screenMetrics  what is known before any window exists: the primary
//                  screen's logical dpi and every screen's rectangle. The
//                  frame is not known yet (ScreenMetrics keeps the design's);
//                  the main window measures it on itself (main_window.h).
//   decorationOf   the frame of a window, borders and title bar: outer size
//                  minus the size Qt gives the top-level widget, as the
//                  platform says once the window exists. Some platforms know
//                  it as soon as the window is created (Windows, offscreen:
//                  a 2-pixel frame), X11 window managers only once the
//                  window is mapped; a bare X server draws none.
//   menuBarHeight  the height a menu bar takes at a given width
#pragma once

#include <QSize>

#include "qt/core.h"

class QMenuBar;
class QWidget;

namespace qs::qt {

struct WindowMetrics {
    ScreenMetrics screen;
    QSize decoration;
};

ScreenMetrics screenMetrics();

// `fallback` while the platform reports no frame (or no window exists).
QSize decorationOf(const QWidget* window, QSize fallback);

int menuBarHeight(const QMenuBar* bar, int width);

}  // namespace qs::qt
