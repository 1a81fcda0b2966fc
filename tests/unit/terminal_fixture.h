// A terminal with its controls, state, main thread and scripted shell, as
// the main window would compose them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/main_thread.h"
#include "support/scripted_shell.h"
#include "terminal/terminal.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs::test {

struct TerminalFixture : ::testing::Test {
    MainControls ui;
    AppState state;
    MainThread main;
    ScriptedShell shell;
    ChunkRouter router;
    Terminal terminal{ui, state, main, shell, router};

    void route(std::string_view bytes) { terminal.ReceiveRouter(bytes); }
    // The terminal text once every hand-over has run.
    std::string shown() {
        main.runPending();
        return ui.Memo1.text();
    }
    // Edits of Memo1 from now on.
    std::vector<Memo::Edit>& recordEdits() {
        ui.Memo1.observeEdits([this](const Memo::Edit& e) { edits.push_back(e); });
        return edits;
    }
    std::vector<Memo::Edit> edits;
};

inline std::string bytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) s.push_back(static_cast<char>(v));
    return s;
}

}  // namespace qs::test
