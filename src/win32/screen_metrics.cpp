/*
 * Asks Windows for each monitor's rectangle and for the frame's size, neither of which needs a
 * window to exist yet.
 */
#include "win32/screen_metrics.h"

#include <vector>

namespace qs::win32 {
namespace {

BOOL CALLBACK addScreen(HMONITOR, HDC, LPRECT r, LPARAM list) {
    reinterpret_cast<std::vector<Bounds>*>(list)->push_back({r->left, r->top, r->right - r->left, r->bottom - r->top});
    return TRUE;
}

}  // namespace

ScreenMetrics screenMetrics() {
    ScreenMetrics m;
    m.dpi = 96;
    RECT r{0, 0, 100, 100};
    AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, TRUE, 0, 96);
    // The client rectangle went in 100 wide, so a result from -8 to 108 means 16 for both sides
    // together.
    m.frameWidth = r.right - r.left - 100;
    m.frameHeight = r.bottom - r.top - 100;
    EnumDisplayMonitors(nullptr, nullptr, addScreen, reinterpret_cast<LPARAM>(&m.screens));
    return m;
}

}  // namespace qs::win32
