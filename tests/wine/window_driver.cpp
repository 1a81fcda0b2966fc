// Works quillstar.exe as a person would, through window messages only: it
// finds the window and its controls (each carries its model's name in the
// "QuillstarName" property), clicks buttons, chooses menu items (the
// command numbers of win32/menu_ids.h), types into fields, fills the file
// dialog and reads the terminal's and the labels' texts and the boxes.
// Every wait polls with a deadline: the window works on its own time.
//
// Usage: window_driver QUILLSTAR_EXE WORK_FOLDER HEX_FILE SCREENSHOT_BMP
// The work folder is the window's start folder (its preferences file goes
// there) and must hold no preferences file yet; COM5 must lead to a
// simulated chip. The flows: a first start (the note box), adding COM5 and
// choosing it, OPEN, LOADER, CRC, a load of HEX_FILE, a screenshot, Exit;
// then a second start, which must show the port the first one chose.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "win32/menu_ids.h"
#include "window/main_controls.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = 30s;
constexpr auto kPoll = 20ms;
constexpr UINT kMessageTimeoutMs = 5000;

int failures = 0;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    std::exit(1);
}

void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++failures;
}

template <typename T>
T waitFor(const std::function<T()>& probe, const std::string& what) {
    const auto end = Clock::now() + kDeadline;
    for (;;) {
        if (T v = probe()) return v;
        if (Clock::now() > end) fail("waiting for " + what);
        std::this_thread::sleep_for(kPoll);
    }
}

std::string text(HWND w) {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length);
    std::wstring buffer(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(w, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, &got);
    std::string out;
    for (std::size_t i = 0; i < got; ++i) out += buffer[i] <= 0xFF ? static_cast<char>(buffer[i]) : '?';
    return out;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The visible top-level windows of a process.
std::vector<HWND> windowsOf(DWORD pid) {
    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    } search{pid, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->pid && IsWindowVisible(w)) s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string className(HWND w) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    std::string out;
    for (wchar_t c : std::wstring(name)) out += static_cast<char>(c);
    return out;
}

HWND topWindow(DWORD pid, const std::string& cls, const std::string& title) {
    for (HWND w : windowsOf(pid))
        if (className(w) == cls && text(w) == title) return w;
    return nullptr;
}

std::vector<HWND> children(HWND top) {
    std::vector<HWND> out;
    EnumChildWindows(
        top,
        [](HWND w, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

// The control of a model, by its name.
HWND control(HWND top, const std::string& name) {
    const ATOM atom = GlobalFindAtomW(wide(name).c_str());
    if (atom)
        for (HWND w : children(top))
            if (reinterpret_cast<UINT_PTR>(GetPropW(w, L"QuillstarName")) == atom) return w;
    fail("no control " + name);
}

void click(HWND button, const std::string& what) {
    waitFor<bool>([&] { return IsWindowEnabled(button) != FALSE; }, what + " enabled");
    PostMessageW(button, BM_CLICK, 0, 0);
}

void chooseMenu(HWND main, const std::string& itemName) {
    static qs::MainControls names;
    const auto commands = qs::win32::menuCommands(names.menuBar());
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i]->name() == itemName) {
            PostMessageW(main, WM_COMMAND, MAKEWPARAM(qs::win32::kFirstMenuCommand + i, 0), 0);
            return;
        }
    fail("no menu item " + itemName);
}

void type(HWND edit, const std::string& s) {
    for (char c : s) PostMessageW(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// Chooses an entry of a drop-down list as a click on it does: the
// selection, then the list's notice to its window.
void chooseEntry(HWND combo, const std::string& entry) {
    DWORD_PTR count = 0;
    SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &count);
    for (DWORD_PTR i = 0; i < count; ++i) {
        wchar_t item[256] = {};
        DWORD_PTR r = 0;
        SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG,
                            kMessageTimeoutMs, &r);
        if (std::wstring(item) != wide(entry)) continue;
        SendMessageTimeoutW(combo, CB_SETCURSEL, i, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &r);
        PostMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
        return;
    }
    fail("no entry " + entry);
}

// A message box of the window: its text, after which OK closes it.
std::string answerBox(DWORD pid, const std::string& what) {
    const HWND box = waitFor<HWND>([&] { return topWindow(pid, "#32770", "Quillstar"); }, what);
    std::string longest;
    for (HWND w : children(box))
        if (className(w) == "Static" && text(w).size() > longest.size()) longest = text(w);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    waitFor<bool>([&] { return !IsWindow(box) || !IsWindowVisible(box); }, what + " closed");
    return longest;
}

// The file dialog: the name typed into its name field, then Open.
void fillFileDialog(DWORD pid, const std::string& title, const std::string& path) {
    const HWND dialog = waitFor<HWND>([&] { return topWindow(pid, "#32770", title); }, "the " + title + " dialog");
    constexpr int kNameCombo = 0x47C, kNameEdit = 0x480;  // cmb13, edt1 of the system's dialogs
    HWND name = GetDlgItem(dialog, kNameCombo);
    if (!name) name = GetDlgItem(dialog, kNameEdit);
    if (!name) fail("no file name field");
    DWORD_PTR r = 0;
    const std::wstring w = wide(path);
    SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w.c_str()), SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, &r);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    waitFor<bool>([&] { return !IsWindow(dialog); }, "the " + title + " dialog closed");
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void waitForText(HWND w, const std::function<bool(const std::string&)>& ok, const std::string& what) {
    const auto end = Clock::now() + kDeadline;
    std::string last;
    while (!ok(last = text(w))) {
        if (Clock::now() > end) fail("waiting for " + what + "; the text is:\n" + last);
        std::this_thread::sleep_for(kPoll);
    }
    check(true, what);
}

