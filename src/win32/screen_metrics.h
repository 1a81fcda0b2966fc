// What is known of the screen before the window exists, for TForm1's
// layout. The view scales the design's layout as a whole, so the core lays
// it out at 96 dpi; the frame is the one Windows gives a window of the main
// window's style with a menu bar, at 96 dpi.
#pragma once

#include "win32/core.h"

namespace qs::win32 {

ScreenMetrics screenMetrics();

}  // namespace qs::win32
