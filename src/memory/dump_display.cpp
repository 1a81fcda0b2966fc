#include "memory/dump_display.h"

#include <string>

#include "protocol/outcome_texts.h"

namespace qs {

DumpDisplay::DumpDisplay(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal,
                         CommandChannel& channel, LoaderCommands& commands, Crc& crc, BusyState& busy)
    : ui_(ui),
      state_(state),
      main_(main),
      terminal_(terminal),
      context_(DumpContext{ui, main, shell, terminal, channel, commands, crc, busy}) {}

DumpDisplay::~DumpDisplay() {
    if (running()) cancelAndWait();
    current_.reset();
}

bool DumpDisplay::running() const { return current_ && !current_->finished(); }

void DumpDisplay::cancelAndWait() {
    if (!current_) return;
    current_->CancelDump();
    current_->waitServing(main_);
    state_.DumpRunning = false;
}

void DumpDisplay::DumpDisplaytoFile1Click() {
    ui_.DumpDisplaytoFile1.setChecked(!ui_.DumpDisplaytoFile1.checked());
    state_.DumpToFile = ui_.DumpDisplaytoFile1.checked();
}

void DumpDisplay::focusTerminal() {
    if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
}

void DumpDisplay::startWorker(bool formatted, std::string_view operation) {
    if (!state_.RangeValid) {
        terminal_.AddTerminalLine(texts::kRangeInvalid + std::string(operation));
        focusTerminal();
        return;
    }
    if (terminal_.refuseWhileUnderWay(context_.busy, operation)) return;

    state_.DumpRunning = true;
    // The worker before has ended (else the request was refused above), so
    // releasing it joins a thread that is already done.
    current_.reset();
    current_ = std::make_unique<DumpRunner>(
        context_, DumpRequest{state_.FileDirectory, formatted, state_.memoryType.load(), state_.DumpToFile});
    current_->start();
    focusTerminal();
}

}  // namespace qs
