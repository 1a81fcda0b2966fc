// Start, ports, the dialogs, exit and the second start.
#include <cstdio>

#include "flows.h"
#include "input.h"
#include "probe.h"

namespace driver {
namespace {

// checkColour also uses these two against each other: where one is expected, the other must be
// gone.
constexpr COLORREF kGreen = RGB(0, 128, 0), kRed = RGB(255, 0, 0);
// Compared whole in openPort, removePortDialog and secondStart, so the baud rate is checked as
// well, although selectPort chooses only the port.
const std::string kPortShown = "Port COM5 at baudrate 9600";
const char* const kPortHint = "Double click to select port and baud rate settings";

// The texts of a combo box's entries in list order. CB_GETCOUNT answers an error with -1, so the
// loop does not run and the list comes back empty. Each character is cut to one byte, which keeps
// plain names such as COM5 as they are.
std::vector<std::string> entries(HWND combo) {
    std::vector<std::string> out;
    const auto n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t item[256] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        std::string e;
        for (wchar_t c : std::wstring(item)) e += static_cast<char>(c);
        out.push_back(e);
    }
    return out;
}

bool holds(const std::vector<std::string>& list, const std::string& e) {
    for (const auto& x : list)
        if (x == e) return true;
    return false;
}

// Returns only once the dialog is hidden, so that the next menu command finds the main window
// without it.
void addPortName(Session& s, const std::string& name) {
    chooseMenu(s.main, "Addport1");
    const HWND add = waitForDialog(s.pid(), "Add a port name");
    typeOver(control(add, "PortNameEdit"), name);
    click(control(add, "OKBtn"), "Add");
    waitForHidden(add, "the add port dialog closed");
}

}  // namespace

// Waits until the text is really empty: the click is only posted, and a flow that then looks for a
// word in the terminal must not find it in old output.
void clearTerminal(Session& s) {
    click(s["ClearButton"], "Clear Window");
    waitForText(s["Memo1"], [](const std::string& t) { return t.empty(); }, "the terminal cleared");
}

// Passes once the control's picture holds the colour c and neither green nor red besides it. For
// black, both must be absent; for green, only red must be. A label that is still partly in its
// former colour therefore does not pass.
void checkColour(Session& s, const std::string& name, COLORREF c, const std::string& what) {
    waitUntil(
        [&] {
            // Painting is awaited and the picture grabbed anew at each try, since the colour may
            // change only after the first look.
            waitForPainting(s.main);
            const Pixels p = grab(screenPlace(s.main, name));
            if (!p.has(c)) return false;
            for (COLORREF other : {kGreen, kRed})
                if (other != c && p.has(other)) return false;
            return true;
        },
        what + " " + colourName(c));
    std::printf("  ok: %s %s\n", what.c_str(), colourName(c).c_str());
}

// The note box is answered before the main window is looked up, and the colour check comes last
// because it needs that window.
void firstStart(Session& s) {
    start(s);
    const std::string note = answerBox(s.pid(), "the note box");
    check(note.starts_with("Note: Information on constructing the PC to TX9Q52 interface"), "the note box: " + note);
    findMain(s);
    checkColour(s, "Label_PortSetting", kRed, "the closed port's status");
}

void addPort(Session& s) {
    addPortName(s, "COM5");
}

// Needs addPort to have run: chooseEntry fails when COM5 is not in the list.
void selectPort(Session& s) {
    chooseMenu(s.main, "SelectPort1");
    const HWND select = waitForDialog(s.pid(), "Select Port and Baudrate");
    chooseEntry(control(select, "PortSelectionBox"), "COM5");
    click(control(select, "OKBtn"), "OK");
    waitForHidden(select, "the port selection dialog closed");
}

void openPort(Session& s) {
    click(s["OpenPortButton"], "OPEN");
    // The label is asked for by its name through the main window, because it is painted and has no
    // window handle of its own.
    waitForText(s.main, "Label_PortSetting", [](const std::string& t) { return t == kPortShown; }, "OPEN shows COM5");
    checkColour(s, "Label_PortSetting", kGreen, "the open port's status");
    waitUntil([&] { return IsWindowEnabled(s["ClosePortButton"]) && !IsWindowEnabled(s["OpenPortButton"]); },
              "CLOSE enabled, OPEN disabled");
}

// Options, Send pacing: both delays typed and taken; the dialog shows
// them when it is opened again, and is left with no pacing.
void pacingDialog(Session& s) {
    // One full round through the dialog, closed by OK. Both fields are typed over, so it does not
    // matter what they held before.
    auto fill = [&](const std::string& chars, const std::string& lines) {
        chooseMenu(s.main, "Sendpacing1");
        const HWND d = waitForDialog(s.pid(), "Send pacing");
        typeOver(control(d, "CharDelayEdit"), chars);
        typeOver(control(d, "LineDelayEdit"), lines);
        click(control(d, "OKBtn"), "OK");
        waitForHidden(d, "the pacing dialog closed");
    };
    // Two different numbers, so that delays stored in each other's place would show when the
    // dialog is read again.
    fill("5", "120");
    chooseMenu(s.main, "Sendpacing1");
    const HWND d = waitForDialog(s.pid(), "Send pacing");
    check(text(control(d, "CharDelayEdit")) == "5" && text(control(d, "LineDelayEdit")) == "120",
          "the pacing dialog shows the delays it took");
    // Cancel, because this opening only reads the fields.
    click(control(d, "CancelBtn"), "Cancel");
    waitForHidden(d, "the pacing dialog closed by Cancel");
    fill("0", "0");
}

