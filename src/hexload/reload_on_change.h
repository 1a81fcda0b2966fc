// Options, "Reload when the file changes": once the last hex file has been
// written anew and then stayed unchanged for kQuiet, RELOAD runs as Ctrl+R
// runs it, after one terminal line naming the file. Only while the port is
// open; while another operation is under way the reload waits for its end
// and runs once. A file that fails the HEX check gets its usual box and
// line, and nothing is sent: RELOAD would erase the flash first. Main
// thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/file_watch.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class BusyState;
class Reload;
class SerialLink;
class Terminal;

class ReloadOnChange {
public:
    static constexpr std::chrono::milliseconds kQuiet{300};

    ReloadOnChange(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal,
                   SerialLink& serial, BusyState& busy, Reload& reload);
    ~ReloadOnChange();
    ReloadOnChange(const ReloadOnChange&) = delete;
    ReloadOnChange& operator=(const ReloadOnChange&) = delete;

    // Whether a command line's job runs in the window: between its steps it
    // is not in the busy state, yet a reload must wait for its end, which
    // calls operationEnded.
    std::function<bool()> jobRunning;

    // Flips the option; on, LastHexFile is watched.
    void Reloadwhenthefilechanges1Click();
    // An operation has left the busy state (called after its own last
    // steps): LastHexFile may be another file now, and a reload that
    // waited runs.
    void operationEnded();

    // Whether a change waits for an operation's end.
    bool waiting() const { return waiting_; }
    // How many settled changes of the file have been seen.
    unsigned long changesSeen() const { return changesSeen_; }

private:
    void follow();
    void fileSettled();
    void runWaiting();
    bool jobUnderWay() const;
    void reloadNow();

    MainControls& ui_;
    AppState& state_;
    MainThread& main_;
    Shell& shell_;
    Terminal& terminal_;
    SerialLink& serial_;
    BusyState& busy_;
    Reload& reload_;
    FileWatch watch_;
    bool waiting_ = false;  // a change came while an operation was under way
    unsigned long changesSeen_ = 0;
};

}  // namespace qs
