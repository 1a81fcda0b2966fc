// Starts a window program and times it to its shown window, then closes it
// as a person would (WM_CLOSE) and waits for it to end: the start-up figure
// of quillstar.exe and the installed program's test under Wine.
//
// Usage: window_start [--class NAME] PROGRAM [ARGS...]
// PROGRAM runs in the current folder. Prints "shown: <ms> ms" once a
// visible top-level window of PROGRAM's (of class NAME when given, so that a
// message box before it does not count) exists, then "exit: <code>". Exit
// status 0 when the window was shown and the program ended with 0 after
// WM_CLOSE, each within its time-out; 1 otherwise (the program is then
// ended); 2 for a wrong command line.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kShowTimeout = std::chrono::seconds(30);
constexpr DWORD kExitTimeoutMs = 30000;
// Wine 8 tells no other process of a window's showing (no EVENT_OBJECT_SHOW
// through SetWinEventHook) and reports a process idle before its first
// window exists (WaitForInputIdle): the windows are looked at this often.
constexpr DWORD kLookEveryMs = 2;

struct Wanted {
    DWORD process = 0;
    const wchar_t* windowClass = nullptr;  // any class when null
    HWND found = nullptr;
};

BOOL CALLBACK lookAt(HWND w, LPARAM param) {
    auto& wanted = *reinterpret_cast<Wanted*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process != wanted.process || !IsWindowVisible(w) || GetWindow(w, GW_OWNER) != nullptr) return TRUE;
    wchar_t name[256];
    if (wanted.windowClass && !(GetClassNameW(w, name, 256) > 0 && std::wstring(name) == wanted.windowClass))
        return TRUE;
    wanted.found = w;
    return FALSE;
}

// Waits for the window; null when the program ended first or the time-out passed.
HWND waitForWindow(Wanted wanted, HANDLE process) {
    const auto end = Clock::now() + kShowTimeout;
    for (;;) {
        EnumWindows(lookAt, reinterpret_cast<LPARAM>(&wanted));
        if (wanted.found) return wanted.found;
        if (Clock::now() > end || WaitForSingleObject(process, kLookEveryMs) == WAIT_OBJECT_0) return nullptr;
    }
}

std::wstring quoted(const wchar_t* arg) {
    std::wstring q = L"\"";
    for (const wchar_t* c = arg; *c; ++c) {
        if (*c == L'"') q += L'\\';
        q += *c;
    }
    return q + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Wanted wanted;
    int first = 1;
    if (argc > 2 && std::wstring(argv[1]) == L"--class") {
        wanted.windowClass = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fputs("usage: window_start [--class NAME] PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    std::wstring commandLine;
    for (int i = first; i < argc; ++i) commandLine += (i > first ? L" " : L"") + quoted(argv[i]);

    const auto started = Clock::now();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[first], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "window_start: cannot start the program (error %lu)\n", GetLastError());
        return 1;
    }
    wanted.process = pi.dwProcessId;

    int status = 1;
    if (HWND window = waitForWindow(wanted, pi.hProcess); window == nullptr) {
        std::fputs("window_start: no window shown\n", stderr);
    } else {
        std::printf("shown: %.1f ms\n", std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        std::fflush(stdout);
        PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) {
            std::fputs("window_start: the program did not end after WM_CLOSE\n", stderr);
        } else {
            DWORD code = 1;
            GetExitCodeProcess(pi.hProcess, &code);
            std::printf("exit: %lu\n", code);
            status = code == 0 ? 0 : 1;
        }
    }
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return status;
}
