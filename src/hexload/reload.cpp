#include "hexload/reload.h"

#include <mutex>
#include <string>

#include "hexload/hex_load.h"
#include "protocol/command_channel.h"
#include "protocol/loader_entry.h"
#include "protocol/loader_words.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/busy_state.h"

namespace qs {
namespace {

// Clears ReloadInProgress, under TerminalLock, on every way out.
class ReloadGuard {
public:
    explicit ReloadGuard(AppState& state) : state_(state) {}
    ~ReloadGuard() {
        std::lock_guard lock(state_.TerminalLock);
        state_.ReloadInProgress = false;
    }
    ReloadGuard(const ReloadGuard&) = delete;
    ReloadGuard& operator=(const ReloadGuard&) = delete;

private:
    AppState& state_;
};

}  // namespace

Reload::Reload(MainControls& ui, AppState& state, MainThread& main, Terminal& terminal, SerialLink& serial,
               CommandChannel& channel, LoaderEntry& entry, BusyState& busy, HexLoad& hexLoad)
    : ui_(ui),
      state_(state),
      main_(main),
      terminal_(terminal),
      serial_(serial),
      channel_(channel),
      entry_(entry),
      busy_(busy),
      hexLoad_(hexLoad) {}

bool Reload::reloadInProgress() {
    std::lock_guard lock(state_.TerminalLock);
    return state_.ReloadInProgress;
}

void Reload::ReloadButtonClick() {
    {
        std::lock_guard lock(state_.TerminalLock);
        if (state_.ReloadInProgress) return;
        state_.ReloadInProgress = true;
    }
    ReloadGuard guard(state_);
    if (state_.Busy) {
        cancelPath();
    } else if (!busy_.operationUnderWay()) {
        reloadPath();
    }
    // Otherwise a worker has been started and has not yet entered the busy
    // state (a click queued behind Dump or Load): the reload would talk to
    // the loader alongside it, so the click is ignored.
}

void Reload::ReloadShortcut() {
    if (ui_.ReloadButton.enabled() && !state_.Busy) ReloadButtonClick();
}

void Reload::focusTerminal() {
    if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
}

void Reload::cancelPath() {
    if (cancelPacedSendAndWait && cancelPacedSendAndWait()) {
        focusTerminal();
        return;
    }
    terminal_.router().setDiscardReceived(true);
    ui_.ReloadButton.setEnabled(false);
    if (state_.DumpRunning) {
        if (cancelDumpAndWait) cancelDumpAndWait();
        state_.DumpRunning = false;
    } else if (FileLoader* loader = hexLoad_.currentFileLoader()) {
        loader->Cancel();
        // The worker leaves the busy state through the main thread.
        loader->waitServing(main_);
    }
    entry_.wakeAfterCancel();
    focusTerminal();
    ui_.ReloadButton.setEnabled(!state_.LastHexFile.empty());
    terminal_.router().setDiscardReceived(false);
    focusTerminal();
}

void Reload::reloadPath() {
    if (beforeReload) beforeReload();
    busy_.EnterBusyMode();
    entry_.resetIntoLoader(DtrDrop::Always);
    terminal_.AddTerminalLine("\r\nGetting the loader...");
    if (!entry_.takePrompt()) {
        terminal_.AddTerminalLine("Failed to get the loader.");
        busy_.LeaveBusyMode();
        return;
    }
    terminal_.AddTerminalLine("Clearing the flash...");
    // Erased whatever MemoryType says.
    if (!channel_.SendCommandAndWait(loader::kEraseCommand, loader::kEraseTimeout)) {
        terminal_.AddTerminalLine("Failed to clear the flash.");
        busy_.LeaveBusyMode();
        return;
    }
    terminal_.AddTerminalLine("Reloading the file...");
    // What the loader said to K stays in the ResponseBuffer; the worker
    // empties it.
    std::string command(loadCommand(state_.memoryType.load(), state_.LoadBlind.load()));
    std::string path = state_.LastHexFile;
    busy_.LeaveBusyMode();
    // Until the worker enters the busy state itself, a click cancels it.
    state_.Busy = true;
    hexLoad_.startReload(std::move(path), std::move(command));
}

}  // namespace qs
