/*
 * Runs one process through a Session: start fills in the process handles and clears main, findMain
 * polls until the window is up, and waitForExit or end closes the handles.
 */
#include "session.h"

#include "probe.h"

namespace driver {

HWND Session::operator[](const std::string& name) const { return control(main, name); }

void start(Session& s) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // The quotes keep a path with spaces as one argument.
    std::string command = "\"" + s.files.exe + "\"";
    if (!CreateProcessA(s.files.exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        s.files.folder.c_str(), &si, &s.process))
        fail("cannot start " + s.files.exe);
    s.main = nullptr;
}

void findMain(Session& s) {
    s.main = waitForWindow([&] { return topWindow(s.pid(), "QuillstarForm1", "Quillstar (0.01 Beta)"); },
                           "the main window");
}

void waitForExit(Session& s, const std::string& what) {
    check(WaitForSingleObject(s.process.hProcess, 30000) == WAIT_OBJECT_0, what);
    CloseHandle(s.process.hProcess);
    CloseHandle(s.process.hThread);
    // Cleared handles make a later end return at once, so nothing is closed twice.
    s.process = {};
}

void end(Session& s) {
    if (!s.process.hProcess) return;
    TerminateProcess(s.process.hProcess, 1);
    WaitForSingleObject(s.process.hProcess, 5000);
    CloseHandle(s.process.hProcess);
    CloseHandle(s.process.hThread);
    s.process = {};
}

}  // namespace driver
