// Which stored window places can be shown on which screens.
#include "app/window_placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace qs {
namespace {

// A Bounds lists left, top, width and height, with the top growing downwards.
const std::vector<Bounds> kOneScreen = {{0, 0, 1920, 1080}};
// A second screen to the left of the first, lower down: negative places.
const std::vector<Bounds> kTwoScreens = {{0, 0, 1920, 1080}, {-1280, 200, 1280, 1024}};

TEST(WindowPlacement, PlacesThatCanAndCannotBeShown) {
    struct Case {
        const char* what;
        Bounds outer;
        const std::vector<Bounds>& screens;
        bool shown;
    };
    // The rows come in pairs on both sides of a limit. With left = kGrabWidth - 640 and a width of
    // 640 the right edge is at kGrabWidth, just enough to grab; one pixel further left is too
    // little. The title bar decides, not the body: at top 100 the window reaches into the left
    // screen, which starts at 200, but its bar lies above it. A width of 3000 fits the 3200 that
    // both screens span, from -1280 to 1920, but not one screen. In the last rows, sums such as
    // INT_MAX - 100 + 1000 do not fit in an int.
    const Case cases[] = {
        {"design place", {429, 197, 640, 480}, kOneScreen, true},
        {"maximised, the frame over the edges", {-8, -8, 1936, 1056}, kOneScreen, true},
        {"larger than the desktop", {0, 0, 2000000000, 2000000000}, kOneScreen, false},
        {"one overhang too wide", {-40, 0, 1920 + 2 * kMaximisedOverhang + 1, 600}, kOneScreen, false},
        {"one overhang too high", {0, -40, 800, 1080 + 2 * kMaximisedOverhang + 1}, kOneScreen, false},
        {"at the smallest size", {10, 10, kMinShownWidth, kMinShownHeight}, kOneScreen, true},
        {"narrower than the smallest", {10, 10, kMinShownWidth - 1, 480}, kOneScreen, false},
        {"lower than the smallest", {10, 10, 640, kMinShownHeight - 1}, kOneScreen, false},
        {"negative size", {100, 100, -640, -480}, kOneScreen, false},
        {"millions of pixels away", {3000000, -5000000, 640, 480}, kOneScreen, false},
        {"title bar shows a grab's width at the left", {kGrabWidth - 640, 100, 640, 480}, kOneScreen, true},
        {"title bar shows less at the left", {kGrabWidth - 641, 100, 640, 480}, kOneScreen, false},
        {"title bar shows a grab's height at the bottom", {100, 1080 - kGrabHeight, 640, 480}, kOneScreen, true},
        {"title bar below the bottom", {100, 1081 - kGrabHeight, 640, 480}, kOneScreen, false},
        {"title bar mostly above the top", {100, kGrabHeight - kTitleBarHeight, 640, 480}, kOneScreen, true},
        {"title bar above the top", {100, kGrabHeight - kTitleBarHeight - 1, 640, 480}, kOneScreen, false},
        {"on the left screen", {-1000, 300, 640, 480}, kTwoScreens, true},
        {"where the left screen was", {-1000, 300, 640, 480}, kOneScreen, false},
        {"beside the left screen, above it", {-1000, 100, 640, 480}, kTwoScreens, false},
        {"across both screens", {-1200, 250, 3000, 800}, kTwoScreens, true},
        {"across one screen's width", {-1200, 250, 3000, 800}, kOneScreen, false},
        {"largest integers", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, kOneScreen, false},
        {"smallest integers", {INT_MIN, INT_MIN, 640, 480}, kOneScreen, false},
        {"right edge beyond the integers", {INT_MAX - 100, 0, 1000, 480}, kOneScreen, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(canBeShown(c.outer, c.screens), c.shown);
    }
}

// An empty list means that the screens are not known, so even a place that fails every other test
// is accepted.
TEST(WindowPlacement, NoScreensKnownJudgesNothing) { EXPECT_TRUE(canBeShown({3000000, -5000000, 2000000000, 1}, {})); }

}  // namespace
}  // namespace qs
