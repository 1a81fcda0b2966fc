// Whether a window's stored place can be shown on the screens at hand. The
// preferences file may hold anything (a damaged file, one written on a
// larger desktop or with a screen since unplugged); a window placed by it
// must still be one the operator can see and take hold of.
//
// A place can be shown when, with `screens` the screens' rectangles in the
// window system's coordinates:
//   - the outer size is at least kMinShownWidth x kMinShownHeight;
//   - the outer size is at most the desktop (the rectangle around all
//     screens) plus kMaximisedOverhang each way, since a maximised window's
//     frame hangs over the screen's edges (a maximised window sits at -8, -8
//     on a typical Windows desktop);
//   - some screen shows at least kGrabWidth x kGrabHeight of its title bar,
//     the top kTitleBarHeight pixels of the outer rectangle.
// With no screens known nothing is judged: every place can be shown.
// Coordinates are taken as they come, the full 32-bit range included.
#pragma once

#include <span>

#include "platform/controls.h"

namespace qs {

inline constexpr int kMinShownWidth = 120;
inline constexpr int kMinShownHeight = 40;
inline constexpr int kMaximisedOverhang = 32;
inline constexpr int kTitleBarHeight = 20;
inline constexpr int kGrabWidth = 40;
inline constexpr int kGrabHeight = 8;

bool canBeShown(const Bounds& outer, std::span<const Bounds> screens);

}  // namespace qs
