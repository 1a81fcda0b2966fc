/*
 * Drives the program from another process in two ways. Messages go straight to a control's handle
 * and need no focus, while SendInput feeds the system's queue and so needs the main window in
 * front, which chord and moveMouse see to first. Actions that may open a dialog are posted, and
 * their effect is then awaited by polling; questions that need an answer go through send, which
 * has a time limit.
 */
#include "input.h"

#include "probe.h"
#include "win32/menu_ids.h"
#include "window/main_controls.h"

namespace driver {
namespace {

constexpr UINT kMessageTimeoutMs = 5000;

// A message that gets no answer counts as 0, so chooseEntry then sees an empty list and fails with
// "no entry".
LRESULT send(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR r = 0;
    SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &r);
    return static_cast<LRESULT>(r);
}

INPUT keyInput(Key k, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = k.vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(k.vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (k.extended ? KEYEVENTF_EXTENDEDKEY : 0);
    return in;
}

// Without MOUSEEVENTF_MOVE the default point moves nothing, so a button event happens where the
// mouse already is.
INPUT mouseInput(DWORD flags, POINT screen = {}) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    // Absolute places run from 0 to 65535 across the primary screen.
    in.mi.dx = MulDiv(screen.x, 65536, GetSystemMetrics(SM_CXSCREEN));
    // Row 540 of a screen 1080 high becomes 540 * 65536 / 1080 = 32768.
    in.mi.dy = MulDiv(screen.y, 65536, GetSystemMetrics(SM_CYSCREEN));
    return in;
}

}  // namespace

void click(HWND button, const std::string& what) {
    waitUntil([&] { return IsWindowEnabled(button) != FALSE; }, what + " enabled");
    // Posted, because a click that opens a modal dialog would keep a sent message from returning
    // until that dialog closes.
    PostMessageW(button, BM_CLICK, 0, 0);
}

void chooseMenu(HWND main, const std::string& itemName) {
    static qs::MainControls names;
    const auto commands = qs::win32::menuCommands(names.menuBar());
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i]->name() == itemName) {
            // The number follows from the item's position: the third command is kFirstMenuCommand
            // + 2.
            PostMessageW(main, WM_COMMAND, MAKEWPARAM(qs::win32::kFirstMenuCommand + i, 0), 0);
            return;
        }
    fail("no menu item " + itemName);
}

void type(HWND w, const std::string& s) {
    // Taken as unsigned, so that a byte above 0x7F does not become a huge character code.
    for (unsigned char c : s) PostMessageW(w, WM_CHAR, c, 1);
}

void typeOver(HWND edit, const std::string& s) {
    send(edit, EM_SETSEL, 0, -1);
    // For an empty text a backspace deletes the selection, since typing nothing would leave the
    // old text.
    type(edit, s.empty() ? std::string("\b") : s);
    waitForText(edit, [&](const std::string& t) { return t == s; }, "\"" + s + "\" typed");
}

void chooseEntry(HWND combo, const std::string& entry) {
    const auto n = send(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t item[256] = {};
        send(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        if (std::wstring(item) != wide(entry)) continue;
        // CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is posted by hand.
        send(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        PostMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
        return;
    }
    fail("no entry " + entry);
}

std::string answerBox(DWORD pid, const std::string& what) {
    const HWND box = waitForWindow([&] { return topWindow(pid, "#32770", "Quillstar"); }, what);
    std::string longest;
    // The longest static text is taken as the message, as an icon is a static control too.
    for (HWND w : children(box))
        if (className(w) == "Static" && text(w).size() > longest.size()) longest = text(w);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    waitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, what + " closed");
    return longest;
}

void fillFileDialog(DWORD pid, const std::string& title, const std::string& path) {
    const HWND dialog = waitForWindow([&] { return topWindow(pid, "#32770", title); }, "the " + title + " dialog");
    constexpr int kNameCombo = 0x47C, kNameEdit = 0x480;  // cmb13, edt1 of the system's dialogs
    HWND name = GetDlgItem(dialog, kNameCombo);
    if (!name) name = GetDlgItem(dialog, kNameEdit);
    if (!name) fail("no file name field");
    const std::wstring w = wide(path);
    // Sent, so the name is in the field before the posted OK is handled.
    send(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    waitUntil([&] { return !IsWindow(dialog); }, "the " + title + " dialog closed");
}

HWND waitForDialog(DWORD pid, const std::string& caption) {
    return waitForWindow([&] { return topWindow(pid, "QuillstarDialog", caption); }, "the dialog \"" + caption + "\"");
}

void waitForHidden(HWND w, const std::string& what) {
    // Also true once the window is destroyed.
    waitUntil([&] { return !IsWindowVisible(w); }, what);
}

void bringToFront(HWND main) {
    if (GetForegroundWindow() == main) return;
    // A key press and release of nothing lets this process set the
    // foreground, as a person's click on the window would.
    INPUT none[2] = {keyInput({VK_NONAME}, false), keyInput({VK_NONAME}, true)};
    SendInput(2, none, sizeof(INPUT));
    SetForegroundWindow(main);
    waitUntil([&] { return GetForegroundWindow() == main; }, "the window in front");
}

void chord(HWND main, const std::vector<Key>& held, Key key) {
    bringToFront(main);
    // One SendInput call keeps other input from getting in between. Ctrl+Alt+F5 makes six events:
    // Ctrl, Alt and F5 down, then F5, Alt and Ctrl up.
    std::vector<INPUT> in;
    for (const Key& k : held) in.push_back(keyInput(k, false));
    in.push_back(keyInput(key, false));
    in.push_back(keyInput(key, true));
    for (auto k = held.rbegin(); k != held.rend(); ++k) in.push_back(keyInput(*k, true));
    if (SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) != in.size()) fail("SendInput refused keys");
}

void moveMouse(HWND main, POINT screen) {
    bringToFront(main);
    INPUT move = mouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screen);
    if (SendInput(1, &move, sizeof(INPUT)) != 1) fail("SendInput refused the move");
}

void doubleClick(HWND main, POINT screen) {
    moveMouse(main, screen);
    // Sent together, the two clicks fall within the system's double-click time.
    INPUT in[] = {mouseInput(MOUSEEVENTF_LEFTDOWN), mouseInput(MOUSEEVENTF_LEFTUP), mouseInput(MOUSEEVENTF_LEFTDOWN),
                  mouseInput(MOUSEEVENTF_LEFTUP)};
    if (SendInput(4, in, sizeof(INPUT)) != 4) fail("SendInput refused the clicks");
}

}  // namespace driver
