// Erase: the window's face of the loader's erase (LoaderCommands::erase):
// the busy state around it and its outcome as terminal lines. The memory
// type plays no part.
#pragma once

#include <chrono>
#include <string_view>

#include "protocol/loader_commands.h"
#include "terminal/terminal.h"
#include "window/busy_state.h"
#include "window/main_controls.h"

namespace qs {

class Erase {
public:
    Erase(MainControls& ui, Terminal& terminal, LoaderCommands& commands, BusyState& busy);

    // Main thread, synchronous from start to end, inside the busy state.
    // Outcomes, as terminal lines:
    //   prompt, reply of at most 10 bytes   "Successfully Erased the Q52", "> "
    //   no prompt (10 s without a byte)     "Did not receive response from Q52" (no retry)
    //   reply over 10 bytes, twice          "Loader may not have been brought up, try
    //                                       erasing again.", then the second reply as
    //                                       received text
    // Afterwards the receive buffers are empty, capture is disarmed and the
    // controls are as before; the terminal gets the focus.
    EraseOutcome EraseButtonClick();
    void Clearflash1Click() { EraseButtonClick(); }

private:
    MainControls& ui_;
    Terminal& terminal_;
    LoaderCommands& commands_;
    BusyState& busy_;
};

}  // namespace qs
