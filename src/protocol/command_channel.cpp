#include "protocol/command_channel.h"

#include <algorithm>

#include "protocol/chunk_router.h"
#include "protocol/line_writer.h"
#include "protocol/loader_words.h"

namespace qs {

CommandChannel::CommandChannel(ChunkRouter& router, LineWriter& line) : router_(router), line_(line) {}

bool CommandChannel::SendCommandAndWait(std::string_view bytes, std::chrono::milliseconds timeout,
                                        const std::atomic<bool>* proceed) {
    using Clock = std::chrono::steady_clock;
    // Set before the write, so that an answer cannot overtake the flag.
    router_.setAwaitingPrompt();
    // Looked at after the flag is set: a cancel either cleared the flag
    // after this, or had cleared `proceed` before.
    if (proceed && !proceed->load()) {
        router_.clearAwaitingPrompt();
        return true;
    }
    line_.writeBlock(bytes);

    // Whole steps only: a time-out of 1030 ms allows 20 steps, like 1000 ms.
    const auto idleLimit = loader::kWaitStep * (timeout / loader::kWaitStep);
    int seen = 0;
    auto lastChange = Clock::now();
    while (router_.awaitingPrompt()) {
        const auto idle = Clock::now() - lastChange;
        if (idle >= idleLimit) break;
        // Ends early when bytes arrive or the flag clears; the idle count
        // then restarts from the moment the change was seen rather than from
        // the end of a fixed step.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(idleLimit - idle) + std::chrono::milliseconds(1);
        router_.waitForResponseChange(seen, std::min(loader::kWaitStep, left));
        const int length = router_.ResponseLength();
        if (length != seen) {
            seen = length;
            lastChange = Clock::now();
        }
    }
    // Still waiting: give up, unless the prompt slipped in just now.
    return !router_.clearAwaitingPrompt();
}

void CommandChannel::CancelWait() { router_.clearAwaitingPrompt(); }

std::string CommandChannel::TakeResponse() { return router_.TakeResponse(); }

std::string CommandChannel::takeAnswer() {
    const int counted = ResponseLength();
    std::string answer = TakeResponse();
    answer.resize(std::min(answer.size(), static_cast<std::size_t>(std::max(counted, 0))));
    return answer;
}

int CommandChannel::ResponseLength() { return router_.ResponseLength(); }

}  // namespace qs
