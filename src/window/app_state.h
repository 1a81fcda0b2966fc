// State the main window owns besides its controls and that several
// subsystems read or write. Flags that worker threads touch are atomic; the
// rest belongs to the main thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "protocol/memory_type.h"

namespace qs {

struct AppState {
    // Folders offered by the file dialog, and the last hex file loaded; all
    // kept in the preferences file. Main thread only.
    std::string FileDirectory = ".";
    std::string LogDirectory = ".";
    std::string LastHexFile;
    // Where the preferences file is written, whatever the working directory
    // becomes later.
    std::string StartDirectory;

    std::atomic<MemoryType> memoryType{MemoryType::Flash};
    std::atomic<bool> RangeValid{true};
    bool DumpToFile = false;
    std::atomic<bool> FixChecksumsOnLoad{false};
    std::atomic<bool> LoadBlind{false};

    // Busy state: on while a long operation runs.
    std::atomic<bool> Busy{false};
    std::atomic<bool> DumpRunning{false};

    // The DTR level last driven.
    std::atomic<bool> DtrIsSet{true};

    // Serialises every change of the terminal text and its character count,
    // and the re-entry guard of the reload button. Re-entrant: the display
    // step holds it while it counts what it showed.
    std::recursive_mutex TerminalLock;
    bool ReloadInProgress = false;  // guarded by TerminalLock
};

}  // namespace qs
