// The Dump and Display buttons and the "Dump/Display to File" option: each
// button starts one DumpRunner and returns at once. The main window keeps the
// most recent worker here, so that CANCEL can stop it and wait for its end.
//
// Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "memory/crc.h"
#include "memory/dump_runner.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "protocol/command_channel.h"
#include "terminal/terminal.h"
#include "window/app_state.h"
#include "window/busy_state.h"
#include "window/main_controls.h"

namespace qs {

class DumpDisplay {
public:
    DumpDisplay(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal,
                CommandChannel& channel, LoaderCommands& commands, Crc& crc, BusyState& busy);
    // A worker still running is cancelled and waited for, serving its
    // hand-overs; then it is released.
    ~DumpDisplay();
    DumpDisplay(const DumpDisplay&) = delete;
    DumpDisplay& operator=(const DumpDisplay&) = delete;

    // Invalid range: the line "The range entered is not valid, cannot
    // perform Dump" (Display), focus, nothing started. Another operation
    // under way: refused (Terminal::refuseWhileUnderWay).
    // Otherwise DumpRunning is set and a worker starts with FileDirectory,
    // the prefix "D " (Flash) or "DX " (other types) and DumpToFile; the
    // finished worker before it is released; the terminal gets the focus.
    void DumpButtonClick() { startWorker(false, state_.memoryType.load(), state_.DumpToFile); }
    void DisplayButtonClick() { startWorker(true, state_.memoryType.load(), state_.DumpToFile); }
    // The command line's Dump or Display: as the button, on `memory`, to
    // the terminal whatever "Dump/Display to File" says. False when refused.
    bool startJob(bool formatted, MemoryType memory) { return startWorker(formatted, memory, false); }

    // How many workers have been started so far.
    unsigned long startedCount() const { return started_; }
    // After the busy state was left: the worker started as `number` (a
    // startedCount()) once it has ended, waiting for its last step; null
    // when that is no longer the current worker.
    const DumpRunner* endedWorker(unsigned long number);

    // Inverts the check mark of DumpDisplaytoFile1; DumpToFile follows it.
    void DumpDisplaytoFile1Click();

    // ---- For the cancel path ----
    // Whether the current worker has been started and not yet ended.
    bool running() const;
    // The most recently started worker (ended or not), or none.
    DumpRunner* current() { return current_.get(); }
    // CancelDump on the current worker, then waits for its end while
    // running the hand-overs it makes, then clears DumpRunning. Returns at
    // once without a worker. The worker's own end leaves the busy state.
    void cancelAndWait();

private:
    bool startWorker(bool formatted, MemoryType memory, bool toFile);
    void focusTerminal();

    MainControls& ui_;
    AppState& state_;
    MainThread& main_;
    Terminal& terminal_;
    DumpContext context_;
    std::unique_ptr<DumpRunner> current_;
    unsigned long started_ = 0;
};

}  // namespace qs
