// What the driver does to quillstar.exe as a person would: clicks, menu
// items, typing, choosing list entries, answering boxes and file dialogs,
// and keys as the window system delivers them (SendInput to the window in
// front).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace driver {

void click(HWND button, const std::string& what);
// A menu item by its model's name (win32/menu_ids.h gives the numbers).
void chooseMenu(HWND main, const std::string& itemName);
// Characters typed into a control (WM_CHAR, as TranslateMessage makes them).
void type(HWND w, const std::string& s);
// Everything in an edit selected, then `s` typed over it.
void typeOver(HWND edit, const std::string& s);
// An entry of a drop-down list chosen as a click on it does.
void chooseEntry(HWND combo, const std::string& entry);
// The message box of the process that is shown now: its text, after which
// OK closes it.
std::string answerBox(DWORD pid, const std::string& what);
// The system's file dialog titled `title`: a name typed, then its OK.
void fillFileDialog(DWORD pid, const std::string& title, const std::string& path);
// A dialog of the window by its caption, shown.
HWND waitForDialog(DWORD pid, const std::string& caption);
void waitForHidden(HWND w, const std::string& what);

// Keys through the system's input queue, to the window in front, which is
// `main` first.
struct Key {
    WORD vk;
    bool extended = false;
};
void bringToFront(HWND main);
// Holds `held` down in order, presses and releases `key`, lets go of `held`.
void chord(HWND main, const std::vector<Key>& held, Key key);
// The mouse moved to a point of the screen, and a double click of the left
// button there, through the system's input queue, with `main` in front.
void moveMouse(HWND main, POINT screen);
void doubleClick(HWND main, POINT screen);

}  // namespace driver
