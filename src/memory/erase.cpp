/*
 * Runs the loader's erase synchronously between entering and leaving busy mode, and turns its
 * outcome into terminal lines. The outcome is also returned to the caller.
 */
#include "memory/erase.h"

#include "protocol/outcome_texts.h"

namespace qs {

Erase::Erase(MainControls& ui, Terminal& terminal, LoaderCommands& commands, BusyState& busy)
    : ui_(ui), terminal_(terminal), commands_(commands), busy_(busy) {}

EraseOutcome Erase::EraseButtonClick() {
    busy_.EnterBusyMode();
    const EraseResult result = commands_.erase();
    switch (result.outcome) {
        case EraseOutcome::Erased:
            terminal_.AddTerminalLine("Successfully Erased the Q52");
            terminal_.AddTerminalLine("> ");
            break;
        case EraseOutcome::NoResponse:
            terminal_.AddTerminalLine(texts::kEraseNoResponse);
            break;
        case EraseOutcome::LongReply:
            terminal_.AddTerminalLine(texts::kEraseLongReply);
            terminal_.ReceiveRouter(result.lastReply);
            break;
    }
    // Each case breaks rather than returns, so busy mode is left for every outcome, and before
    // canFocus looks at the memo's state.
    busy_.LeaveBusyMode();
    if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
    return result.outcome;
}

}  // namespace qs
