// The shell of a window nobody sees: message boxes are recorded instead of
// shown, and the file dialogs are answered with paths given beforehand. Used
// only on the port thread of one PortJob, as a Shell is used only on its
// window's main thread.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace qs {

class ResultShell final : public Shell {
public:
    struct Box {
        BoxKind kind;
        std::string text;
    };

    void messageBox(BoxKind kind, const std::string& text) override { boxes_.push_back({kind, text}); }
    // The oldest path given with answerFile, for either dialog; none left:
    // the dialog is cancelled.
    std::optional<std::string> chooseFile(const std::string& initialDir) override;
    std::optional<std::string> chooseSaveFile(const std::string& initialDir) override { return chooseFile(initialDir); }
    void showHelp(const std::string&) override {}
    void beep() override {}

    void answerFile(std::string path) { answers_.push_back(std::move(path)); }
    const std::vector<Box>& boxes() const { return boxes_; }

private:
    std::vector<Box> boxes_;
    std::deque<std::string> answers_;
};

}  // namespace qs
