#include "terminal/terminal_save.h"

#include <cstdio>
#include <mutex>

#include "terminal/operator_input.h"

namespace qs {

void saveTerminal(MainControls& ui, AppState& state, Shell& shell) {
    const auto path = shell.chooseSaveFile(state.LogDirectory);
    if (!path) return;
    state.LogDirectory = OperatorInput::folderPart(*path);
    std::string text;
    {
        std::lock_guard lock(state.TerminalLock);
        text = ui.Memo1.text();
    }
    std::FILE* file = std::fopen(path->c_str(), "wb");
    bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Some file systems (a network share, a quota) report a failed write
    // only when the file is closed.
    if (file && std::fclose(file) != 0) written = false;
    if (!written) shell.messageBox(BoxKind::Warning, kSaveFailed);
}

}  // namespace qs
