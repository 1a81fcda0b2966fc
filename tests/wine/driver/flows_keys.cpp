// Keys as the window system delivers them: SendInput to the window in front,
// so that the window's own preview sees them before the focused control.
#include <array>
#include <cstdio>

#include "flows.h"
#include "input.h"
#include "probe.h"

namespace driver {
namespace {

const Key kCtrl{VK_CONTROL}, kAlt{VK_MENU};

// The window's background where no control is: between the register
// fields and the terminal.
COLORREF background(Session& s) {
    waitForPainting(s.main);
    const int dpi = static_cast<int>(GetDpiForWindow(s.main));
    return colourAt(s.main, {MulDiv(300, dpi, 96), MulDiv(82, dpi, 96)});
}

// The colours of the Ctrl+Alt cycle, in order.
constexpr std::array<COLORREF, 18> kCycle{
    RGB(128, 128, 128), RGB(0, 255, 255), RGB(0, 0, 0),     RGB(0, 0, 255),     RGB(128, 128, 128), RGB(255, 0, 255),
    RGB(0, 128, 0),     RGB(0, 255, 0),   RGB(192, 192, 192), RGB(128, 0, 0),   RGB(0, 0, 128),     RGB(128, 128, 0),
    RGB(128, 0, 128),   RGB(255, 0, 0),   RGB(192, 192, 192), RGB(0, 128, 128), RGB(255, 255, 255), RGB(255, 255, 0)};

}  // namespace

void reloadByCtrlR(Session& s) {
    clearTerminal(s);
    chord(s.main, {kCtrl}, {'R'});
    const HWND terminal = s["Memo1"];
    for (const char* step : {"Getting the loader...", "Clearing the flash...", "Reloading the file...",
                             "Loading file ", "100 % loaded.\r\nDone loading file."})
        waitForText(terminal, [&](const std::string& t) { return contains(t, step); },
                    std::string("Ctrl+R: ") + step);
    waitForText(s["ReloadButton"], [](const std::string& t) { return t == "RELOAD"; }, "RELOAD once reloaded");
}

namespace {

// The find field once shown.
HWND shownFindEdit(Session& s, const std::string& what) {
    return waitForWindow(
        [&] {
            const HWND edit = findControl(s.main, "FindEdit");
            return edit && IsWindowVisible(edit) ? edit : nullptr;
        },
        what);
}

}  // namespace

void findRow(Session& s) {
    const HWND hidden = findControl(s.main, "FindEdit");
    check(!hidden || !IsWindowVisible(hidden), "the find row hidden at first");
    chord(s.main, {kCtrl}, {'F'});
    const HWND edit = shownFindEdit(s, "Ctrl+F shows the find field");
    waitUntil([&] { return IsWindowVisible(s["FindNextButton"]) != FALSE; }, "Ctrl+F shows the find row");
    check(text(edit).empty(), "Ctrl+F typed nothing into the find field");
    click(s["FindCloseButton"], "the find row's close button");
    waitForHidden(edit, "the find row closed");
}

// One press of a key with Ctrl and Alt held is one step, whichever key;
// the 19th press shows the first colour again.
void colourCycle(Session& s) {
    for (std::size_t i = 0; i <= kCycle.size(); ++i) {
        const COLORREF want = kCycle[i % kCycle.size()];
        chord(s.main, {kCtrl, kAlt}, {static_cast<WORD>(i % 2 ? 'K' : VK_F5)});
        waitUntil([&] { return background(s) == want; },
                  "press " + std::to_string(i + 1) + " shows " + colourName(want) + " (the window shows " +
                      colourName(background(s)) + ")");
    }
    std::printf("  ok: 19 presses, 19 steps through the 18 colours\n");
}

// AltGr (right Alt, which Windows reports with Ctrl held) with a key that
// makes a character under the keyboard layout: the character is typed, and
// the colour stays. Skipped where the layout has no such character on Q, or
// the system makes none from a key state (Wine 8 on an X server gives none
// even under a German layout).
void altGrCharacter(Session& s) {
    BYTE state[256] = {};
    state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_MENU] = state[VK_RMENU] = 0x80;
    wchar_t made[4] = {};
    const int n = ToUnicode('Q', MapVirtualKeyW('Q', MAPVK_VK_TO_VSC), state, made, 4, 0);
    if (n != 1 || made[0] < 0x20) {
        std::printf("  skipped: the keyboard layout has no AltGr character on Q\n");
        return;
    }
    const COLORREF before = background(s);
    chord(s.main, {kCtrl}, {'F'});
    const HWND edit = shownFindEdit(s, "the find row for AltGr");
    typeOver(edit, "x");
    chord(s.main, {{VK_LCONTROL}, {VK_RMENU, true}}, {'Q'});
    const std::string want = std::string("x") + static_cast<char>(made[0]);
    waitForText(edit, [&](const std::string& t) { return t == want; }, "AltGr+Q types " + want.substr(1));
    check(background(s) == before, "AltGr+Q leaves the colour as it was");
    click(s["FindCloseButton"], "the find row's close button");
    waitForHidden(edit, "the find row closed");
}

}  // namespace driver
