// The two faces of ReloadButton. As CANCEL (busy) it stops the running
// worker and pulses DTR to put the chip back into its loader; as RELOAD it
// resets the chip into its loader, erases the flash and loads the last hex
// file again. Ctrl+R reaches RELOAD, never CANCEL. Main thread only.
#pragma once

#include <functional>

#include "platform/main_thread.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class BusyState;
class CommandChannel;
class HexLoad;
class LoaderEntry;
class SerialLink;
class Terminal;

class Reload {
public:
    Reload(MainControls& ui, AppState& state, MainThread& main, Terminal& terminal, SerialLink& serial,
           CommandChannel& channel, LoaderEntry& entry, BusyState& busy, HexLoad& hexLoad);

    // The cancel path's way to stop a dump or display: CancelDump on the
    // current worker, then wait for its end while serving hand-overs. Set
    // by the window; without it nothing is waited for.
    std::function<void()> cancelDumpAndWait;
    // Stops a paced send and waits for its end; returns whether one ran.
    // Set by the window; CANCEL then does nothing else (no DTR pulse, no CR
    // LF): the send talks to the firmware, not to the loader.
    std::function<bool()> cancelPacedSendAndWait;

    // Called first on the reload path (the port back at the loader's rate).
    std::function<void()> beforeReload;

    // A click while another is being handled (a hand-over served during a
    // wait of the first) is ignored, and so is one while Busy is off but a
    // dump or file loader worker has been started (it has not entered the
    // busy state yet). Busy: the cancel path, else the reload path.
    //   cancel: received bytes dropped, ReloadButton disabled; the dump
    //     (DumpRunning) or file loader is cancelled and waited for; DTR low
    //     200 ms, high 200 ms; CR LF; focus to the terminal; ReloadButton
    //     enabled as LastHexFile allows; received bytes taken again.
    //   reload: busy state; DTR pulse; "Getting the loader..." and up to two
    //     CR LF, late prompts taken ("Failed to get the loader."); "Clearing the flash..." and
    //     "K" with the 10 s idle time-out ("Failed to clear the flash.");
    //     "Reloading the file..."; the busy state ends, Busy stays on and a
    //     FileLoader takes LastHexFile with the load command.
    void ReloadButtonClick();

    // Ctrl+R: a RELOAD click when ReloadButton is enabled and Busy is off.
    void ReloadShortcut();

    bool reloadInProgress();

private:
    void cancelPath();
    void reloadPath();
    void focusTerminal();

    MainControls& ui_;
    AppState& state_;
    MainThread& main_;
    Terminal& terminal_;
    SerialLink& serial_;
    CommandChannel& channel_;
    LoaderEntry& entry_;
    BusyState& busy_;
    HexLoad& hexLoad_;
};

}  // namespace qs
