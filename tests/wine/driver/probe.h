// What the driver reads of quillstar.exe's windows, from outside the process
// and through window messages or the screen only: the windows of a process,
// controls by their model's name (the "QuillstarName" property of a child
// window; the painted ones, labels, shapes and bevels, as their window tells
// them), texts, places, and the colours the screen shows. Every wait polls with a
// deadline, since the window works on its own time; a failed check or wait
// throws Failure, which names the flow that met it.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace driver {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what);
void check(bool ok, const std::string& what);

// Polls `probe` until it gives a true value, or fails after the deadline.
HWND waitForWindow(const std::function<HWND()>& probe, const std::string& what);
void waitUntil(const std::function<bool()>& probe, const std::string& what);

std::string text(HWND w);
std::wstring wide(const std::string& s);
std::string className(HWND w);
std::vector<HWND> windowsOf(DWORD pid);  // visible top-level windows
HWND topWindow(DWORD pid, const std::string& cls, const std::string& title);
std::vector<HWND> children(HWND top);
// The control of a model by its name; fails when there is none.
HWND control(HWND top, const std::string& name);
// The same, or nullptr: a hidden control's window is made when it is first
// shown.
HWND findControl(HWND top, const std::string& name);
std::string nameOf(HWND child);  // its model's name, or empty

// A control without a window of its own, as the window it lies on tells it.
struct Painted {
    std::string name, text;
    RECT place;  // in the window's client area
    bool visible;
};
std::vector<Painted> paintedOf(HWND top);
std::optional<Painted> painted(HWND top, const std::string& name);
// The text of a control by its name, painted or a child window.
std::string textOf(HWND top, const std::string& name);
// Where a control by its name is on the screen.
RECT screenPlace(HWND top, const std::string& name);

// Waits for the text of `w` to satisfy `ok`; a time-out shows the text.
void waitForText(HWND w, const std::function<bool(const std::string&)>& ok, const std::string& what);
void waitForText(HWND top, const std::string& name, const std::function<bool(const std::string&)>& ok,
                 const std::string& what);
bool contains(const std::string& s, const std::string& part);
std::size_t count(const std::string& s, const std::string& part);
bool endsWith(const std::string& s, const std::string& end);

// A window's place in its top-level window's client coordinates.
RECT placeIn(HWND top, HWND w);

// Until the window and its children have painted what changed.
void waitForPainting(HWND w);
// The pixels of a window's rectangle as the screen shows them (0x00RRGGBB
// in rows from the top).
struct Pixels {
    int width = 0, height = 0;
    std::vector<DWORD> rgb;
    DWORD at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
    bool has(COLORREF c) const;
};
Pixels grab(HWND w);
Pixels grab(const RECT& screen);
// The colour at a point of a window's client area.
COLORREF colourAt(HWND w, POINT client);
std::string colourName(COLORREF c);
void saveBmp(const Pixels& p, const std::string& path);

}  // namespace driver
