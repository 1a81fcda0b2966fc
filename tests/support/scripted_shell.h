// A Shell for tests: records every message box and file dialog (its kind and
// starting folder) and answers both kinds of file dialog from one list (an
// empty list answers "cancelled").
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace qs::test {

class ScriptedShell : public Shell {
public:
    struct Box {
        BoxKind kind;
        std::string text;
    };
    enum class Dialog { Open, Save };

    void messageBox(BoxKind kind, const std::string& text) override;
    std::optional<std::string> chooseFile(const std::string& initialDir) override;
    std::optional<std::string> chooseSaveFile(const std::string& initialDir) override;
    void showHelp(const std::string& helpFile) override;
    void beep() override;

    // Queue the answer of the next file dialog; std::nullopt cancels.
    void answerFile(std::optional<std::string> path);

    std::vector<Box> boxes() const;
    std::vector<std::string> dialogDirs() const;  // initialDir of every dialog shown
    std::vector<Dialog> dialogKinds() const;      // the kind of every dialog shown
    std::vector<std::string> helpShown() const;
    int beeps() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Box> boxes_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::optional<std::string> answerDialog(Dialog kind, const std::string& initialDir);

    std::vector<std::string> dialogDirs_;
    std::vector<Dialog> dialogKinds_;
    std::vector<std::string> helpShown_;
    int beeps_ = 0;
};

}  // namespace qs::test
