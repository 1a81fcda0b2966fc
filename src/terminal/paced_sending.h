// Sending with or without pauses, for Send File and the send line, and the
// "Send pacing" dialog that sets the pauses. Main thread only.
//
// Both delays 0 (the start): bytes go in one SendBlock, as ever. Otherwise a
// PacedSender worker sends them inside the busy state; a second paced send,
// or one while another operation is under way, is refused with the busy
// line. CANCEL stops a paced send before its next byte and does nothing
// else: no DTR pulse and no CR LF, which are for the loader, not for the
// firmware being talked to. RELOAD (and Ctrl+R) cannot start meanwhile: the
// button shows CANCEL.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/main_thread.h"
#include "platform/shell.h"
#include "terminal/paced_sender.h"
#include "terminal/pacing_dialog.h"
#include "window/main_controls.h"

namespace qs {

class BusyState;
class SerialLink;
class Terminal;

class PacedSending {
public:
    static constexpr long kMaxDelayMs = 60000;

    PacedSending(MainThread& main, Shell& shell, Terminal& terminal, SerialLink& link, BusyState& busy);
    // Waits for a send still running, serving its hand-overs.
    ~PacedSending();
    PacedSending(const PacedSending&) = delete;
    PacedSending& operator=(const PacedSending&) = delete;

    TPacingDialog dialog;

    const Pacing& pacing() const { return pacing_; }
    void setPacing(const Pacing& p) { pacing_ = p; }

    // Sends `bytes` as the pacing says; `what` names the operation in a
    // refusal, `progress` shows a file's progress. Returns false when
    // refused.
    bool send(std::string bytes, std::string_view what, bool progress);

    // Whether a paced send has started and not ended.
    bool running() const { return current_ && !current_->finished(); }
    // CANCEL: stops a running paced send and waits for its end, serving
    // hand-overs. Returns whether there was one.
    bool cancelAndWait();
    PacedSender* current() { return current_.get(); }

    // Options, "Send pacing...": the dialog with the delays in force.
    void Sendpacing1Click();
    // OK: both fields whole milliseconds from 0 to kMaxDelayMs, else a
    // warning box and the dialog stays open.
    void OKBtnClick();
    void CancelBtnClick() { dialog.form.hide(); }

    // A field's delay, or nothing when it is not a number in range.
    static std::optional<std::chrono::milliseconds> parseDelay(const std::string& text);

private:
    MainThread& main_;
    Shell& shell_;
    Terminal& terminal_;
    SerialLink& link_;
    BusyState& busy_;
    Pacing pacing_;
    std::unique_ptr<PacedSender> current_;
};

}  // namespace qs
