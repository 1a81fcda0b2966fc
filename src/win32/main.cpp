// Quillstar: the core's main window with the Win32 view.
#include <exception>

#include "win32/command_line.h"
#include "win32/core.h"
#include "win32/look.h"
#include "win32/main_thread_pump.h"
#include "win32/main_window.h"
#include "win32/win32_shell.h"

namespace {

BOOL CALLBACK addScreen(HMONITOR, HDC, LPRECT r, LPARAM list) {
    reinterpret_cast<std::vector<qs::Bounds>*>(list)->push_back(
        {r->left, r->top, r->right - r->left, r->bottom - r->top});
    return TRUE;
}

// What is known before the window exists. The view scales the design's
// layout as a whole, so the core lays it out at 96 dpi; the frame is the
// one Windows gives a window of this style with a menu bar, at 96 dpi.
qs::ScreenMetrics screenMetrics() {
    qs::ScreenMetrics m;
    m.dpi = 96;
    RECT r{0, 0, 100, 100};
    AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, TRUE, 0, 96);
    m.frameWidth = r.right - r.left - 100;
    m.frameHeight = r.bottom - r.top - 100;
    EnumDisplayMonitors(nullptr, nullptr, addScreen, reinterpret_cast<LPARAM>(&m.screens));
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = qs::win32::runCommandLine(argc, argv)) return *status;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        qs::MainThread mainThread;
        qs::win32::MainThreadPump pump(mainThread);
        qs::win32::Win32Shell shell(pump);
        qs::TForm1 form(mainThread, shell, screenMetrics());
        qs::win32::MainWindow window(form, pump);
        shell.setOwner(window.hwnd());
        ShowWindow(window.hwnd(), SW_SHOWNORMAL);
        UpdateWindow(window.hwnd());
        // Posted after the first painting, so handled once it is done.
        if (qs::win32::exitWhenShown(argc, argv)) PostMessageW(window.hwnd(), qs::win32::MainWindow::kExitMessage, 0, 0);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (window.preview(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    } catch (const std::exception& e) {
        MessageBoxW(nullptr, qs::win32::wide(e.what()).c_str(), L"Quillstar", MB_OK | MB_ICONERROR);
    }
    return 0;
}
