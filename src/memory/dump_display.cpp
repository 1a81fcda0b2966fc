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

const DumpRunner* DumpDisplay::endedWorker(unsigned long number) {
    if (number != started_ || !current_) return nullptr;
    if (!current_->finished()) {
        // The end of an operation before it, or its own busy state not yet left.
        if (state_.Busy || state_.DumpRunning) return nullptr;
        // It has left the busy state and is ending.
        main_.waitWhileServing([this] { return current_->finished(); });
    }
    return current_.get();
}

bool DumpDisplay::startWorker(bool formatted, MemoryType memory, bool toFile) {
    const std::string_view operation = formatted ? "Display" : "Dump";
    if (!state_.RangeValid) {
        terminal_.AddTerminalLine(texts::kRangeInvalid + std::string(operation));
        focusTerminal();
        return false;
    }
    if (terminal_.refuseWhileUnderWay(context_.busy, operation)) return false;

    state_.DumpRunning = true;
    // The worker before has ended (else the request was refused above), so
    // releasing it joins a thread that is already done.
    current_.reset();
    ++started_;
    current_ = std::make_unique<DumpRunner>(context_, DumpRequest{state_.FileDirectory, formatted, memory, toFile});
    current_->start();
    focusTerminal();
    return true;
}

}  // namespace qs
