#include "app/window_jobs.h"

#include "app/form1.h"
#include "batch/job_wire.h"
#include "protocol/outcome_texts.h"

namespace qs {

WindowJobs::WindowJobs(TForm1& form)
    : form_(form),
      server_(
          form.main, [this](const JobRequest& request, std::shared_ptr<JobReply> reply) { start(request, reply); },
          [this](const JobReply* reply) { cancel(reply); }) {}

WindowJobs::~WindowJobs() { *live_ = false; }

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
    if (reply_ || form_.busy.operationUnderWay()) {
        answer.messages = {wire::kWindowBusy};
        reply->result(answer);
        return;
    }
    reply_ = std::move(reply);
    result_ = {};
    cancelled_ = false;
    started_ = std::chrono::steady_clock::now();
    plan(request);
    runSteps();
}

void WindowJobs::plan(const JobRequest& r) {
    steps_.clear();
    next_ = 0;
    steps_.push_back([this] { return enterLoader(); });
    steps_.push_back([this, memory = r.memory] { return chooseMemory(memory); });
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
            if (r.command == JobCommand::Load && r.verifyAfter)
                steps_.push_back([this, r] { return transfer(r, true); });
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
            steps_.push_back([this] {
                finish(JobVerdict::NotAvailable,
                       "The window does not run dump or display for the command line; close its port, or give "
                       "the window's Dump/Display to File.");
                return false;
            });
            break;
    }
}

void WindowJobs::runSteps() {
    while (reply_ && next_ < steps_.size()) {
        if (cancelled_) return finish(JobVerdict::Cancelled, texts::kOperationCancelled);
        if (!steps_[next_++]()) return;
        if (worker_ != 0) return;  // a file loader runs; its end comes back
    }
    if (reply_) finish(JobVerdict::Success);
}

void WindowJobs::finish(JobVerdict verdict, std::string message) {
    if (!reply_) return;
    if (!message.empty()) result_.messages.push_back(std::move(message));
    result_.verdict = verdict;
    result_.elapsed = std::chrono::steady_clock::now() - started_;
    phase(JobProgress::Phase::Ended);
    std::shared_ptr<JobReply> reply = std::move(reply_);
    reply_.reset();
    worker_ = 0;
    reply->result(result_);
}

void WindowJobs::phase(JobProgress::Phase phase) {
    if (reply_) reply_->progress(JobProgress{phase, {}});
}

void WindowJobs::cancel(const JobReply* reply) {
    if (!reply_ || reply_.get() != reply) return;
    cancelled_ = true;
    // A load or verify under way stops as CANCEL stops it; its end finishes the job.
    if (worker_ != 0 && form_.state.Busy) form_.reload.ReloadButtonClick();
}

bool WindowJobs::enterLoader() {
    phase(JobProgress::Phase::EnteringLoader);
    // As the LOADER button runs it, keeping its answer.
    form_.appSpeed.backToLoaderRate();
    if (form_.loader.LoaderButtonClick()) return true;
    const auto& lines = texts::kNoLoaderLines;
    finish(JobVerdict::NoAnswer, std::string(lines[0]) + "\r\n" + std::string(lines[1]) + "\r\n" + std::string(lines[2]));
    return false;
}

bool WindowJobs::chooseMemory(MemoryType memory) {
    if (form_.state.memoryType == memory) return true;
    switch (memory) {
        case MemoryType::Flash:
            form_.Flash1.onClick();
            break;
        case MemoryType::External:
            form_.External1.onClick();
            break;
        case MemoryType::Encryption:
            form_.Encryption1.onClick();
            break;
    }
    return true;
}

bool WindowJobs::erase() {
    phase(JobProgress::Phase::Erasing);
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

bool WindowJobs::transfer(const JobRequest& r, bool verify) {
    phase(verify ? JobProgress::Phase::Verifying : JobProgress::Phase::Loading);
    const std::string command(verify ? verifyCommand(r.memory) : loadCommand(r.memory, r.loadBlind));
    if (!form_.hexLoad.startFile(r.file, command, verify ? "Verify" : "Load")) {
        finish(JobVerdict::PortUnavailable, wire::kWindowBusy);
        return false;
    }
    verifying_ = verify;
    worker_ = form_.hexLoad.startedCount();
    return true;
}

void WindowJobs::operationEnded() {
    form_.main.postToMain([this, live = live_] {
        if (*live && worker_ != 0) transferEnded();
    });
}

void WindowJobs::transferEnded() {
    const FileLoader* loader = form_.hexLoad.endedWorker(worker_);
    if (!loader) return;
    worker_ = 0;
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

bool WindowJobs::crc(const JobRequest& r) {
    phase(JobProgress::Phase::Reading);
    if (!r.begin.empty()) form_.Range_Begin.setText(r.begin);
    if (!r.end.empty()) form_.Range_End.setText(r.end);
    const CrcResult reply = form_.crc.CRCButtonClick();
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
    finish(JobVerdict::NotAvailable, texts::kRangeInvalid + std::string("CRC"));
    return false;
}

bool WindowJobs::registers(const JobRequest& r) {
    phase(JobProgress::Phase::Reading);
    auto edits = form_.registerEdits();
    bool answered;
    if (r.writes.empty()) {
        answered = form_.registers.UpdateRegistersButtonClick();
    } else {
        for (const RegisterValue& write : r.writes)
            for (std::size_t i = 0; i < edits.size(); ++i)
                if (kRegisterNames[i] == write.name) edits[i]->setText(write.value);
        answered = form_.registers.WriteRegistersButtonClick() && form_.registers.UpdateRegistersButtonClick();
    }
    for (std::size_t i = 0; i < edits.size(); ++i)
        result_.registers.push_back({std::string(kRegisterNames[i]), edits[i]->text()});
    if (answered) return true;
    finish(JobVerdict::NoAnswer, texts::kRegistersTimedOut);
    return false;
}

}  // namespace qs
