#include "protocol/loader_commands.h"

#include "protocol/chunk_router.h"
#include "protocol/command_channel.h"
#include "protocol/loader_words.h"

namespace qs {

LoaderCommands::LoaderCommands(CommandChannel& channel, ChunkRouter& router) : channel_(channel), router_(router) {}

EraseResult LoaderCommands::erase() {
    EraseResult result{EraseOutcome::LongReply, {}};
    for (int attempt = 1; attempt <= kEraseAttempts; ++attempt) {
        // Whatever came before belongs to no command: the length judged
        // below must be this attempt's alone.
        router_.ResetReceiveBuffers();
        if (!channel_.SendCommandAndWait(loader::kEraseCommand, loader::kEraseTimeout)) {
            result.outcome = EraseOutcome::NoResponse;
            break;
        }
        if (channel_.ResponseLength() <= kLongestEraseReply) {
            result.outcome = EraseOutcome::Erased;
            break;
        }
        if (attempt == kEraseAttempts) result.lastReply = channel_.takeAnswer();
    }
    router_.ResetReceiveBuffers();
    return result;
}

}  // namespace qs
