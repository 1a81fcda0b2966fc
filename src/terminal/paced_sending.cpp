/*
 * Chooses between one immediate block and a PacedSender worker, and keeps the delays that decide
 * it. OK in the dialog replaces the delays and send reads them. current_ holds the latest worker,
 * even after its end, until the next paced send or the destructor removes it.
 */
#include "terminal/paced_sending.h"

#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/busy_state.h"

namespace qs {
namespace {

constexpr const char* kBadDelay = "The delays are whole milliseconds from 0 to 60000.";

}  // namespace

PacedSending::PacedSending(MainThread& main, Shell& shell, Terminal& terminal, SerialLink& link, BusyState& busy)
    : main_(main), shell_(shell), terminal_(terminal), link_(link), busy_(busy) {
    dialog.OKBtn.onClick = [this] { OKBtnClick(); };
    dialog.CancelBtn.onClick = [this] { CancelBtnClick(); };
}

PacedSending::~PacedSending() { current_.reset(); }

bool PacedSending::send(std::string bytes, std::string_view what, bool progress) {
    if (bytes.empty()) return true;
    if (pacing_.off()) {
        link_.SendBlock(bytes);
        return true;
    }
    if (running()) {
        terminal_.AddTerminalLine(std::string(BusyState::kBusyRefusal) + std::string(what));
        return false;
    }
    if (terminal_.refuseWhileUnderWay(busy_, what)) return false;
    current_.reset();  // the previous one has ended
    PacedSender::Links links{main_, terminal_, busy_, terminal_.clock(),
                             [this](std::uint8_t b) { return link_.SendByte(b); }};
    // The worker starts inside this constructor and calls back through this object, which must
    // therefore outlive it; the destructor sees to that.
    current_ = std::make_unique<PacedSender>(std::move(links), std::move(bytes), pacing_, progress);
    return true;
}

bool PacedSending::cancelAndWait() {
    if (!running()) return false;
    current_->Cancel();
    // Serving is needed on the main thread, because the worker's last step, LeaveBusyMode, is
    // handed over to it.
    current_->waitServing(main_);
    return true;
}

void PacedSending::Sendpacing1Click() {
    dialog.CharDelayEdit.setText(std::to_string(pacing_.charDelay.count()));
    dialog.LineDelayEdit.setText(std::to_string(pacing_.lineDelay.count()));
    dialog.form.show();
}

std::optional<std::chrono::milliseconds> PacedSending::parseDelay(const std::string& text) {
    // At most five digits keep value at or below 99999, so the sum below fits a long.
    if (text.empty() || text.size() > TPacingDialog::kDelayDigits) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxDelayMs) return std::nullopt;
    return std::chrono::milliseconds(value);
}

void PacedSending::OKBtnClick() {
    const auto charDelay = parseDelay(dialog.CharDelayEdit.text());
    const auto lineDelay = parseDelay(dialog.LineDelayEdit.text());
    if (!charDelay || !lineDelay) {
        shell_.messageBox(BoxKind::Warning, kBadDelay);
        return;
    }
    // Both fields have parsed by now, so one bad entry leaves both old delays in force. A send
    // under way keeps its own copy; the new values count from the next send.
    pacing_ = Pacing{*charDelay, *lineDelay};
    dialog.form.hide();
}

}  // namespace qs
