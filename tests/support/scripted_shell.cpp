/*
 * Stands in for the user: calls are recorded and return at once, file dialogs taking answers the
 * test queued beforehand. One mutex guards records and queue alike, so the window's calls and the
 * test's reads may come from different threads.
 */
#include "support/scripted_shell.h"

namespace qs::test {

void ScriptedShell::messageBox(BoxKind kind, const std::string& text) {
    std::lock_guard lock(mutex_);
    boxes_.push_back({kind, text});
}

std::optional<std::string> ScriptedShell::chooseFile(const std::string& initialDir) {
    return answerDialog(Dialog::Open, initialDir);
}

std::optional<std::string> ScriptedShell::chooseSaveFile(const std::string& initialDir) {
    return answerDialog(Dialog::Save, initialDir);
}

std::optional<std::string> ScriptedShell::answerDialog(Dialog kind, const std::string& initialDir) {
    std::lock_guard lock(mutex_);
    // Both lists grow under one lock, cancelled dialogs included, so entry i of one matches entry
    // i of the other.
    dialogDirs_.push_back(initialDir);
    dialogKinds_.push_back(kind);
    if (fileAnswers_.empty()) return std::nullopt;
    // First queued, first used, whichever kind asks: after a.hex and b.hex, an open dialog gets
    // a.hex and a following save dialog b.hex.
    auto answer = fileAnswers_.front();
    fileAnswers_.pop_front();
    return answer;
}

void ScriptedShell::showHelp(const std::string& helpFile) {
    std::lock_guard lock(mutex_);
    helpShown_.push_back(helpFile);
}

void ScriptedShell::beep() {
    std::lock_guard lock(mutex_);
    ++beeps_;
}

void ScriptedShell::answerFile(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    fileAnswers_.push_back(std::move(path));
}

// A copy made under the lock, so later calls don't change what the caller holds.
std::vector<ScriptedShell::Box> ScriptedShell::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<std::string> ScriptedShell::dialogDirs() const {
    std::lock_guard lock(mutex_);
    return dialogDirs_;
}

std::vector<ScriptedShell::Dialog> ScriptedShell::dialogKinds() const {
    std::lock_guard lock(mutex_);
    return dialogKinds_;
}

std::vector<std::string> ScriptedShell::helpShown() const {
    std::lock_guard lock(mutex_);
    return helpShown_;
}

int ScriptedShell::beeps() const {
    std::lock_guard lock(mutex_);
    return beeps_;
}

// Leaves fileAnswers_ alone: an answer queued before this still goes to the next dialog.
void ScriptedShell::clear() {
    std::lock_guard lock(mutex_);
    boxes_.clear();
    dialogDirs_.clear();
    dialogKinds_.clear();
    helpShown_.clear();
    beeps_ = 0;
}

}  // namespace qs::test
