// What a serial terminal's users ask for besides the window's design, each
// off or hidden until turned on from the Options menu, none kept in the
// preferences file: timestamps (Terminal), the send line, paced sending,
// find and save. This object owns them, wires their controls' events and
// lays out the rows they show below the terminal. Main thread only.
//
// Rows: with nothing shown the terminal keeps the design's height. Each
// shown row (the send line first, then the find bar, then the line control
// row) takes kRowHeight off the terminal's bottom and sits in the space it
// gave up.
#pragma once

#include "platform/main_thread.h"
#include "platform/shell.h"
#include "terminal/paced_sending.h"
#include "terminal/send_line.h"
#include "terminal/terminal_find.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class BusyState;
class LineControl;
class OperatorInput;
class SerialLink;
class Terminal;

struct TerminalToolLinks {
    MainControls& ui;
    AppState& state;
    MainThread& main;
    Shell& shell;
    Terminal& terminal;
    SerialLink& serial;
    OperatorInput& input;
    BusyState& busy;
    LineControl& lines;  // its row is laid out here, last
};

class TerminalTools {
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kControlHeight = 21;

    explicit TerminalTools(const TerminalToolLinks& links);
    TerminalTools(const TerminalTools&) = delete;
    TerminalTools& operator=(const TerminalTools&) = delete;

    // The terminal's height without rows (the window's layout rule gives
    // it); places Memo1 and the rows from Memo1's left, top and width.
    void layOut(int terminalHeight);
    // Ctrl+F.
    void FindShortcut() { find.Find1Click(); }

    // Declared in this order: the sender outlives the send line that uses it.
    PacedSending sending;
    SendLine sendLine;
    TerminalFind find;

private:
    void wireEvents();

    TerminalToolLinks links_;
    int terminalHeight_;
};

}  // namespace qs
