/*
 * Keeps the register edits in step with the chip. Typing marks a register as modified; WRITE sends
 * the marked ones and then runs UPDATE, so a successful read replaces what was typed with what the
 * chip reports. updatingRegisters_ tells the two sources of edit changes apart.
 */
#include "loader/register_panel.h"

#include <algorithm>

#include "hex/hex_check.h"
#include "platform/shell.h"
#include "protocol/outcome_texts.h"
#include "terminal/terminal.h"

namespace qs {
RegisterPanel::RegisterPanel(MainControls& ui, Shell& shell, Terminal& terminal, LoaderCommands& commands)
    : ui_(ui), shell_(shell), terminal_(terminal), commands_(commands) {}

void RegisterPanel::RegisterChange(std::size_t index) {
    // UPDATE's own filling of the edits is not an operator change.
    if (updatingRegisters_) return;
    // Invalid text marks the register too; WRITE checks the value again before sending it.
    if (!registerModified_[index]) {
        registerModified_[index] = true;
        ui_.WriteRegistersButton.setEnabled(true);
    }
    const bool valid = IsHexText(ui_.registerEdits()[index]->text(), kRegisterDigits);
    ui_.registerLabels()[index]->setFontColour(valid ? colours::green : colours::red);
}

void RegisterPanel::focusTerminal() {
    if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
}

void RegisterPanel::reportUnparsable(const std::string& answer) {
    shell_.messageBox(BoxKind::Error, texts::kRegistersUnparsable);
    // Shown as text: up to its first zero byte, if any.
    terminal_.AddTerminalLine(std::string(answer.c_str()));
    // The count covers the whole answer, including what follows a zero byte: 40 bytes with a zero
    // at index 10 show 10 characters but count 40.
    terminal_.CountDisplayed(static_cast<int>(answer.size()));
    focusTerminal();
}

bool RegisterPanel::UpdateRegistersButtonClick() {
    // Set before the read and not just for the filling, so a change event during the wait for the
    // answer is ignored as well.
    updatingRegisters_ = true;
    const bool read = showRegisterReply(commands_.readRegisters());
    updatingRegisters_ = false;
    return read;
}

bool RegisterPanel::showRegisterReply(const RegisterReply& reply) {
    // The edits' change events are UPDATE's own, not the operator's.
    const bool wasUpdating = updatingRegisters_;
    // Each exit puts the earlier value back instead of clearing the flag: called from UPDATE it
    // stays set until UPDATE ends, called directly it returns to false.
    updatingRegisters_ = true;
    if (reply.status == RegisterReply::Status::NoResponse) {
        shell_.messageBox(BoxKind::Warning, texts::kRegistersTimedOut);
        updatingRegisters_ = wasUpdating;
        return false;
    }
    auto edits = ui_.registerEdits();
    // An entry without a value leaves its edit alone, so a reply with three values changes three
    // edits and the others keep their text.
    for (std::size_t i = 0; i < kRegisterCount; ++i)
        if (reply.values[i]) edits[i]->setText(*reply.values[i]);
    if (reply.status == RegisterReply::Status::Unparsable)
        reportUnparsable(reply.answer);
    else
        focusTerminal();
    updatingRegisters_ = wasUpdating;
    return reply.status == RegisterReply::Status::Read;
}

bool RegisterPanel::WriteRegistersButtonClick() {
    bool answered = true;
    auto labels = ui_.registerLabels();
    auto edits = ui_.registerEdits();
    for (std::size_t i = 0; i < kRegisterCount; ++i) {
        if (!registerModified_[i]) continue;
        // Cleared before the outcome is known, so a value that is invalid or gets no prompt is not
        // sent by the next WRITE unless it is edited again.
        registerModified_[i] = false;
        labels[i]->setFontColour(colours::black);
        // An invalid value is dropped silently; the UPDATE below shows the
        // chip's value in its place.
        const std::string& value = edits[i]->text();
        if (!IsHexText(value, kRegisterDigits)) continue;
        if (!commands_.writeRegister(kRegisterNames[i], value)) {
            terminal_.AddTerminalLine(texts::kCommandFailed);
            terminal_.AddTerminalLine(LoaderCommands::writeCommand(kRegisterNames[i], value));
            answered = false;
        }
    }
    // The UPDATE call stands first because && would skip it after a failed write.
    answered = UpdateRegistersButtonClick() && answered;
    ui_.WriteRegistersButton.setEnabled(false);
    return answered;
}

void RegisterPanel::WriteOrUpdateRegisters() {
    if (ui_.WriteRegistersButton.enabled()) {
        WriteRegistersButtonClick();
    } else if (ui_.UpdateRegistersButton.enabled()) {
        UpdateRegistersButtonClick();
    }
}

}  // namespace qs
