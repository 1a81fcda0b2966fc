/*
 * Runs one command-line job as a queue of steps, each driving the form's own handlers. start
 * refuses or accepts a request, plan queues the steps, and runSteps takes them in order until one
 * fails, the queue is empty or a step has started a worker. In that last case control goes back to
 * the caller, and operationEnded later finds the ended worker by its start count, notes its
 * outcome and resumes the queue. An accepted job ends in finish, which sends the collected result
 * and empties reply_, whose presence marks a job as running.
 */
#include "app/window_jobs.h"

#include "app/form1.h"
#include "batch/job_wire.h"
#include "protocol/outcome_texts.h"

namespace qs {

// The server's callbacks hold `this`, so the object must stay at its address. server_ is the last
// member: it is built after the state its callbacks use and destroyed before it.
WindowJobs::WindowJobs(TForm1& form)
    : form_(form),
      server_(
          form.main, [this](const JobRequest& request, std::shared_ptr<JobReply> reply) { start(request, reply); },
          [this](const JobReply* reply) { cancel(reply); }) {}

WindowJobs::~WindowJobs() = default;

void WindowJobs::portOpened(const std::string& name) {
    // SIM is each program's own chip in its own process: nothing to share.
    if (name == "SIM") {
        server_.stop();
        return;
    }
    server_.listenFor(name);
}

void WindowJobs::start(const JobRequest& request, std::shared_ptr<JobReply> reply) {
    JobResult answer;
    answer.verdict = JobVerdict::PortUnavailable;
    if (!form_.serial.portOpen()) {
        answer.messages = {wire::kWindowNotHolding};
        reply->result(answer);
        return;
    }
    // A refusal answers through the new request's own reply and leaves reply_ alone, so a job
    // under way goes on undisturbed.
    if (reply_ || form_.busy.operationUnderWay()) {
        answer.messages = {wire::kWindowBusy};
        reply->result(answer);
        return;
    }
    reply_ = std::move(reply);
    // Steps append messages and registers and add up retries, so anything left from the previous
    // job would show in this one's result.
    result_ = {};
    cancelled_ = false;
    started_ = std::chrono::steady_clock::now();
    plan(request);
    runSteps();
}

// Steps that need the request capture a copy, since those behind a worker run after start has
// returned. A Load with eraseFirst and verifyAfter gives five steps: loader, erase, load, loader
// again if needed, verify. A Reset is the loader step alone.
void WindowJobs::plan(const JobRequest& r) {
    steps_.clear();
    next_ = 0;
    steps_.push_back([this] { return enterLoader(); });
    switch (r.command) {
        case JobCommand::Reset:
            break;
        case JobCommand::Erase:
            steps_.push_back([this] { return erase(); });
            break;
        case JobCommand::Load:
        case JobCommand::Verify:
            if (r.eraseFirst) steps_.push_back([this] { return erase(); });
            steps_.push_back([this, r] { return transfer(r, r.command == JobCommand::Verify); });
            if (r.command == JobCommand::Load && r.verifyAfter) {
                // "After a load: Run at" may have run the chip once the load
                // ended: the verify needs the loader back first.
                steps_.push_back([this] { return !form_.appSpeed.atAppRate() || enterLoader(); });
                steps_.push_back([this, r] { return transfer(r, true); });
            }
            break;
        case JobCommand::Crc:
            steps_.push_back([this, r] { return crc(r); });
            break;
        case JobCommand::ReadRegisters:
        case JobCommand::WriteRegisters:
            steps_.push_back([this, r] { return registers(r); });
            break;
        case JobCommand::Dump:
        case JobCommand::Display:
            steps_.push_back([this, r] { return dumpRange(r, r.command == JobCommand::Display); });
            break;
    }
}

// A step's answer and waiting_ together decide what follows: false means the verdict has been
// given, true without a worker goes on to the next step, and true with a worker leaves the loop
// until that worker's end calls this again.
void WindowJobs::runSteps() {
    while (reply_) {
        // Tested before success, so a cancel noted during the last step still ends the job as
        // cancelled.
        if (cancelled_) return finish(JobVerdict::Cancelled, texts::kOperationCancelled);
        if (next_ == steps_.size()) return finish(JobVerdict::Success);
        // next_ moves on before the step runs, so the call after a worker's end begins with the
        // following step and does not repeat this one.
        if (!steps_[next_++]()) return;
        if (waiting_ != Waiting::None) return;  // a worker runs; its end comes back
    }
}

void WindowJobs::finish(JobVerdict verdict, std::string message) {
    if (!reply_) return;
    if (!message.empty()) result_.messages.push_back(std::move(message));
    result_.verdict = verdict;
    result_.elapsed = std::chrono::steady_clock::now() - started_;
    // Must come while reply_ is still set, as phase sends nothing without it.
    phase(JobProgress::Phase::Ended);
    // reply_ is emptied before the result goes out, so running() is already false for whoever
    // reacts to the result or to onFinished. A second finish for the same job returns at the top.
    std::shared_ptr<JobReply> reply = std::move(reply_);
    reply_.reset();
    waiting_ = Waiting::None;
    worker_ = 0;
    reply->result(result_);
    if (onFinished) onFinished();
}

void WindowJobs::phase(JobProgress::Phase phase) {
    if (reply_) reply_->progress(JobProgress{phase, {}});
}

void WindowJobs::cancel(const JobReply* reply) {
    // The pointers are compared so that a late cancel for an ended job does not stop the one that
    // followed it.
    if (!reply_ || reply_.get() != reply) return;
    cancelled_ = true;
    // A worker under way stops as CANCEL stops it; its end finishes the job.
    // A dump that has not yet begun sends nothing.
    if (waiting_ == Waiting::None) return;
    if (form_.state.Busy)
        form_.reload.ReloadButtonClick();
    else if (waiting_ == Waiting::Dump && form_.dump.current())
        form_.dump.current()->CancelDump();
}

bool WindowJobs::enterLoader() {
    phase(JobProgress::Phase::EnteringLoader);
    // As the LOADER button runs it, keeping its answer.
    form_.appSpeed.backToLoaderRate();
    if (form_.loader.LoaderButtonClick()) return true;
    const auto& lines = texts::kNoLoaderLines;
    finish(JobVerdict::NoAnswer,
           std::string(lines[0]) + "\r\n" + std::string(lines[1]) + "\r\n" + std::string(lines[2]));
    return false;
}

bool WindowJobs::erase() {
    phase(JobProgress::Phase::Erasing);
    // Only a long reply leaves the switch, for the Refused ending below; the other outcomes return
    // from within it.
    switch (form_.erase.EraseButtonClick()) {
        case EraseOutcome::Erased:
            return true;
        case EraseOutcome::NoResponse:
            finish(JobVerdict::NoAnswer, texts::kEraseNoResponse);
            return false;
        case EraseOutcome::LongReply:
            break;
    }
    finish(JobVerdict::Refused, texts::kEraseLongReply);
    return false;
}

// True means only that the worker has started; transferEnded learns how the transfer went. A
// verify takes its command from the memory type alone, without regard to loadBlind.
bool WindowJobs::transfer(const JobRequest& r, bool verify) {
    phase(verify ? JobProgress::Phase::Verifying : JobProgress::Phase::Loading);
    const std::string command(verify ? verifyCommand(r.memory) : loadCommand(r.memory, r.loadBlind));
    FileJobOptions options;
    options.fixChecksums = r.fixChecksums;
    // The figures as the command line's own transfer reports them; the
    // reply takes them from the worker's thread.
    const JobProgress::Phase phase = verify ? JobProgress::Phase::Verifying : JobProgress::Phase::Loading;
    // The callback holds its own shared pointer, not `this`: the reply stays alive as long as the
    // worker may report, and the worker's thread never touches reply_, which finish empties.
    options.dataProgress = [reply = reply_, phase](const LoadProgress& figures) {
        reply->progress(JobProgress{phase, figures});
    };
    if (!form_.hexLoad.startFile(r.file, command, verify ? "Verify" : "Load", std::move(options))) {
        finish(JobVerdict::PortUnavailable, wire::kWindowBusy);
        return false;
    }
    verifying_ = verify;
    waiting_ = Waiting::FileLoader;
    // Read straight after the start, the count names this worker, so the end of some other
    // transfer is not taken for the job's.
    worker_ = form_.hexLoad.startedCount();
    return true;
}

void WindowJobs::operationEnded() {
    if (waiting_ == Waiting::FileLoader) transferEnded();
    if (waiting_ == Waiting::Dump) dumpEnded();
}

void WindowJobs::transferEnded() {
    const FileLoader* loader = form_.hexLoad.endedWorker(worker_);
    // Other operations in the window end here too. No worker for this count means the job's own is
    // still awaited, so waiting_ stays set.
    if (!loader) return;
    // Cleared before runSteps is called: left set, it would make the next step look like one that
    // had started a worker, and the queue would stop there.
    waiting_ = Waiting::None;
    worker_ = 0;
    // Summed over the job's transfers: 2 retries in the load and 1 in the verify after it are
    // reported as 3.
    result_.retries += loader->fileRetries();
    switch (loader->verdict()) {
        case LoadVerdict::Done:
            return runSteps();
        case LoadVerdict::Cancelled:
            return finish(JobVerdict::Cancelled, texts::kOperationCancelled);
        case LoadVerdict::InvalidHex:
            return finish(JobVerdict::InvalidFile, "The file failed the HEX check.");
        case LoadVerdict::NotOpened:
            return finish(JobVerdict::FileUnreadable, texts::kHexNotOpened);
        case LoadVerdict::ShortRead:
            return finish(JobVerdict::FileUnreadable, texts::kHexShortRead);
        case LoadVerdict::Unanswered:
            return finish(JobVerdict::NoAnswer, verifying_ ? texts::kVerifyFailed : texts::kLoadFailed);
        default:
            return finish(JobVerdict::Refused, verifying_ ? texts::kVerifyFailed : texts::kLoadFailed);
    }
}

bool WindowJobs::rangeAccepted(const JobRequest& r, std::string_view operation) {
    // The window disables these buttons for memory it cannot read back.
    if (!canReadBack(r.memory)) {
        finish(JobVerdict::NotAvailable, texts::rangeNotAvailable(operation, r.memory));
        return false;
    }
    // An empty bound leaves the field as it stands, so the job then runs with the window's own
    // begin or end.
    if (!r.begin.empty()) form_.Range_Begin.setText(r.begin);
    if (!r.end.empty()) form_.Range_End.setText(r.end);
    // Read only after both texts are in, since an earlier look would judge the range that stood
    // there before.
    if (form_.state.RangeValid) return true;
    finish(JobVerdict::NotAvailable, texts::kRangeInvalid + std::string(operation));
    return false;
}

bool WindowJobs::crc(const JobRequest& r) {
    phase(JobProgress::Phase::Reading);
    if (!rangeAccepted(r, "CRC")) return false;
    // The answer is there when the call returns, so waiting_ stays None and runSteps goes straight
    // on.
    const CrcResult reply = form_.crc.crcOf(r.memory);
    switch (reply.status) {
        case CrcResult::Status::Value:
            result_.crc = reply.value;
            return true;
        case CrcResult::Status::NoResponse:
            finish(JobVerdict::NoAnswer, texts::kRangeNoResponse);
            return false;
        case CrcResult::Status::NoValue:
            finish(JobVerdict::Refused, "Could not get CRC, response from Q52 holds no value.");
            return false;
        case CrcResult::Status::NotRun:
            break;
    }
    finish(JobVerdict::PortUnavailable, wire::kWindowBusy);
    return false;
}

bool WindowJobs::dumpRange(const JobRequest& r, bool formatted) {
    phase(JobProgress::Phase::Reading);
    if (!rangeAccepted(r, formatted ? "Display" : "Dump")) return false;
    if (!form_.dump.startJob(formatted, r.memory)) {
        finish(JobVerdict::PortUnavailable, wire::kWindowBusy);
        return false;
    }
    // As with a transfer, the job now rests until operationEnded finds this worker ended.
    waiting_ = Waiting::Dump;
    worker_ = form_.dump.startedCount();
    return true;
}

// The records go back as read; the command line checks and writes them as
// its own read would, so its output is the same byte for byte.
void WindowJobs::dumpEnded() {
    const DumpRunner* runner = form_.dump.endedWorker(worker_);
    if (!runner) return;
    waiting_ = Waiting::None;
    worker_ = 0;
    const RangeReply& reply = runner->rangeReply();
    switch (runner->outcome()) {
        case DumpOutcome::Done:
        // Bad records are no failure at this point: they go back unchanged, and the job goes on to
        // its success verdict.
        case DumpOutcome::BadRecords:
            result_.output = reply.records;
            return runSteps();
        case DumpOutcome::NoResponse:
            return finish(JobVerdict::NoAnswer, texts::kRangeNoResponse);
        case DumpOutcome::Cancelled:
            return finish(JobVerdict::Cancelled);
        case DumpOutcome::NoData:
            return finish(JobVerdict::Refused, texts::kNoDumpData);
        case DumpOutcome::LoaderError:
            return finish(JobVerdict::Refused, std::string(texts::kRangeRefused) + "\r\n" + reply.reply);
        default:  // a file of the window's: never for a job
            return finish(JobVerdict::Refused, texts::kWriteFailed);
    }
}

bool WindowJobs::registers(const JobRequest& r) {
    phase(JobProgress::Phase::Reading);
    auto edits = form_.registerEdits();
    bool answered;
    if (r.writes.empty()) {
        answered = form_.registers.UpdateRegistersButtonClick();
    } else {
        // Registers the request does not name keep the text already in their fields. Edits and
        // kRegisterNames are matched by position, so both must keep the same order.
        for (const RegisterValue& write : r.writes)
            for (std::size_t i = 0; i < edits.size(); ++i)
                if (kRegisterNames[i] == write.name) edits[i]->setText(write.value);
        // The update after the write makes the result show what was read back rather than what was
        // typed; it is skipped when the write fails.
        answered = form_.registers.WriteRegistersButtonClick() && form_.registers.UpdateRegistersButtonClick();
    }
    // Gathered before the verdict, so a job that timed out also returns the fields' texts.
    for (std::size_t i = 0; i < edits.size(); ++i)
        result_.registers.push_back({std::string(kRegisterNames[i]), edits[i]->text()});
    if (answered) return true;
    finish(JobVerdict::NoAnswer, texts::kRegistersTimedOut);
    return false;
}

}  // namespace qs
