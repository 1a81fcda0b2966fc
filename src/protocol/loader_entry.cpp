/*
 * Brings the chip into its loader by moving the reset line, or by waiting for its greeting, and
 * then collects its prompt. resetIntoLoader only resets and waits; takePrompt is the separate step
 * that sends CR LF and shows whether the loader answers. The pauses are atomics read as each pause
 * begins, so a changed setting applies from the next one.
 */
#include "protocol/loader_entry.h"

#include "protocol/command_channel.h"
#include "protocol/line_writer.h"
#include "protocol/loader_clock.h"
#include "protocol/loader_words.h"
#include "protocol/reset_line.h"

namespace qs {

LoaderEntry::LoaderEntry(CommandChannel& channel, ResetLine& line, LoaderClock& clock)
    : channel_(channel),
      line_(line),
      clock_(clock),
      pulseMs_(loader::kDtrPause.count()),
      loaderStartMs_(loader::kDtrPause.count()) {}

void LoaderEntry::setPauses(std::chrono::milliseconds pulse, std::chrono::milliseconds loaderStart) {
    pulseMs_ = pulse.count();
    loaderStartMs_ = loaderStart.count();
}

void LoaderEntry::resetIntoLoader(DtrDrop drop) {
    if (line_.resetLineWorks() || withoutLine_ == WithoutResetLine::PulseAnyway) {
        pulseReset(drop);
        awaitStart();
    } else {
        awaitGreeting();
    }
}

void LoaderEntry::wakeAfterCancel() {
    if (line_.resetLineWorks() || withoutLine_ == WithoutResetLine::PulseAnyway) {
        pulseReset(DtrDrop::Always);
        awaitStart();
    }
    // Sent without waiting for the prompt, and also when no pulse was made.
    channel_.line().writeBlock(loader::kLineEnd);
}

void LoaderEntry::pulseReset(DtrDrop drop) {
    // With WhenRaised and a line already low, both the drop and its pause are skipped. Either way
    // the line ends up raised.
    if (drop == DtrDrop::Always || line_.resetRaised()) {
        line_.dropReset();
        clock_.pause(pulseLength());
    }
    line_.raiseReset();
}

void LoaderEntry::awaitStart() { clock_.pause(std::chrono::milliseconds(loaderStartMs_.load())); }

void LoaderEntry::awaitGreeting() {
    // The result is ignored: greeted or not, the caller goes on, and whatever arrived is
    // discarded.
    channel_.SendCommandAndWait({}, loader::kGreetingWait);
    channel_.TakeResponse();
}

std::optional<std::string> LoaderEntry::takePrompt() {
    // The chip may still be booting when the first CR LF arrives; one more
    // try covers that.
    if (!channel_.SendCommandAndWait(loader::kLineEnd, loader::kCommandTimeout) &&
        !channel_.SendCommandAndWait(loader::kLineEnd, loader::kCommandTimeout))
        return std::nullopt;
    std::string said = channel_.TakeResponse();
    // Bounded: a program that keeps printing ">" must not hold the caller.
    const auto until = std::chrono::steady_clock::now() + loader::kLatePromptsTime;
    // Each prompt starts another wait; the first wait without one ends the loop.
    while (std::chrono::steady_clock::now() < until && channel_.SendCommandAndWait({}, loader::kWaitStep))
        said += channel_.TakeResponse();
    // Picks up text that came during the last wait without a prompt.
    said += channel_.TakeResponse();
    return said;
}

}  // namespace qs
