#include "hexload/reload_on_change.h"

#include "hex/hex_file.h"
#include "hexload/reload.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/busy_state.h"

namespace qs {

ReloadOnChange::ReloadOnChange(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal,
                               SerialLink& serial, BusyState& busy, Reload& reload)
    : ui_(ui),
      state_(state),
      main_(main),
      shell_(shell),
      terminal_(terminal),
      serial_(serial),
      busy_(busy),
      reload_(reload),
      watch_(main) {}

ReloadOnChange::~ReloadOnChange() = default;

void ReloadOnChange::Reloadwhenthefilechanges1Click() {
    MenuItem& item = ui_.Reloadwhenthefilechanges1;
    item.setChecked(!item.checked());
    waiting_ = false;
    follow();
}

void ReloadOnChange::follow() {
    if (!ui_.Reloadwhenthefilechanges1.checked() || state_.LastHexFile.empty()) {
        watch_.cancel();
        return;
    }
    if (watch_.path() == state_.LastHexFile) return;
    watch_.watch(state_.LastHexFile, kQuiet, [this] { fileSettled(); });
}

void ReloadOnChange::operationEnded() {
    follow();
    runWaiting();
}

void ReloadOnChange::fileSettled() {
    ++changesSeen_;
    if (!ui_.Reloadwhenthefilechanges1.checked() || !serial_.portOpen()) return;
    if (busy_.operationUnderWay() || jobUnderWay()) {
        waiting_ = true;
        return;
    }
    reloadNow();
}

void ReloadOnChange::runWaiting() {
    // None, or another operation began: its end comes back here.
    if (!waiting_ || state_.Busy || jobUnderWay()) return;
    if (reload_.reloadInProgress()) {
        // CANCEL ended the operation: the reload that waited for it is
        // cancelled with it (RELOAD could not run inside CANCEL anyway).
        waiting_ = false;
        return;
    }
    // The operation has left the busy state; its worker is ending.
    main_.waitWhileServing([this] { return !busy_.operationUnderWay() || state_.Busy.load(); });
    if (state_.Busy) return;
    waiting_ = false;
    if (serial_.portOpen()) reloadNow();
}

bool ReloadOnChange::jobUnderWay() const { return jobRunning && jobRunning(); }

void ReloadOnChange::reloadNow() {
    const std::string path = state_.LastHexFile;
    const CheckedHexFile file = readCheckedHexFile(path, state_.FixChecksumsOnLoad.load());
    // Gone or still being written: the next change comes with its own call.
    if (file.status == CheckedHexFile::Status::NotOpened || file.status == CheckedHexFile::Status::Short) return;
    terminal_.AddTerminalLine("File " + path + " changed: reloading.");
    if (file.status == CheckedHexFile::Status::Invalid) {
        shell_.messageBox(BoxKind::Error, file.message);
        terminal_.AddTerminalLine("Failed to load invalid HEX file.");
        return;
    }
    reload_.ReloadShortcut();
}

}  // namespace qs
