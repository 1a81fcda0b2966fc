// The command line handing its job to the Win32 window: quillstar.exe starts
// with a preferences file that chooses COM5, OPEN is clicked through a
// window message, and once the window's pipe is there quillstar-cli.exe
// `--port COM5 load FILE` must end 0 with the load in the window's terminal,
// and with --no-window 3 (the port in use). After CLOSE a second window
// opening COM5 takes the jobs; closing the windows leaves no pipe behind.
//
// Usage: handoff_driver QUILLSTAR_EXE CLI_EXE WORK_FOLDER HEX_FILE
// COM5 must lead to a simulated chip; the work folder becomes the window's
// start folder.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/preferences.h"
#include "platform/local_socket.h"
#include "serial/port_selection.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 30s;
constexpr DWORD kProgramLimitMs = 60000;

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
}

// The window works on its own time and tells of none of these steps.
bool waitFor(const std::function<bool()>& probe) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!probe())
        if (std::chrono::steady_clock::now() > end) return false;
        else std::this_thread::sleep_for(20ms);
    return true;
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

PROCESS_INFORMATION start(const std::string& commandLine, const std::string& folder) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring command = wide(commandLine);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, wide(folder).c_str(), &si,
                        &process)) {
        std::fprintf(stderr, "FAILED: cannot start %s\n", commandLine.c_str());
        std::exit(1);
    }
    return process;
}

// The exit status, once the process has ended; -1 when it did not.
long ended(const PROCESS_INFORMATION& process) {
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, kProgramLimitMs) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &code))
        return -1;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<long>(code);
}

HWND mainWindow(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            wchar_t cls[32] = {};
            GetWindowThreadProcessId(w, &owner);
            GetClassNameW(w, cls, 32);
            if (owner == s->pid && IsWindowVisible(w) && std::wstring(cls) == L"QuillstarForm1") s->found = w;
            return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The control of a model, by the name it carries.
HWND control(HWND top, const std::string& name) {
    struct Search {
        UINT_PTR atom;
        HWND found;
    } search{GlobalFindAtomW(wide(name).c_str()), nullptr};
    EnumChildWindows(
        top,
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (reinterpret_cast<UINT_PTR>(GetPropW(w, L"QuillstarName")) == s->atom) s->found = w;
            return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.atom != 0 ? search.found : nullptr;
}

std::string text(HWND w) {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring buffer(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(w, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), SMTO_ABORTIFHUNG, 5000,
                        &got);
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
}

bool pipeThere(const std::string& endpoint) {
    return WaitNamedPipeW(wide(endpoint).c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
}

struct Window {
    PROCESS_INFORMATION process{};
    HWND main = nullptr;
};

// A window started in `folder` with OPEN clicked, once it listens.
Window openCom5(const std::string& exe, const std::string& folder, const std::string& endpoint) {
    Window w;
    w.process = start("\"" + exe + "\"", folder);
    check(waitFor([&] { return (w.main = mainWindow(w.process.dwProcessId)) != nullptr; }), "a window is shown");
    const HWND open = w.main ? control(w.main, "OpenPortButton") : nullptr;
    check(open && waitFor([&] { return IsWindowEnabled(open) != FALSE; }), "its OPEN is there");
    if (failures != 0) std::exit(1);
    PostMessageW(open, BM_CLICK, 0, 0);
    check(waitFor([&] { return pipeThere(endpoint); }), "the window holding COM5 listens at " + endpoint);
    return w;
}

bool terminalShows(const Window& w, const std::string& part) {
    const HWND terminal = control(w.main, "Memo1");
    return terminal && text(terminal).find(part) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: handoff_driver QUILLSTAR_EXE CLI_EXE WORK_FOLDER HEX_FILE\n", stderr);
        return 1;
    }
    const std::string exe = argv[1], cli = argv[2], folder = argv[3], hexFile = argv[4];

    qs::PreferencesRecord preferences;
    preferences.fields.fill(-1);
    preferences.fields[qs::PreferencesRecord::BaudIndex] = qs::PortSelection::kDefaultBaudIndex;
    preferences.fields[qs::PreferencesRecord::PortIndex] = 0;
    preferences.hasTexts = true;
    preferences.portNames = {"COM5"};
    std::ofstream(folder + "\\" + qs::kPreferencesFileName, std::ios::binary) << qs::encodePreferences(preferences);

    const std::string endpoint = qs::localEndpointForPort("COM5");
    Window first = openCom5(exe, folder, endpoint);
    const std::string run = "\"" + cli + "\" --port ";
    check(ended(start(run + "COM5 load \"" + hexFile + "\"", folder)) == 0, "quillstar-cli load through the window: 0");
    check(terminalShows(first, "Done loading file."), "the window's terminal shows the load");
    // Another spelling of the same port finds the same window.
    check(ended(start(run + "\\\\.\\COM5 crc 0 7FF", folder)) == 0, "quillstar-cli --port \\\\.\\COM5 crc: 0");
    check(ended(start(run + "COM5 --no-window load \"" + hexFile + "\"", folder)) == 3,
          "quillstar-cli --no-window load: 3, the port in use");

    // CLOSE lets the name go: a second window opening COM5 takes the jobs.
    PostMessageW(control(first.main, "ClosePortButton"), BM_CLICK, 0, 0);
    check(waitFor([&] { return !pipeThere(endpoint); }), "CLOSE ends the first window's pipe");
    Window second = openCom5(exe, folder, endpoint);
    check(ended(start(run + "COM5 crc 0 7FF", folder)) == 0, "quillstar-cli crc through the second window: 0");
    check(terminalShows(second, "CRC-16"), "the second window's terminal shows the CRC");

    for (Window* w : {&first, &second}) {
        PostMessageW(w->main, WM_CLOSE, 0, 0);
        check(ended(w->process) != -1, "closing ends a window");
    }
    check(!pipeThere(endpoint), "no pipe is left");
    std::printf("%s\n", failures == 0 ? "the hand-off passed" : "the hand-off failed");
    return failures == 0 ? 0 : 1;
}