// Ports, Remove Port: a name added for it, removed from the dialog's list
// (which stays open) and from the port selection's.
void removePortDialog(Session& s) {
    addPortName(s, "COM7");
    chooseMenu(s.main, "RemovePort1");
    const HWND d = waitForDialog(s.pid(), "Remove a port name");
    const HWND box = control(d, "PortNameBox");
    check(holds(entries(box), "COM7"), "the remove dialog lists the added COM7");
    chooseEntry(box, "COM7");
    click(control(d, "OKBtn"), "Remove");
    // Polled, because the click is posted and the entry may still be listed when click returns.
    waitUntil([&] { return !holds(entries(box), "COM7"); }, "COM7 gone from the remove dialog's list");
    check(IsWindowVisible(d) != FALSE, "the remove dialog stays open");
    click(control(d, "CancelBtn"), "Cancel");
    waitForHidden(d, "the remove dialog closed");
    chooseMenu(s.main, "SelectPort1");
    const HWND select = waitForDialog(s.pid(), "Select Port and Baudrate");
    const auto ports = entries(control(select, "PortSelectionBox"));
    // COM5 is looked for too, so that a list that lost everything does not pass.
    check(!holds(ports, "COM7") && holds(ports, "COM5"), "the port list lost COM7 and kept COM5");
    // OK is pressed without choosing an entry, and the status checked next must still name COM5.
    click(control(select, "OKBtn"), "OK");
    waitForHidden(select, "the port selection dialog closed");
    check(textOf(s.main, "Label_PortSetting") == kPortShown, "the status still shows COM5");
}

// The port's status is a painted label: the mouse resting on it shows its
// hint, and a double click on it opens the port settings.
void portStatusByMouse(Session& s) {
    // In screen coordinates, as moveMouse takes them. A label from 10 to 110 across has its centre
    // at (10 + 110) / 2 = 60.
    const RECT r = screenPlace(s.main, "Label_PortSetting");
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    moveMouse(s.main, centre);
    // A move within the label, which starts the hint's delay once the
    // tooltip window is there (it is made as the mouse comes over the window).
    moveMouse(s.main, {centre.x + 1, centre.y});
    waitForWindow([&] { return topWindow(s.pid(), "tooltips_class32", kPortHint); }, "the status's hint shown");
    std::printf("  ok: the mouse on the status shows \"%s\"\n", kPortHint);
    // doubleClick first moves the mouse back to the centre, from the one pixel beside it where the
    // hint was awaited.
    doubleClick(s.main, centre);
    const HWND select = waitForDialog(s.pid(), "Select Port and Baudrate");
    check(IsWindowVisible(select) != FALSE, "a double click on the status opens the port settings");
    click(control(select, "OKBtn"), "OK");
    waitForHidden(select, "the port selection dialog closed");
}

// Options, Reset wiring: the pulse and the wait typed and taken; shown
// again when the dialog is opened again.
void resetWiringDialog(Session& s) {
    chooseMenu(s.main, "Resetwiring1");
    HWND d = waitForDialog(s.pid(), "Reset wiring");
    // Kept so that the end of this flow can type them back; the check that neither is empty makes
    // sure there is something to put back.
    const std::string pulse = text(control(d, "PulseEdit")), wait = text(control(d, "WaitEdit"));
    check(!pulse.empty() && !wait.empty(), "the reset wiring dialog shows the pulse " + pulse + " and wait " + wait);
    chooseEntry(control(d, "LineBox"), "DTR");
    typeOver(control(d, "PulseEdit"), "150");
    typeOver(control(d, "WaitEdit"), "250");
    click(control(d, "OKBtn"), "OK");
    waitForHidden(d, "the reset wiring dialog closed");
    chooseMenu(s.main, "Resetwiring1");
    // Looked up again, since the handle from the first opening need not be valid for the second.
    d = waitForDialog(s.pid(), "Reset wiring");
    check(text(control(d, "PulseEdit")) == "150" && text(control(d, "WaitEdit")) == "250",
          "the reset wiring dialog shows what it took");
    check(text(control(d, "LineBox")) == "DTR", "the reset line is DTR");
    // Only the two times are put back; the line stays at DTR.
    typeOver(control(d, "PulseEdit"), pulse);
    typeOver(control(d, "WaitEdit"), wait);
    click(control(d, "OKBtn"), "OK");
    waitForHidden(d, "the reset wiring dialog closed again");
}

void closePort(Session& s) {
    click(s["ClosePortButton"], "CLOSE");
    checkColour(s, "Label_PortSetting", kRed, "the closed port's status");
    // Polled separately from the label, as the button may be disabled a moment later than the
    // status is repainted.
    waitUntil([&] { return !IsWindowEnabled(s["LoaderButton"]); }, "LOADER disabled once closed");
}

void exitWindow(Session& s) {
    chooseMenu(s.main, "Exit");
    waitForExit(s, "Exit ends the process");
}

// The preferences file of the first start: no note box, the port it chose,
// and the window's own colour again.
void secondStart(Session& s) {
    start(s);
    findMain(s);
    waitForText(s.main, "Label_PortSetting", [](const std::string& t) { return t == kPortShown; },
                "the second start shows COM5");
    // Asked only after the status has shown its text; straight after the start, a box still to
    // come would be missed.
    check(topWindow(s.pid(), "#32770", "Quillstar") == nullptr, "no note box at the second start");
    waitForPainting(s.main);
    // The button face colour is a system setting, so the driver reads the same value as the window
    // it looks at.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    check(colourAt(s.main, {300, 82}) == face, "the window in the button face colour again");
    // Posted rather than sent, so the driver does not wait inside a window that is being
    // destroyed; waitForExit sees the end.
    PostMessageW(s.main, WM_CLOSE, 0, 0);
    waitForExit(s, "closing ends the second start");
}

}  // namespace driver
