// One run of quillstar.exe that the flows share: its process, its main
// window and the files they use.
#pragma once

#include <windows.h>

#include <string>

namespace driver {

struct Files {
    std::string exe;           // quillstar.exe
    std::string folder;        // its start folder: the preferences file goes there
    std::string image;         // the hex file loaded and verified
    std::string changedImage;  // the same with one byte changed
    std::string dump;          // where Dump to file writes (must not exist yet)
    std::string screenshot;    // a BMP of the window on the simulated chip
    std::string layout;        // the places of the controls at 96 dpi, for the run at another dpi
    std::string simLog;        // what tx9q52-sim --log writes: what the chip received
};

struct Session {
    Files files;
    PROCESS_INFORMATION process{};
    HWND main = nullptr;
    DWORD pid() const { return process.dwProcessId; }
    // The window's controls by name.
    HWND operator[](const std::string& name) const;
};

// Starts quillstar.exe in the start folder; the main window is found later.
void start(Session& s);
void findMain(Session& s);
void waitForExit(Session& s, const std::string& what);
// Ends a run that failed, so that no window outlives the driver.
void end(Session& s);

}  // namespace driver
