/*
 * Decides whether a stored window rectangle is usable on the given screens, testing its size
 * against fixed minimums and the whole desktop, then its title bar against each screen until one
 * shows enough.
 */
#include "app/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace qs {
namespace {

// Edges in 64 bits: a stored left of 2^31 - 1 plus its width must not wrap.
struct Edges {
    std::int64_t left, top, right, bottom;
    std::int64_t width() const { return right - left; }
    std::int64_t height() const { return bottom - top; }
};

Edges edgesOf(const Bounds& b) {
    const std::int64_t left = b.left, top = b.top;
    return {left, top, left + b.width, top + b.height};
}

// Rectangles that do not meet give a negative width or height, which fails the grab test: right
// edge 800 against a screen starting at 1920 gives -1120.
Edges overlap(const Edges& a, const Edges& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

bool canBeShown(const Bounds& outer, std::span<const Bounds> screens) {
    if (screens.empty()) return true;
    if (outer.width < kMinShownWidth || outer.height < kMinShownHeight) return false;

    Edges desktop = edgesOf(screens.front());
    for (const Bounds& s : screens) {
        const Edges e = edgesOf(s);
        desktop = {std::min(desktop.left, e.left), std::min(desktop.top, e.top), std::max(desktop.right, e.right),
                   std::max(desktop.bottom, e.bottom)};
    }
    // On a single 1920 x 1080 screen this allows up to 1984 x 1144.
    if (outer.width > desktop.width() + 2 * kMaximisedOverhang ||
        outer.height > desktop.height() + 2 * kMaximisedOverhang)
        return false;

    const Edges window = edgesOf(outer);
    const Edges titleBar{window.left, window.top, window.right, window.top + kTitleBarHeight};
    // One screen must show the full grab area alone; 30 pixels on each of two do not add up to 40.
    return std::any_of(screens.begin(), screens.end(), [&](const Bounds& s) {
        const Edges shown = overlap(titleBar, edgesOf(s));
        return shown.width() >= kGrabWidth && shown.height() >= kGrabHeight;
    });
}

}  // namespace qs
