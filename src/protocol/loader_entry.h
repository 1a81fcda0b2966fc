// Resetting the chip into its ROM loader and taking its prompt: the one way
// LOADER, RELOAD, CANCEL, the file loader's recovery and the command line
// enter the loader.
//
// Runs on the caller's thread and blocks it for the pauses and waits.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace qs {

class CommandChannel;
class LoaderClock;
class ResetLine;

enum class DtrDrop {
    WhenRaised,  // LOADER: a line already low is only raised
    Always,      // RELOAD, CANCEL, recovery: dropped whatever its level
};

// How the chip is entered where no reset line reaches it (a pseudo-terminal,
// or a wiring of none).
enum class WithoutResetLine {
    PulseAnyway,    // the window: the design's pulse and pauses all the same
    AwaitGreeting,  // the command line: the greeting of a chip that resets as its port opens
};

class LoaderEntry {
public:
    // The pauses go through `clock` (systemClock() unless a test steps it).
    LoaderEntry(CommandChannel& channel, ResetLine& line, LoaderClock& clock);

    // The reset's pulse and the loader's start after it, as the wiring
    // gives them (both loader::kDtrPause until set). Any thread.
    void setPauses(std::chrono::milliseconds pulse, std::chrono::milliseconds loaderStart);
    std::chrono::milliseconds pulseLength() const { return std::chrono::milliseconds(pulseMs_.load()); }

    void setWithoutResetLine(WithoutResetLine way) { withoutLine_ = way; }

    // Into the loader: the reset's pulse and the loader's start, or where
    // no reset line reaches the chip, as setWithoutResetLine says.
    void resetIntoLoader(DtrDrop drop);
    // CANCEL's way back to the prompt: the reset into the loader (none
    // where no line reaches the chip and no pulse is asked for) and CR LF to
    // wake it. The caller drops what the loader says meanwhile.
    void wakeAfterCancel();

    // The reset line dropped for the pulse, then raised (see DtrDrop).
    void pulseReset(DtrDrop drop);
    // The pause after a reset in which the loader starts.
    void awaitStart();
    // Without a DTR line, a chip that resets as the port opens greets with
    // its banner and prompt: waited for (up to kGreetingWait, ending at the
    // prompt) and dropped, so that CR LF does not go into a booting chip.
    void awaitGreeting();

    // CR LF, and once more when the first brings no prompt. After a prompt,
    // every further prompt is taken too, for at most kLatePromptsTime, until
    // the line has been quiet for one wait step: one left from the port's
    // last user, or a late banner's, would otherwise answer the next command
    // in its place. Returns
    // everything the loader said, or nothing when no prompt came (what did
    // come stays in the ResponseBuffer).
    std::optional<std::string> takePrompt();

private:
    CommandChannel& channel_;
    ResetLine& line_;
    LoaderClock& clock_;
    std::atomic<long long> pulseMs_;
    std::atomic<long long> loaderStartMs_;
    std::atomic<WithoutResetLine> withoutLine_{WithoutResetLine::PulseAnyway};
};

}  // namespace qs
