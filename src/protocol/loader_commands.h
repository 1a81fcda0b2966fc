// The loader's commands as every front end runs them, each ending in an
// outcome value; what the operator is shown of it is the front end's.
//
// Each call blocks its thread for the command's wait (see CommandChannel).
#pragma once

#include <string>

namespace qs {

class ChunkRouter;
class CommandChannel;

// How an erase ("K") ended.
enum class EraseOutcome {
    Erased,      // the prompt, with a reply of at most kLongestEraseReply bytes
    NoResponse,  // no prompt within the erase's idle time-out (no retry)
    LongReply,   // a longer reply on every attempt: the loader was not at its prompt
};

struct EraseResult {
    EraseOutcome outcome = EraseOutcome::NoResponse;
    std::string lastReply;  // LongReply: the last attempt's reply
};

class LoaderCommands {
public:
    // The longest reply (echo, answer and prompt) that counts as an erase.
    static constexpr int kLongestEraseReply = 10;
    static constexpr int kEraseAttempts = 2;

    LoaderCommands(CommandChannel& channel, ChunkRouter& router);

    // Clears flash (and the encryption memory) with "K": a long reply means
    // the loader had more to say than its answer, so it is dropped and K is
    // tried once more. The receive buffers are empty afterwards.
    EraseResult erase();

private:
    CommandChannel& channel_;
    ChunkRouter& router_;
};

}  // namespace qs
