#include "protocol/record_transfer.h"

#include <algorithm>
#include <chrono>

#include "protocol/byte_trace.h"
#include "protocol/chunk_router.h"
#include "protocol/command_channel.h"
#include "protocol/data_progress.h"
#include "protocol/line_writer.h"
#include "protocol/loader_clock.h"
#include "protocol/loader_entry.h"
#include "protocol/loader_words.h"

namespace qs {
namespace {

using loader::kAnswerWait;
using loader::kPrompt;

constexpr char kLineFeed = '\n';
constexpr int kRecordAccepted = 'G';
constexpr int kFcntlDigits = 2;
constexpr int kFcntlReady = 0x80;     // bit 7: the loader runs
constexpr int kFcntlNotReady = 0x40;  // bit 6: it cannot take records

// Whether the last record of a checked text is an end record (type 01).
bool endsWithEndRecord(const std::string& text) {
    constexpr std::size_t kTypeOffset = 7;  // ':', count, address
    const std::size_t colon = text.rfind(':');
    return colon != std::string::npos && text.size() >= colon + kTypeOffset + 2 &&
           text.compare(colon + kTypeOffset, 2, "01") == 0;
}

// An answer as the trace names it: the letter, or the byte's value.
std::string answerName(int answer) {
    if (answer > ' ' && answer < 0x7F) return std::string(1, static_cast<char>(answer));
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    return std::string("byte ") + kHexDigits[(answer >> 4) & 0x0F] + kHexDigits[answer & 0x0F];
}

const char* verdictName(LoadVerdict verdict) {
    switch (verdict) {
        case LoadVerdict::Done:
            return "done";
        case LoadVerdict::Cancelled:
            return "cancelled";
        case LoadVerdict::Unanswered:
            return "unanswered";
        default:
            return "failed";
    }
}

std::chrono::milliseconds leftUntil(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

}  // namespace

std::string TransferObserver::registersRead(const RegisterReply& reply) {
    return reply.values[kRegisterCount - 1].value_or("");
}

// One run's state: where the text stands and how its retries go.
struct RecordTransfer::Run {
    const std::string& text;
    DataProgress data;
    // After the file's own end record the loader leaves its mode with CR LF
    // and its prompt: taken with the record's answer, so that it never
    // shows after the verdict.
    std::size_t endRecordLineFeed = std::string::npos;
    std::size_t position = 0;
    std::size_t recordStart = 0;
    int record = 1;  // the record being sent, counted from 1, as the trace names it
    int recordRetries = 0;
    int fileRetries = 0;
    long long charactersSent = 0;
    long long percentShown = 0;
    // The latest attempt went unanswered.
    bool timedOut = false;
    // The file's retry limit is looked at between records only: a retry
    // that has begun goes out whole and is answered, so the loader never
    // gets half a record followed by the end record.
    bool inRecord = false;
    // Attempts of the current record that went unanswered while the loader
    // stayed in its mode: their answers may still be on the way.
    int lateAnswers = 0;

