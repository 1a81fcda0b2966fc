#include "batch/port_job.h"

#include <filesystem>
#include <memory>

#include "app/form1.h"
#include "batch/result_shell.h"
#include "hex/hex_file.h"
#include "memory/dump_runner.h"
#include "platform/files.h"
#include "platform/main_thread.h"
#include "platform/serial_device.h"
#include "platform/whole_file.h"
#include "protocol/loader_words.h"
#include "protocol/outcome_texts.h"

namespace qs {
namespace {

using Clock = std::chrono::steady_clock;

// A receive thread that opened its device but could not set the line up
// reports it only in the terminal: give up on it after this long.
constexpr std::chrono::seconds kOpenTimeout{5};

std::string joined(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

class PortJob final : public FileLoadListener {
public:
    PortJob(const JobRequest& request, const JobHooks& hooks)
        : request_(request), hooks_(hooks), form_(main_, shell_, {}, PreferencesFile::Untouched) {
        form_.hexLoad.setListener(this);
    }

    JobResult run() {
        const auto start = Clock::now();
        result_.verdict = runSteps();
        takeBoxes();
        report(JobProgress::Phase::Ended);
        result_.elapsed = Clock::now() - start;
        return std::move(result_);
    }

    void loadProgress(const LoadProgress& progress) override { report(phase_.load(), progress); }

private:
    JobVerdict runSteps() {
        if (request_.command == JobCommand::Load || request_.command == JobCommand::Verify) {
            // Checked before the port is touched, so a bad file sends nothing.
            const CheckedHexFile file = readCheckedHexFile(request_.file, request_.fixChecksums);
            switch (file.status) {
                case CheckedHexFile::Status::NotOpened:
                    return failure(JobVerdict::FileUnreadable, texts::kHexNotOpened);
                case CheckedHexFile::Status::Short:
                    return failure(JobVerdict::FileUnreadable, texts::kHexShortRead);
                case CheckedHexFile::Status::Invalid:
                    return failure(JobVerdict::InvalidFile, file.message);
                case CheckedHexFile::Status::Ready:
                    break;
            }
        }
        setOptions();
        if (const JobVerdict opened = openPort(); opened != JobVerdict::Success) return opened;
        if (cancelled()) return JobVerdict::Cancelled;
        if (!enterLoader()) return cancelled() ? JobVerdict::Cancelled : JobVerdict::NoAnswer;
        if (cancelled()) return JobVerdict::Cancelled;
        return runCommand();
    }

    JobVerdict runCommand() {
        switch (request_.command) {
            case JobCommand::Reset:
                return JobVerdict::Success;
            case JobCommand::Erase:
                return erase();
            case JobCommand::Load: {
                if (request_.eraseFirst) {
                    const JobVerdict erased = erase();
                    if (erased != JobVerdict::Success) return erased;
                    if (cancelled()) return JobVerdict::Cancelled;
                }
                const JobVerdict loaded = transferFile(false);
                if (loaded != JobVerdict::Success || !request_.verifyAfter) return loaded;
                if (cancelled()) return JobVerdict::Cancelled;
                return transferFile(true);
            }
            case JobCommand::Verify:
                if (request_.eraseFirst) {
                    const JobVerdict erased = erase();
                    if (erased != JobVerdict::Success) return erased;
                }
                return transferFile(true);
            case JobCommand::Crc:
                return crc();
            case JobCommand::Dump:
                return dump(false);
            case JobCommand::Display:
                return dump(true);
            case JobCommand::ReadRegisters:
                return readRegisters();
            case JobCommand::WriteRegisters:
                return writeRegisters();
        }
        return JobVerdict::NotAvailable;
    }

    // The Options menu and the range fields, as an operator would set them.
    void setOptions() {
        switch (request_.memory) {
            case MemoryType::Flash:
                form_.range.Flash1Click();
                break;
            case MemoryType::External:
                form_.range.External1Click();
                break;
            case MemoryType::Encryption:
                form_.range.Encryption1Click();
                break;
        }
        if (request_.loadBlind != form_.state.LoadBlind) form_.hexLoad.LoadblindLBonFlashLoads1Click();
        if (request_.fixChecksums != form_.state.FixChecksumsOnLoad) form_.range.Fixbadchecksumsonload1Click();
        if (!request_.begin.empty() || !request_.end.empty()) {
            form_.Range_Begin.setText(request_.begin);
            form_.Range_End.setText(request_.end);
        }
    }

    JobVerdict openPort() {
        report(JobProgress::Phase::Opening);
        auto& dialog = form_.PortSelectionDialog;
        dialog.PortSelectionBox.addItem(request_.port);
        dialog.PortSelectionBox.setItemIndex(static_cast<int>(dialog.PortSelectionBox.items().size()) - 1);
        const auto& rates = dialog.BaudSelectionBox.items();
        bool rateListed = false;
        for (std::size_t i = 0; i < rates.size(); ++i) {
            if (rates[i] != request_.baudText) continue;
            dialog.BaudSelectionBox.setItemIndex(static_cast<int>(i));
            rateListed = true;
        }
        if (!rateListed)
            return failure(JobVerdict::NotAvailable, "No such baud rate in the list: " + request_.baudText);

        bool opened = false;
        bool failed = false;
        form_.serial.onOpened = [&] { opened = true; };
        auto closePath = form_.serial.onOpenFailed;
        form_.serial.onOpenFailed = [&, closePath] {
            failed = true;
            if (closePath) closePath();
        };
        form_.OpenPortButton.onClick();
        const auto deadline = Clock::now() + kOpenTimeout;
        main_.waitWhileServing([&] { return opened || failed || cancelled() || Clock::now() >= deadline; },
                               kCancelPoll);
        form_.serial.onOpened = nullptr;
        form_.serial.onOpenFailed = closePath;
        if (opened) return JobVerdict::Success;
        if (failed) return openFailed();
        if (cancelled()) return JobVerdict::Cancelled;
        return failure(JobVerdict::PortUnavailable, "The port opened but its line could not be set up.");
    }

    // The window's own box, then its line for why (no such device, in use
    // by whom, ...) where the system gave a reason.
    JobVerdict openFailed() {
        takeBoxes();
        const std::string reason = form_.serial.lastOpenFailure();
        if (!reason.empty()) result_.messages.push_back(reason);
        return JobVerdict::PortUnavailable;
    }

    bool enterLoader() {
        report(JobProgress::Phase::EnteringLoader);
        // A line without DTR (a pseudo-terminal) gains nothing from the
        // reset's pauses; the loader answers CR LF all the same.
        if (form_.serial.dtrLineWorks()) {
            form_.entry.pulseReset(DtrDrop::WhenRaised);
            form_.entry.awaitStart();
        } else {
            form_.entry.awaitGreeting();
        }
        if (form_.entry.takePrompt()) return true;
        const auto& lines = texts::kNoLoaderLines;
        result_.messages.push_back(joined({lines[0], lines[1], lines[2]}));
        return false;
    }

    JobVerdict erase() {
        report(JobProgress::Phase::Erasing);
        switch (form_.erase.EraseButtonClick()) {
            case EraseOutcome::Erased:
                return JobVerdict::Success;
            case EraseOutcome::NoResponse:
                return failure(JobVerdict::NoAnswer, texts::kEraseNoResponse);
            case EraseOutcome::LongReply:
                break;
        }
        return failure(JobVerdict::Refused, texts::kEraseLongReply);
    }

    JobVerdict transferFile(bool verify) {
        phase_ = verify ? JobProgress::Phase::Verifying : JobProgress::Phase::Loading;
        report(phase_.load());
        // The steps run one after the other: nothing else is under way, so
        // the click starts a new worker.
        shell_.answerFile(request_.file);
        if (verify)
            form_.hexLoad.VerifyButtonClick();
        else
            form_.hexLoad.LoadButtonClick();
        const FileLoader* loader = form_.hexLoad.currentFileLoader();
        waitForWorker([&] { return form_.hexLoad.running(); });
        result_.retries += loader->fileRetries();
        takeBoxes();
        const char* failedLine = verify ? texts::kVerifyFailed : texts::kLoadFailed;
        switch (loader->verdict()) {
            case LoadVerdict::Done:
                return JobVerdict::Success;
            case LoadVerdict::Failed:
                return failure(JobVerdict::Refused, failedLine);
            case LoadVerdict::Unanswered:
                // The window's verdict line, then why no answer came.
                failure(JobVerdict::NoAnswer, failedLine);
                return failure(JobVerdict::NoAnswer, form_.serial.disconnected()
                                                         ? "Serial port " + request_.port + " was disconnected."
                                                         : std::string("The loader stopped answering."));
            case LoadVerdict::Cancelled:
                return failure(JobVerdict::Cancelled, texts::kOperationCancelled);
            case LoadVerdict::InvalidHex:
                return JobVerdict::InvalidFile;  // the box said why
            case LoadVerdict::NotOpened:
            case LoadVerdict::ShortRead:
                return JobVerdict::FileUnreadable;
            case LoadVerdict::NoFile:
            case LoadVerdict::Running:
                break;
        }
        return JobVerdict::NotAvailable;
    }

    JobVerdict crc() {
        report(JobProgress::Phase::Reading);
        // The window disables CRC for encryption memory.
        if (!form_.CRCButton.enabled())
            return failure(JobVerdict::NotAvailable,
                           "CRC is not available for " + form_.Label_MemoryType.caption() + " memory.");
        const CrcResult crc = form_.crc.CRCButtonClick();
        switch (crc.status) {
            case CrcResult::Status::Value:
                result_.crc = crc.value;
                return JobVerdict::Success;
            case CrcResult::Status::NoResponse:
                return JobVerdict::NoAnswer;  // the box said so
            case CrcResult::Status::NoValue:
                return failure(JobVerdict::Refused, "Could not get CRC, response from Q52 holds no value.");
            case CrcResult::Status::NotRun:
                break;
        }
        return failure(JobVerdict::NotAvailable, std::string(texts::kRangeInvalid) + "CRC");
    }

    JobVerdict dump(bool formatted) {
        report(JobProgress::Phase::Reading);
        const char* operation = formatted ? "Display" : "Dump";
        if (!form_.DumpButton.enabled())
            return failure(JobVerdict::NotAvailable, std::string(operation) + " is not available for " +
                                                         form_.Label_MemoryType.caption() + " memory.");
        if (!form_.state.DumpToFile) form_.dump.DumpDisplaytoFile1Click();
        std::optional<TemporaryFile> temporary;
        std::string path = request_.outputFile;
        if (path.empty()) {
            temporary.emplace("quillstar-cli-");
            path = temporary->path();
            if (path.empty()) return failure(JobVerdict::OutputFailed, texts::kCreateFailed);
        }
        if (!form_.state.RangeValid)
            return failure(JobVerdict::NotAvailable, texts::kRangeInvalid + std::string(operation));
        shell_.answerFile(path);
        if (formatted)
            form_.dump.DisplayButtonClick();
        else
            form_.dump.DumpButtonClick();
        const DumpRunner* runner = form_.dump.current();
        waitForWorker([&] { return form_.dump.running(); });
        takeBoxes();
        switch (runner->outcome()) {
            case DumpOutcome::Done:
                if (temporary) result_.output = readWholeFile(path).bytes;
                return JobVerdict::Success;
            case DumpOutcome::NoResponse:
                return JobVerdict::NoAnswer;  // the box said so
            case DumpOutcome::Cancelled:
                return JobVerdict::Cancelled;
            case DumpOutcome::NoData:
                return failure(JobVerdict::Refused, texts::kNoDumpData);
            case DumpOutcome::LoaderError:
                return failure(JobVerdict::Refused, "An error occurred: the loader refused the range (E).");
            case DumpOutcome::BadRecords:
                return JobVerdict::Refused;  // the box said why
            case DumpOutcome::CreateFailed:
                return failure(JobVerdict::OutputFailed, "Failed to create file for writing: " + path);
            case DumpOutcome::WriteFailed:
                return failure(JobVerdict::OutputFailed, "Failed to write to file: " + path);
            case DumpOutcome::NoFile:
            case DumpOutcome::Running:
                break;
        }
        return JobVerdict::NotAvailable;
    }

    JobVerdict readRegisters() {
        report(JobProgress::Phase::Reading);
        const std::size_t boxesBefore = shell_.boxes().size();
        const bool read = form_.registers.UpdateRegistersButtonClick();
        takeRegisters();
        if (read) return JobVerdict::Success;
        // UPDATE warns when the read timed out; an answer it could not read
        // is an error box, or nothing at all for a bare prompt.
        const auto& boxes = shell_.boxes();
        if (boxes.size() > boxesBefore && boxes.back().kind == BoxKind::Warning) return JobVerdict::NoAnswer;
        return failure(JobVerdict::Refused, "Could not parse the register data.");
    }

    JobVerdict writeRegisters() {
        report(JobProgress::Phase::Reading);
        auto edits = form_.registerEdits();
        for (const RegisterValue& write : request_.writes) {
            for (std::size_t i = 0; i < kRegisterNames.size(); ++i)
                if (kRegisterNames[i] == write.name) edits[i]->setText(write.value);
        }
        const bool answered = form_.registers.WriteRegistersButtonClick();
        takeRegisters();
        if (answered) return JobVerdict::Success;
        return failure(JobVerdict::NoAnswer, "A register write or the read back got no answer.");
    }

    void takeRegisters() {
        result_.registers.clear();
        auto edits = form_.registerEdits();
        for (std::size_t i = 0; i < kRegisterNames.size(); ++i)
            result_.registers.push_back({std::string(kRegisterNames[i]), edits[i]->text()});
    }

    // Serves the worker's hand-overs until it has ended; a cancel once it is
    // in the busy state goes through CANCEL, which waits for its end.
    void waitForWorker(const std::function<bool()>& running) {
        for (;;) {
            main_.waitWhileServing([&] { return !running() || (cancelled() && form_.state.Busy); }, kCancelPoll);
            if (!running()) break;
            form_.reload.ReloadButtonClick();
        }
        main_.runPending();
    }

    bool cancelled() const { return hooks_.cancel && hooks_.cancel->load(); }

    JobVerdict failure(JobVerdict verdict, std::string message) {
        takeBoxes();
        result_.messages.push_back(std::move(message));
        return verdict;
    }

    // The boxes shown since the last call become messages, in order.
    void takeBoxes() {
        const auto& boxes = shell_.boxes();
        for (; boxesTaken_ < boxes.size(); ++boxesTaken_) result_.messages.push_back(boxes[boxesTaken_].text);
    }

    void report(JobProgress::Phase phase, const LoadProgress& transfer = {}) {
        if (hooks_.progress) hooks_.progress({phase, transfer});
    }

    const JobRequest& request_;
    const JobHooks& hooks_;
    MainThread main_;  // built on the port thread: it is this window's main thread
    ResultShell shell_;
    TForm1 form_;
    JobResult result_;
    std::size_t boxesTaken_ = 0;
    std::atomic<JobProgress::Phase> phase_{JobProgress::Phase::Loading};
};

}  // namespace

JobResult runPortJob(const JobRequest& request, const JobHooks& hooks) {
    // On the heap: a window with all its controls is too big for a
    // thread's stack.
    auto job = std::make_unique<PortJob>(request, hooks);
    return job->run();
}

}  // namespace qs
