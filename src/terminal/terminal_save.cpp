#include "terminal/terminal_save.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "terminal/operator_input.h"

namespace qs {

void saveTerminal(MainControls& ui, AppState& state, Shell& shell) {
    const auto path = shell.chooseFile(state.LogDirectory);
    if (!path) return;
    state.LogDirectory = OperatorInput::folderPart(*path);
    std::string text;
    {
        std::lock_guard lock(state.TerminalLock);
        text = ui.Memo1.text();
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path->c_str(), "wb"), &std::fclose);
    const bool written =
        file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() && std::fflush(file.get()) == 0;
    if (!written) shell.messageBox(BoxKind::Warning, kSaveFailed);
}

}  // namespace qs