    explicit Run(const std::string& t) : text(t), data(t) {
        if (endsWithEndRecord(text)) endRecordLineFeed = text.find(kLineFeed, text.rfind(':'));
    }
};

template <class... Parts>
void RecordTransfer::note(const Parts&... parts) {
    if (links_.trace) links_.trace->decision(parts...);
}

RecordTransfer::RecordTransfer(const TransferLinks& links, std::string loaderCommand, TransferObserver& observer)
    : links_(links), loaderCommand_(std::move(loaderCommand)), observer_(observer) {}

void RecordTransfer::cancel() {
    // The cancel first: a transfer that sees the record unaccepted must
    // never take it for a retry to send.
    cancelRequested_ = true;
    recordAccepted_ = false;
}

const char* RecordTransfer::refusalMessage(int letter) {
    switch (letter) {
        case 'A':
            return "Address is out of range (A)";
        case 'F':
            return "Flash write error (F)";
        case 'H':
            return "Invalid hex character (H)\r\nPlease make sure this is a valid hex file";
        case 'L':
            return "Invalid record length (L)\r\nPlease make sure this is a valid hex file";
        case 'P':
            return "Programming error (P)\r\nCannot write 1's to 0's";
        case 'R':
            return "Invalid Record Type (R)";
        case 'S':
            return "Incorrect Check Sum (S)";
        case 'V':
            return "Verify Error (V)\r\nData written not same as Data Read";
        default:
            return nullptr;
    }
}

bool RecordTransfer::needsEndRecord(LoadVerdict verdict, const std::string& text) {
    // Without its end record the loader would take the next command for a
    // record.
    return verdict != LoadVerdict::Done || !endsWithEndRecord(text);
}

void RecordTransfer::sendEndRecord() {
    note("end record sent: the loader leaves its mode");
    links_.channel.SendCommandAndWait(loader::kEndRecord, loader::kCommandTimeout);
}

void RecordTransfer::enterMode() {
    links_.line.writeBlock(loaderCommand_);
    links_.line.writeBlock(loader::kLineEnd);
    // The loader echoes the command: that passes meanwhile (nothing takes
    // it), so it is never taken for a record's answer.
    links_.clock.pause(loader::kCommandPause);
}

bool RecordTransfer::goesOn(const Run& run) const {
    // An unplugged port ends the load as a silent loader does, without
    // waiting out every retry.
    return run.position < run.text.size() && (recordAccepted_ || run.recordRetries < kRecordRetryLimit) &&
           !cancelRequested_ && (run.fileRetries < kFileRetryLimit || run.inRecord) && !links_.line.disconnected();
}

LoadVerdict RecordTransfer::run(const std::string& text) {
    note(isVerify() ? "verify" : "load", " mode ", loaderCommand_, " begins");
    // What the loader says to the command itself is dropped: nothing is
    // captured yet.
    enterMode();
    observer_.transferStarted();
    Run run(text);
    observer_.dataProgress(run.data.progress());

    while (goesOn(run)) {
        if (!recordAccepted_) beginRetry(run);
        if (!sendPiece(run)) continue;
        judgeAnswer(run, takeRecordAnswer(run));
    }
    // An answer wait that ran out leaves the capture armed: the loader's
    // next words belong to the front end again.
    links_.router.ResetReceiveBuffers();

    LoadVerdict verdict = LoadVerdict::Failed;
    if (cancelRequested_)
        verdict = LoadVerdict::Cancelled;
    else if (run.position >= text.size() && recordAccepted_)
        verdict = LoadVerdict::Done;
    else if (run.timedOut || links_.line.disconnected())  // timedOut: the latest attempt went unanswered
        verdict = LoadVerdict::Unanswered;
    if (verdict == LoadVerdict::Done)
        note("verdict: done");
    else
        note("verdict: ", verdictName(verdict), " at record ", run.record);
    return verdict;
}

void RecordTransfer::beginRetry(Run& run) {
    recordAccepted_ = true;
    ++run.recordRetries;
    ++run.fileRetries;
    fileRetries_ = run.fileRetries;
    run.position = run.recordStart;
    note("record ", run.record, " sent again (retry ", run.recordRetries, " of the record, ", run.fileRetries,
         " of the file)");
}

bool RecordTransfer::sendPiece(Run& run) {
    // A record goes out in two writes: what comes before its line feed,
    // then the line feed. One write a byte would cost a system call (and on
    // a USB adapter a transfer) for each.
    const std::string& text = run.text;
    const bool lineFeed = text[run.position] == kLineFeed;
    const std::size_t end = lineFeed ? run.position + 1 : std::min(text.find(kLineFeed, run.position), text.size());
    // A record's answer can only follow its line feed: whatever came before
    // (a stray byte, an echo, an answer that missed its wait) is no answer
    // to this record.
    if (lineFeed) links_.router.ArmFreshCapture(run.position == run.endRecordLineFeed);
    links_.line.writeBlock(std::string_view(text).substr(run.position, end - run.position));
    run.inRecord = !lineFeed;
    reportSent(run, end);
    return lineFeed;
}

void RecordTransfer::reportSent(Run& run, std::size_t end) {
    const auto total = static_cast<long long>(run.text.size());
    // Every whole percentage passed is shown, as when characters went out
    // one by one.
    for (; run.position < end; ++run.position) {
        const long long percent = ++run.charactersSent * 100 / total;
        if (percent == run.percentShown) continue;
        observer_.characterPercent(static_cast<long>(percent), run.fileRetries);
        run.percentShown = percent;
    }
    if (run.data.update(run.position, run.fileRetries)) observer_.dataProgress(run.data.progress());
}

int RecordTransfer::takeRecordAnswer(const Run& run) {
    // Ends as soon as the router has captured the answer.
    links_.router.waitCaptureDisarmed(kAnswerWait);
    if (links_.router.captureArmed()) return -1;
    // The line feed just sent is the one before run.position.
    return run.position - 1 == run.endRecordLineFeed ? takeEndRecordAnswer() : links_.router.PopCaptured();
}

void RecordTransfer::judgeAnswer(Run& run, int answer) {
    if (answer < 0) {
        note("record ", run.record, " unanswered");
        recordAccepted_ = false;
        ++run.lateAnswers;
        if (run.recordRetries > 0 && run.timedOut && recover(run.recordRetries)) run.lateAnswers = 0;
        run.timedOut = true;
        return;
    }
    if (run.timedOut) {
        run.recordRetries = 0;
        run.timedOut = false;
    }
    const bool leavesMode = run.position - 1 == run.endRecordLineFeed;
    // The end record is accepted by its 'G' or by the prompt that ends the
    // mode: the loader's table allows either answer.
    if (answer == kRecordAccepted || (leavesMode && answer == kPrompt)) {
        note("record ", run.record, leavesMode ? " (the end record)" : "", " answered ", answerName(answer));
        if (leavesMode && answer == kRecordAccepted) links_.router.waitCaptured(kPrompt, loader::kCommandTimeout);
        ++run.record;
        run.recordStart = run.position;
        run.recordRetries = 0;
        if (run.lateAnswers > 0 && run.position < run.text.size()) dropLateAnswers(run.lateAnswers);
        run.lateAnswers = 0;
        return;
    }
    // Anything but 'G' leaves the record unwritten, so it is sent again;
    // only the refusal letters have a message.
    const char* message = refusalMessage(answer);
    const bool atLimit = run.recordRetries == kRecordRetryLimit;
    note("record ", run.record, " refused ", answerName(answer), atLimit ? " on its last retry" : "");
    if (message && atLimit) observer_.refusedAtLimit(static_cast<char>(answer), message);
    recordAccepted_ = false;
}

int RecordTransfer::takeEndRecordAnswer() {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    for (;;) {
        const int answer = links_.router.PopCaptured();
        // Line ends may come before the prompt that ends the mode.
        if (answer == '\r' || answer == kLineFeed) continue;
        if (answer >= 0) return answer;
        const auto left = leftUntil(deadline);
        if (left <= std::chrono::milliseconds::zero() || !links_.router.waitCapturedAny(left)) return -1;
    }
}

void RecordTransfer::dropLateAnswers(int count) {
    note("dropping the ", count, " late answers still owed");
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (count > 0) {
        links_.router.ArmCapture(true);  // stays off while bytes are still queued
        const auto left = leftUntil(deadline);
        if (left <= std::chrono::milliseconds::zero() || !links_.router.waitCaptureDisarmed(left)) return;
        while (count > 0 && links_.router.PopCaptured() >= 0) --count;
    }
}

bool RecordTransfer::restartMode() {
    enterMode();
    links_.router.ResetReceiveBuffers();
    return true;
}

bool RecordTransfer::fcntlReportsReady() {
    // Whether the read worked is not looked at: the observer answers with
    // what it knows of FCNTL.
    const std::string fcntl = observer_.registersRead(links_.commands.readRegisters());
    const int value = ParseHex(fcntl, 0, kFcntlDigits);  // -1 for fewer than two hex digits
    return (value & kFcntlReady) != 0 && (value & kFcntlNotReady) == 0;
}

bool RecordTransfer::recover(int& recordRetries) {
    observer_.recoveryStarted();
    CommandChannel& channel = links_.channel;

    if (recordRetries == 1) {
        note("recovery: break");
        if (channel.SendCommandAndWait(loader::kBreak, loader::kCommandTimeout)) {
            note("recovery: the prompt came, the mode again");
            return restartMode();
        }
        recordRetries = 2;
    }

    note("recovery: break, then the registers");
    if (!channel.SendCommandAndWait(loader::kBreak, loader::kCommandTimeout)) {
        note("recovery: no prompt, given up");
        return false;
    }
    if (fcntlReportsReady()) {
        note("recovery: FCNTL says ready, the mode again");
        return restartMode();
    }
    // The loader is not ready for records: reset the chip into it.
    note("recovery: FCNTL says not ready, reset");
    links_.entry.pulseReset(DtrDrop::Always);
    if (channel.SendCommandAndWait(loader::kLineEnd, loader::kCommandTimeout)) {
        note("recovery: the prompt came after the reset, the mode again");
        return restartMode();
    }
    note("recovery: no prompt after the reset, given up");
    recordRetries = kRecordRetryLimit;
    observer_.resetFailed();
    return false;
}

}  // namespace qs
