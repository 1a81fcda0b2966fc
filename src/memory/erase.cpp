#include "memory/erase.h"

#include <algorithm>
#include <string>

#include "protocol/loader_words.h"
#include "protocol/outcome_texts.h"

namespace qs {

Erase::Erase(MainControls& ui, Terminal& terminal, CommandChannel& channel, BusyState& busy)
    : ui_(ui), terminal_(terminal), channel_(channel), busy_(busy) {}

EraseOutcome Erase::EraseButtonClick() {
    // Whatever came before belongs to no command: the length judged below
    // must be this command's alone.
    terminal_.router().ResetReceiveBuffers();
    busy_.EnterBusyMode();

    EraseOutcome outcome = EraseOutcome::LongReply;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // A long reply means the loader had more to say than its answer
        // (it was not at its prompt yet); drop it before trying again.
        if (attempt > 1) terminal_.router().ResetReceiveBuffers();
        if (!channel_.SendCommandAndWait(loader::kEraseCommand, loader::kEraseTimeout)) {
            terminal_.AddTerminalLine(texts::kEraseNoResponse);
            outcome = EraseOutcome::NoResponse;
            break;
        }
        if (channel_.ResponseLength() <= kLongestPlainReply) {
            terminal_.AddTerminalLine("Successfully Erased the Q52");
            terminal_.AddTerminalLine("> ");
            outcome = EraseOutcome::Erased;
            break;
        }
        if (attempt == kAttempts) {
            terminal_.AddTerminalLine(texts::kEraseLongReply);
            terminal_.ReceiveRouter(channel_.takeAnswer());
        }
    }

    busy_.LeaveBusyMode();
    terminal_.router().ResetReceiveBuffers();
    if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
    return outcome;
}

}  // namespace qs
