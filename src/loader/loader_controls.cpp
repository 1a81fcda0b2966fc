/*
 * Moves the DTR line on the operator's request and reports whether the loader answered. The three
 * DTR methods look at state_.DtrIsSet first, so that the line really changes level whichever way
 * it stood. LoaderButtonClick() leaves the reset and the prompt to entry_ and only shows the
 * outcome.
 */
#include "loader/loader_controls.h"

#include <thread>

#include "protocol/loader_entry.h"
#include "protocol/loader_words.h"
#include "protocol/outcome_texts.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"

namespace qs {

LoaderControls::LoaderControls(MainControls& ui, AppState& state, SerialLink& link, Terminal& terminal,
                               LoaderEntry& entry)
    : ui_(ui), state_(state), link_(link), terminal_(terminal), entry_(entry) {}

bool LoaderControls::LoaderButtonClick() {
    entry_.resetIntoLoader(DtrDrop::WhenRaised);
    if (const auto answer = entry_.takePrompt()) {
        // No command waits now, so the router shows the answer.
        terminal_.ReceiveRouter(*answer);
        if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
        return true;
    }
    for (std::string_view line : texts::kNoLoaderLines) terminal_.AddTerminalLine(std::string(line));
    return false;
}

void LoaderControls::Label_DTRSETClick() {
    if (state_.DtrIsSet) link_.ClearDtr();
    // The pause is taken even when DTR was already clear, so the line stays clear for at least one
    // pulse length.
    std::this_thread::sleep_for(entry_.pulseLength());
    link_.SetDtr();
}

void LoaderControls::Label_DTRCLRClick() {
    if (!state_.DtrIsSet) link_.SetDtr();
    std::this_thread::sleep_for(entry_.pulseLength());
    link_.ClearDtr();
}

void LoaderControls::RunButtonClick() {
    if (!state_.DtrIsSet) {
        link_.SetDtr();
        std::this_thread::sleep_for(entry_.pulseLength());
    }
    link_.ClearDtr();
}

}  // namespace qs
