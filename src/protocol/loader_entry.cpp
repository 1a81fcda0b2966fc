#include "protocol/loader_entry.h"

#include "protocol/command_channel.h"
#include "protocol/loader_clock.h"
#include "protocol/loader_words.h"
#include "protocol/reset_line.h"

namespace qs {

LoaderEntry::LoaderEntry(CommandChannel& channel, ResetLine& line, LoaderClock& clock)
    : channel_(channel), line_(line), clock_(clock) {}

void LoaderEntry::pulseReset(DtrDrop drop) {
    if (drop == DtrDrop::Always || line_.dtrRaised()) {
        line_.dropDtr();
        clock_.pause(loader::kDtrPause);
    }
    line_.raiseDtr();
}

void LoaderEntry::awaitStart() { clock_.pause(loader::kDtrPause); }

void LoaderEntry::awaitGreeting() {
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
    while (channel_.SendCommandAndWait({}, loader::kWaitStep)) said += channel_.TakeResponse();
    said += channel_.TakeResponse();
    return said;
}

}  // namespace qs
