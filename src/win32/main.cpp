// Quillstar: the core's main window with the Win32 view.
#include <exception>

#include "win32/command_line.h"
#include "win32/core.h"
#include "win32/look.h"
#include "win32/main_thread_pump.h"
#include "win32/main_window.h"
#include "win32/screen_metrics.h"
#include "win32/win32_shell.h"

int main(int argc, char** argv) {
    // A command line that runCommandLine deals with itself ends the program here with its status,
    // before any window is made.
    if (const auto status = qs::win32::runCommandLine(argc, argv)) return *status;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        qs::MainThread mainThread;
        // Each object borrows from those above it. Locals are destroyed in reverse order, so the
        // window goes before the form and the pump it refers to.
        qs::win32::MainThreadPump pump(mainThread);
        qs::win32::Win32Shell shell(pump);
        qs::TForm1 form(mainThread, shell, qs::win32::screenMetrics());
        qs::win32::MainWindow window(form, pump);
        shell.setOwner(window.hwnd());
        ShowWindow(window.hwnd(), SW_SHOWNORMAL);
        UpdateWindow(window.hwnd());
        // Posted after the first painting, so handled once it is done.
        if (qs::win32::exitWhenShown(argc, argv)) PostMessageW(window.hwnd(), qs::win32::MainWindow::kExitMessage, 0, 0);
        MSG msg;
        // GetMessageW gives 0 for WM_QUIT and -1 on an error, and either one ends the loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // A message taken here is never translated, so a key the window used produces no
            // WM_CHAR.
            if (window.preview(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    } catch (const std::exception& e) {
        MessageBoxW(nullptr, qs::win32::wide(e.what()).c_str(), L"Quillstar", MB_OK | MB_ICONERROR);
    }
    return 0;
}
