// Erase: clears the chip's flash through the loader's "K" command, with one
// more try when the reply is longer than a plain answer, and reports the
// outcome as terminal lines. The memory type plays no part.
#pragma once

#include <chrono>
#include <string_view>

#include "app/main_controls.h"
#include "hexload/busy_state.h"
#include "protocol/command_channel.h"
#include "terminal/terminal.h"

namespace qs {

// How an erase ended, as a value (the window shows it as terminal lines).
enum class EraseOutcome { Erased, NoResponse, LongReply };

class Erase {
public:
    // The longest reply (echo, answer and prompt) that counts as success.
    static constexpr int kLongestPlainReply = 10;
    static constexpr int kAttempts = 2;

    Erase(MainControls& ui, Terminal& terminal, CommandChannel& channel, BusyState& busy);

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
    CommandChannel& channel_;
    BusyState& busy_;
};

}  // namespace qs
