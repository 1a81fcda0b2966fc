#include "loader/register_panel.h"

#include <algorithm>

#include "hexload/hex_check.h"
#include "platform/shell.h"
#include "protocol/command_channel.h"
#include "protocol/loader_words.h"
#include "terminal/terminal.h"

namespace qs {
namespace {

constexpr std::string_view kReadRegisters = "R\r\n";
constexpr std::string_view kAnswerStart = "LB:";
constexpr std::size_t kValueLength = 2;  // characters taken after each colon

constexpr const char* kReadTimedOut = "Failed to read the registers\r\nRead timed out\r\nTry hitting the LOADER button";
constexpr const char* kCannotParse = "Could not parse the register data.\r\nDumping data to terminal";
constexpr const char* kCommandFailed = "Failed to return from this command: ";

}  // namespace

RegisterPanel::RegisterPanel(MainControls& ui, Shell& shell, Terminal& terminal, CommandChannel& channel)
    : ui_(ui), shell_(shell), terminal_(terminal), channel_(channel) {}

void RegisterPanel::RegisterChange(std::size_t index) {
    // UPDATE's own filling of the edits is not an operator change.
    if (updatingRegisters_) return;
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

void RegisterPanel::reportUnparsable(const std::string& answer, int n) {
    shell_.messageBox(BoxKind::Error, kCannotParse);
    // Shown as text: up to its first zero byte, if any.
    terminal_.AddTerminalLine(std::string(answer.c_str()));
    terminal_.CountDisplayed(n);
    focusTerminal();
    updatingRegisters_ = false;
}

bool RegisterPanel::UpdateRegistersButtonClick() {
    updatingRegisters_ = true;
    if (!channel_.SendCommandAndWait(kReadRegisters, loader::kCommandTimeout)) {
        shell_.messageBox(BoxKind::Warning, kReadTimedOut);
        updatingRegisters_ = false;
        return false;
    }
    const std::string answer = channel_.takeAnswer();
    const int n = static_cast<int>(answer.size());
    const std::size_t end = answer.size();
    const std::string_view a(answer);

    std::size_t p = a.find(kAnswerStart);
    if (p == std::string_view::npos) {
        // A lone prompt (or nothing) is no answer to complain about.
        if (n >= 2) {
            reportUnparsable(answer, n);
        } else {
            focusTerminal();
            updatingRegisters_ = false;
        }
        return false;
    }

    auto edits = ui_.registerEdits();
    std::size_t read = 0;
    for (std::size_t i = 0; i < kRegisterCount && p + kValueLength < end; ++i) {
        p = a.find(':', p);
        if (p == std::string_view::npos) {
            reportUnparsable(answer, n);
            return false;
        }
        ++p;
        std::string_view value = a.substr(p, kValueLength);
        value = value.substr(0, value.find('\0'));
        edits[i]->setText(std::string(value));
        ++read;
    }
    focusTerminal();
    updatingRegisters_ = false;
    return read == kRegisterCount;
}

std::string RegisterPanel::writeCommand(std::string_view name, std::string_view value) {
    std::string command = "W ";
    command += name;
    command += ' ';
    if (value.empty()) {
        command += '0';
    } else {
        for (char c : value) command += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    command += "\r\n";
    return command;
}

bool RegisterPanel::WriteRegistersButtonClick() {
    bool answered = true;
    auto labels = ui_.registerLabels();
    auto edits = ui_.registerEdits();
    for (std::size_t i = 0; i < kRegisterCount; ++i) {
        if (!registerModified_[i]) continue;
        registerModified_[i] = false;
        labels[i]->setFontColour(colours::black);
        // An invalid value is dropped silently; the UPDATE below shows the
        // chip's value in its place.
        const std::string& value = edits[i]->text();
        if (!IsHexText(value, kRegisterDigits)) continue;
        const std::string command = writeCommand(kRegisterNames[i], value);
        if (!channel_.SendCommandAndWait(command, loader::kCommandTimeout)) {
            terminal_.AddTerminalLine(kCommandFailed);
            terminal_.AddTerminalLine(command);
            answered = false;
        }
    }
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