// Until the window and its controls have painted what changed.
void waitForPainting(HWND w) {
    waitFor<bool>(
        [&] {
            if (GetUpdateRect(w, nullptr, FALSE)) return false;
            for (HWND c : children(w))
                if (IsWindowVisible(c) && GetUpdateRect(c, nullptr, FALSE)) return false;
            return true;
        },
        "the window painted");
}

// The window as the screen shows it, once painted, as a 24-bit BMP.
void screenshot(HWND w, const std::string& path) {
    waitForPainting(w);
    RECT r;
    GetWindowRect(w, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD size = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0,
                          0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, f);
        std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f);
        std::fwrite(bits, 1, size, f);
        std::fclose(f);
    }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

struct Window {
    PROCESS_INFORMATION process{};
    HWND main = nullptr;
    DWORD pid() const { return process.dwProcessId; }
};

Window start(const std::string& exe, const std::string& folder) {
    Window w;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::string command = "\"" + exe + "\"";
    if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                        &w.process))
        fail("cannot start " + exe);
    return w;
}

void findMain(Window& w) {
    w.main = waitFor<HWND>([&] { return topWindow(w.pid(), "QuillstarForm1", "Quillstar (0.01 Beta)"); },
                           "the main window");
}

void waitForExit(Window& w, const std::string& what) {
    check(WaitForSingleObject(w.process.hProcess, 30000) == WAIT_OBJECT_0, what);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) fail("usage: window_driver QUILLSTAR_EXE WORK_FOLDER HEX_FILE SCREENSHOT_BMP");
    const std::string exe = argv[1], folder = argv[2], hexFile = argv[3], shot = argv[4];

    // First start: no preferences file, so the note box comes first.
    Window first = start(exe, folder);
    const std::string note = answerBox(first.pid(), "the note box");
    check(note.starts_with("Note: Information on constructing the PC to TX9Q52 interface"), "the note box: " + note);
    findMain(first);

    // Ports, Add Port: COM5.
    chooseMenu(first.main, "Addport1");
    const HWND add = waitFor<HWND>([&] { return topWindow(first.pid(), "QuillstarDialog", "Add a port name"); },
                                   "the add port dialog");
    type(control(add, "PortNameEdit"), "COM5");
    waitForText(control(add, "PortNameEdit"), [](const std::string& t) { return t == "COM5"; }, "COM5 typed");
    click(control(add, "OKBtn"), "Add");
    waitFor<bool>([&] { return !IsWindowVisible(add); }, "the add port dialog closed");

    // Ports, Select Port Settings: COM5, then OK.
    chooseMenu(first.main, "SelectPort1");
    const HWND select =
        waitFor<HWND>([&] { return topWindow(first.pid(), "QuillstarDialog", "Select Port and Baudrate"); },
                      "the port selection dialog");
    chooseEntry(control(select, "PortSelectionBox"), "COM5");
    click(control(select, "OKBtn"), "OK");
    waitFor<bool>([&] { return !IsWindowVisible(select); }, "the port selection dialog closed");

    // OPEN.
    const HWND status = control(first.main, "Label_PortSetting");
    click(control(first.main, "OpenPortButton"), "OPEN");
    waitForText(status, [](const std::string& t) { return t == "Port COM5 at baudrate 9600"; }, "OPEN shows COM5");

    // LOADER: the chip's banner and prompt.
    const HWND terminal = control(first.main, "Memo1");
    click(control(first.main, "LoaderButton"), "LOADER");
    waitForText(terminal, [](const std::string& t) { return t.find("TX9Q52 ROM loader V1.0\r\n>") != std::string::npos; },
                "LOADER shows the banner");

    // CRC of the range 0-3FFF.
    click(control(first.main, "CRCButton"), "CRC");
    waitForText(terminal, [](const std::string& t) { return t.find("CRC-16 (range 0-3FFF) = ") != std::string::npos &&
                                                            endsWith(t, ">"); },
                "CRC shows the range's CRC");

    // Load: the file dialog, then the whole file.
    click(control(first.main, "LoadButton"), "Load");
    fillFileDialog(first.pid(), "Open", hexFile);
    waitForText(terminal, [](const std::string& t) { return t.find("100 % loaded.\r\nDone loading file.") != std::string::npos; },
                "the load is done");
    check(IsWindowEnabled(control(first.main, "ReloadButton")) != FALSE, "RELOAD enabled after the load");

    screenshot(first.main, shot);

    // File, Exit: the preferences are written, the process ends.
    chooseMenu(first.main, "Exit");
    waitForExit(first, "Exit ends the first start");

    // Second start: the preferences file of the first, so no note box, and
    // the port it chose.
    Window second = start(exe, folder);
    findMain(second);
    waitForText(control(second.main, "Label_PortSetting"),
                [](const std::string& t) { return t == "Port COM5 at baudrate 9600"; }, "the second start shows COM5");
    check(topWindow(second.pid(), "#32770", "Quillstar") == nullptr, "no note box at the second start");
    PostMessageW(second.main, WM_CLOSE, 0, 0);
    waitForExit(second, "closing ends the second start");

    std::printf("%s\n", failures == 0 ? "all flows passed" : "some flows failed");
    return failures == 0 ? 0 : 1;
}
