// The way every subsystem talks to the chip's ROM loader: write a command,
// then wait until the loader's ">" prompt has come back or the line has been
// quiet for the idle time-out. The receive thread and the router collect the
// answer in the router's ResponseBuffer meanwhile; TakeResponse hands it
// over.
//
// Calling order for a command whose answer is wanted: SendCommandAndWait; if
// it returned true, ResponseLength, then TakeResponse. Callers that only need
// the prompt leave the answer in the buffer; it then comes back ahead of the
// next answer.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace qs {

class ChunkRouter;
class LineWriter;

class CommandChannel {
public:
    CommandChannel(ChunkRouter& router, LineWriter& line);
    CommandChannel(const CommandChannel&) = delete;
    CommandChannel& operator=(const CommandChannel&) = delete;

    // Sets AwaitingPrompt, writes `bytes` in one block (its result is not
    // looked at: a closed port simply brings no answer) and waits.
    //
    // Returns true as soon as AwaitingPrompt is clear: the router saw ">" in
    // a stored chunk, or CancelWait was called. Returns false, clearing the
    // flag itself, once (timeout / kWaitStep) whole steps have passed without
    // the ResponseBuffer's length changing; any change restarts that count,
    // so a long answer that keeps coming never times out. The length is
    // compared from 0, so bytes left over from an earlier command count as
    // news. A time-out below one step allows no wait at all: the result is
    // then whether the prompt is already in. The ResponseBuffer is never
    // emptied here.
    //
    // Blocks the calling thread (main thread or a worker) for the whole
    // wait; at most one call waits at a time.
    //
    // proceed: the caller's flag that its canceller clears before calling
    // CancelWait. A CancelWait that comes before AwaitingPrompt is set finds
    // no wait to end; the cleared flag then ends this call the same way,
    // true at once, and nothing is sent.
    bool SendCommandAndWait(std::string_view bytes, std::chrono::milliseconds timeout,
                            const std::atomic<bool>* proceed = nullptr);

    // Any thread: clears AwaitingPrompt; a waiting SendCommandAndWait returns
    // true at once, and later chunks go to the display again.
    void CancelWait();

    // The ResponseBuffer's bytes (zero bytes included), which empties it.
    std::string TakeResponse();
    // The answer to the command just waited for: ResponseLength, then
    // TakeResponse cut to that length. The loader's reply may still be
    // trickling in; only what was counted is judged and shown.
    std::string takeAnswer();
    // The number of bytes now in the ResponseBuffer.
    int ResponseLength();

    ChunkRouter& router() { return router_; }
    LineWriter& line() { return line_; }

private:
    ChunkRouter& router_;
    LineWriter& line_;
};

}  // namespace qs
