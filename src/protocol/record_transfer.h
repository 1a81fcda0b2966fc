// The record transfer of a load or verify: puts the loader into load or
// verify mode and sends a checked, normalised Intel HEX text a record at a
// time (its text, then its line feed), waiting after each record for the
// loader's one-letter answer (the end record's may also be the prompt that
// ends the mode). Refused or unanswered records are sent again from their
// ':' within the retry limits; a loader that stops answering is brought
// back (break, register read, reset). What the operator is shown of it is
// the observer's.
//
// Threads. run() blocks its thread (the window's file loader worker, or the
// command line's port thread) for the whole transfer; cancel() may come
// from any thread. The observer is called on run()'s thread.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "protocol/loader_commands.h"

namespace qs {

class ByteTrace;
class ChunkRouter;
class CommandChannel;
class LineWriter;
class LoaderClock;
class LoaderEntry;

// A transfer's progress as values, in the image's data bytes (those of its
// data records), not in characters of the text as the terminal's line
// counts them: a record counts once its line has gone out, and a retry adds
// nothing.
struct LoadProgress {
    long long dataSent = 0;   // data bytes of the records sent so far, each once
    long long dataTotal = 0;  // data bytes of the image
    long percent = 0;         // dataSent x 100 / dataTotal, rounded down; 0 without data
    int fileRetries = 0;      // retries over the whole file so far
};

// How a load or verify ended, as a value.
enum class LoadVerdict {
    Running,     // not ended yet
    NoFile,      // the file dialog was cancelled: nothing changed
    NotOpened,   // the file could not be opened
    ShortRead,   // the file could not be read whole
    InvalidHex,  // the file failed the check: nothing was sent
    Cancelled,   // cancel() stopped the transfer
    Done,        // every record accepted: loaded or verified
    Failed,      // the loader refused a record beyond its retries
    // The loader's last answer never came (a record unanswered beyond its
    // retries, the loader not brought back) or the port went away. The
    // window says "failed" as for a refusal; a script must tell the two
    // apart: a bad image from a dead line.
    Unanswered,
};

// What a transfer tells its front end, on run()'s thread, in order.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // The command is out and its echo has passed: records follow.
    virtual void transferStarted() {}
    // A new whole percentage of the text's characters sent, retries
    // included (so it may pass 100).
    virtual void characterPercent(long /*percent*/, int /*fileRetries*/) {}
    // The data progress changed (and once at the start).
    virtual void dataProgress(const LoadProgress& /*progress*/) {}
    // A record was refused with `letter` on its last retry; `message` is
    // the letter's text (refusalMessage). run() goes on once this returns.
    virtual void refusedAtLimit(char /*letter*/, const char* /*message*/) {}
    // A second unanswered attempt of a retried record: recovery begins.
    virtual void recoveryStarted() {}
    // The recovery read the registers to see whether the loader can take
    // records. Returns the FCNTL text to judge by: the window shows the read
    // as UPDATE does and answers with its FCNTL field (which a failed read
    // leaves as it was); the default is the value read, empty for none.
    virtual std::string registersRead(const RegisterReply& reply);
    // The reset of the recovery brought no prompt: the transfer fails.
    virtual void resetFailed() {}
};

// What a transfer talks through: every member outlives it.
struct TransferLinks {
    ChunkRouter& router;
    LineWriter& line;
    CommandChannel& channel;
    LoaderEntry& entry;
    LoaderCommands& commands;
    LoaderClock& clock;
    // Where the transfer's decisions are traced; none when null.
    ByteTrace* trace = nullptr;
};

class RecordTransfer {
public:
    static constexpr int kRecordRetryLimit = 5;  // retries of one record
    static constexpr int kFileRetryLimit = 10;   // retries over the whole file

    // loaderCommand: "L", "LB", "LX", "LE", "V", "VX" or "VE"
    // (loadCommand, verifyCommand); one beginning with 'V' is a verify.
    RecordTransfer(const TransferLinks& links, std::string loaderCommand, TransferObserver& observer);
    RecordTransfer(const RecordTransfer&) = delete;
    RecordTransfer& operator=(const RecordTransfer&) = delete;

    // Sends the command, then `text` (checked and normalised, as
    // readCheckedHexFile gives it), and returns Cancelled, Done, Failed or
    // Unanswered. Receive buffers are reset at its end. Call once.
    LoadVerdict run(const std::string& text);

    // Whether the loader is still in its mode after `verdict` of run(text)
    // and needs the end record (sendEndRecord): after every verdict but
    // Done, and after Done of a text without its own end record.
    static bool needsEndRecord(LoadVerdict verdict, const std::string& text);
    // The end record, waited for as an ordinary command (its outcome is not
    // looked at): the loader leaves load or verify mode.
    void sendEndRecord();

    // Any thread: stops the transfer before its next write.
    void cancel();
    bool cancelRequested() const { return cancelRequested_.load(); }
    // Retries over the whole file so far (any thread).
    int fileRetries() const { return fileRetries_.load(); }
    bool isVerify() const { return !loaderCommand_.empty() && loaderCommand_[0] == 'V'; }
    const std::string& loaderCommand() const { return loaderCommand_; }

    // The message for a refusing answer letter, or nullptr when the letter
    // is no refusal.
    static const char* refusalMessage(int letter);

private:
    struct Run;
    // The mode command and CR LF, then the pause in which its echo passes.
    void enterMode();
    bool goesOn(const Run& run) const;
    void beginRetry(Run& run);
    // Sends the text up to its next line feed, or that line feed alone;
    // returns whether it was the line feed (a record's answer is due).
    bool sendPiece(Run& run);
    // The position moves to `end`; progress goes to the observer.
    void reportSent(Run& run, std::size_t end);
    // The answer to the record just ended; -1 when none came in time.
    int takeRecordAnswer(const Run& run);
    void judgeAnswer(Run& run, int answer);
    // The answer to the file's end record, which the loader gives with its
    // letter or with the prompt that ends its mode: the first byte after
    // any line ends, waiting up to one answer wait for it; -1 when none came.
    int takeEndRecordAnswer();
    // After a record's 'G': waits up to one answer wait for the `count`
    // answers still owed to its unanswered attempts, and drops them, so that
    // none is taken for the next record's answer.
    void dropLateAnswers(int count);
    // Sends the mode command again and lets its echo pass; returns true.
    bool restartMode();
    // One decision line in the trace, when there is one.
    template <class... Parts>
    void note(const Parts&... parts);
    // The registers read; whether FCNTL says the loader is ready (bit 7 set,
    // bit 6 clear).
    bool fcntlReportsReady();
    // After a second unanswered attempt of a retried record. Returns whether
    // the loader was brought back into a fresh load or verify mode.
    bool recover(int& recordRetries);

    TransferLinks links_;
    const std::string loaderCommand_;
    TransferObserver& observer_;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> recordAccepted_{true};
    std::atomic<int> fileRetries_{0};
};

}  // namespace qs
