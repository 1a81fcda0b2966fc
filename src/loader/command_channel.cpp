#include "loader/command_channel.h"

#include <algorithm>

#include "serial/serial_link.h"
#include "terminal/terminal.h"

namespace qs {

CommandChannel::CommandChannel(Terminal& terminal, SerialLink& link) : terminal_(terminal), link_(link) {}

bool CommandChannel::SendCommandAndWait(std::string_view bytes, std::chrono::milliseconds timeout,
                                        const std::atomic<bool>* proceed) {
    using Clock = std::chrono::steady_clock;
    // Set before the write, so that an answer cannot overtake the flag.
    terminal_.setAwaitingPrompt();
    // Looked at after the flag is set: a cancel either cleared the flag
    // after this, or had cleared `proceed` before.
    if (proceed && !proceed->load()) {
        terminal_.clearAwaitingPrompt();
        return true;
    }
    link_.SendBlock(bytes);

    // Whole steps only: a time-out of 1030 ms allows 20 steps, like 1000 ms.
    const auto idleLimit = kWaitStep * (timeout / kWaitStep);
    int seen = 0;
    auto lastChange = Clock::now();
    while (terminal_.awaitingPrompt()) {
        const auto idle = Clock::now() - lastChange;
        if (idle >= idleLimit) break;
        // Ends early when bytes arrive or the flag clears; the idle count
        // then restarts from the moment the change was seen rather than from
        // the end of a fixed step.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(idleLimit - idle) + std::chrono::milliseconds(1);
        terminal_.waitForResponseChange(seen, std::min(kWaitStep, left));
        const int length = terminal_.ResponseLength();
        if (length != seen) {
            seen = length;
            lastChange = Clock::now();
        }
    }
    // Still waiting: give up, unless the prompt slipped in just now.
    return !terminal_.clearAwaitingPrompt();
}

void CommandChannel::CancelWait() { terminal_.clearAwaitingPrompt(); }

std::string CommandChannel::TakeResponse() { return terminal_.TakeResponse(); }

int CommandChannel::ResponseLength() { return terminal_.ResponseLength(); }

}  // namespace qs
