/*
 * Carries out one job on a serial port from start to end and reports it as a verdict with
 * messages. For a load or verify the hex file is checked first; then the port is opened, the chip
 * is reset into its loader and the command is run. Each step returns a verdict, and the first one
 * that is not Success ends the job. The steps share the result, the image text and the register
 * fields kept in the job object. Cancelling is polled between steps, while a CancelWatch
 * interrupts the long transfers and range reads. The session, port and trace are closed before the
 * end is reported.
 */
#include "batch/port_job.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "batch/cancel_watch.h"
#include "batch/headless_port.h"
#include "batch/range_output.h"
#include "hex/hex_check.h"
#include "hex/hex_file.h"
#include "hex/hex_image.h"
#include "hex/hex_patch.h"
#include "protocol/address_range.h"
#include "protocol/baud_rates.h"
#include "protocol/byte_trace.h"
#include "protocol/chunk_router.h"
#include "protocol/command_channel.h"
#include "protocol/loader_clock.h"
#include "protocol/loader_commands.h"
#include "protocol/loader_entry.h"
#include "protocol/loader_words.h"
#include "protocol/outcome_texts.h"

namespace qs {
namespace {

using Clock = std::chrono::steady_clock;

// The window's range fields before anyone types into them.
constexpr char kDefaultBegin[] = "0";
constexpr char kDefaultEnd[] = "3FFF";
// The FCNTL register is taken to be the last in the register order, so a register appended after
// it would make registersRead() return the wrong field.
constexpr std::size_t kFcntlIndex = kRegisterCount - 1;

// Puts CR LF between lines and none at the ends, so several lines make one message. Lines that are
// empty before any text has been added leave no separator.
std::string joined(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

// The loader layer on one open port.
struct LoaderSession {
    // Members are built in the order they are declared: the entry and the commands refer to the
    // channel, and the links refer to all three. That order has to stay, and the session must not
    // be moved or outlive its port.
    LoaderSession(ChunkRouter& router, HeadlessPort& port, ByteTrace* trace)
        : channel(router, port),
          entry(channel, port, systemClock()),
          commands(channel, router),
          links{router, port, channel, entry, commands, systemClock(), trace} {}

    CommandChannel channel;
    LoaderEntry entry;
    LoaderCommands commands;
    TransferLinks links;
};

// Good for a single run, as run() moves the result out. The request and the hooks are held by
// reference and must live until it returns.
class PortJob final : public TransferObserver {
public:
    PortJob(const JobRequest& request, const JobHooks& hooks) : request_(request), hooks_(hooks) {}

    JobResult run() {
        const auto start = Clock::now();
        result_.verdict = runSteps();
        // Closed before the end is reported: the port is free for the next user.
        session_.reset();
        // The session goes first because it refers to the port. The trace is stopped after the
        // port, whose destructor joins the receive thread that may still be writing to it.
        port_.reset();
        trace_.stop();
        report(JobProgress::Phase::Ended);
        // Taken after the final report, so the elapsed time covers closing the port and the
        // progress hook as well.
        result_.elapsed = Clock::now() - start;
        return std::move(result_);
    }

    // ---- TransferObserver: the boxes the file loader shows, as messages ----
    void dataProgress(const LoadProgress& progress) override { report(phase_, progress); }
    void refusedAtLimit(char /*letter*/, const char* message) override { result_.messages.emplace_back(message); }
    void resetFailed() override { result_.messages.emplace_back(texts::kLoaderNotReset); }
    // The recovery reads the registers as UPDATE does and judges by the
    // FCNTL field, which a failed read leaves as it was.
    std::string registersRead(const RegisterReply& reply) override {
        showRegisterReply(reply);
        return registerFields_[kFcntlIndex];
    }

private:
    JobVerdict runSteps() {
        if (request_.command == JobCommand::Load || request_.command == JobCommand::Verify) {
            // Checked before the port is touched, so a bad file sends nothing.
            if (const JobVerdict checked = readHexFile(); checked != JobVerdict::Success) return checked;
        }
        if (const JobVerdict opened = openPort(); opened != JobVerdict::Success) return opened;
        if (cancelled()) return JobVerdict::Cancelled;
        // Cancelling during the entry can look like a silent loader, so the flag is asked again
        // before the failure is called NoAnswer.
        if (!enterLoader()) return cancelled() ? JobVerdict::Cancelled : JobVerdict::NoAnswer;
        if (cancelled()) return JobVerdict::Cancelled;
        return runCommand();
    }

    JobVerdict readHexFile() {
        CheckedHexFile file = readCheckedHexFile(request_.file, request_.fixChecksums);
        switch (file.status) {
            case CheckedHexFile::Status::NotOpened:
                return failure(JobVerdict::FileUnreadable, texts::kHexNotOpened);
            case CheckedHexFile::Status::Short:
                return failure(JobVerdict::FileUnreadable, texts::kHexShortRead);
            case CheckedHexFile::Status::Invalid:
                return failure(JobVerdict::InvalidFile, std::move(file.message));
            case CheckedHexFile::Status::Ready:
                break;
        }
        // Kept for the whole job: the transfer, the later verify and the CRC span all work from
        // this text, including a serial number patched into it.
        hexText_ = std::move(file.text);
        return JobVerdict::Success;
    }

    JobVerdict openPort() {
        report(JobProgress::Phase::Opening);
        // Refused before the text is converted to a rate and before a trace file is created.
        if (!isListedBaudText(request_.baudText))
            return failure(JobVerdict::NotAvailable, "No such baud rate in the list: " + request_.baudText);
        // Stays null when no trace file is asked for, and the port and the session then skip
        // tracing.
        ByteTrace* trace = nullptr;
        if (!request_.traceFile.empty()) {
            if (!trace_.start(request_.traceFile))
                return failure(JobVerdict::OutputFailed, "Failed to create the trace file: " + request_.traceFile);
            trace = &trace_;
        }
        PortOpening opening =
            HeadlessPort::open(request_.port, baudRateFromText(request_.baudText), router_, request_.reset, trace);
        if (!opening.port) {
            for (std::string& line : opening.failure) result_.messages.push_back(std::move(line));
            return JobVerdict::PortUnavailable;
        }
        port_ = std::move(opening.port);
        // The port must already be in its member here, since the session keeps references to it
        // and to the router.
        session_ = std::make_unique<LoaderSession>(router_, *port_, trace);
        session_->entry.setPauses(request_.reset.pulse, request_.reset.loaderWait);
        // A line without modem lines (a pseudo-terminal, or no reset wired)
        // gains nothing from the reset's pauses; the loader answers CR LF
        // all the same.
        session_->entry.setWithoutResetLine(WithoutResetLine::AwaitGreeting);
        return JobVerdict::Success;
    }

    bool enterLoader() {
        report(JobProgress::Phase::EnteringLoader);
        // The reset comes before the prompt is looked for, since a chip still running its own
        // program would not give the loader's prompt.
        session_->entry.resetIntoLoader(DtrDrop::WhenRaised);
        if (session_->entry.takePrompt()) return true;
        const auto& lines = texts::kNoLoaderLines;
        // The three lines go in as one message, so the caller shows them together.
        result_.messages.push_back(joined({lines[0], lines[1], lines[2]}));
        return false;
    }

    JobVerdict runCommand() {
        switch (request_.command) {
            case JobCommand::Reset:
                return JobVerdict::Success;
            case JobCommand::Erase:
                return erase();
            case JobCommand::Load:
                return load();
            case JobCommand::Verify:
                // A verify that erases first compares the file with an erased chip, so the erase
                // has to succeed before the records are sent.
                if (request_.eraseFirst) {
                    const JobVerdict erased = erase();
                    if (erased != JobVerdict::Success) return erased;
                }
                return transferFile(true);
            case JobCommand::Crc:
                report(JobProgress::Phase::Reading);
                // The range is checked before the CRC command goes out, although the chip has been
                // reset into its loader by then.
                if (const auto refused = refusedRange("CRC")) return *refused;
                return crc(commandRange());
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

    // The serial number is settled before the erase, so a missing number or an overlap leaves the
    // chip's contents alone. Cancelling is looked at between the steps, as each may take long or
    // change the chip.
    JobVerdict load() {
        if (request_.serialAddress) {
            if (const JobVerdict given = giveSerial(); given != JobVerdict::Success) return given;
            if (cancelled()) return JobVerdict::Cancelled;
        }
        if (request_.eraseFirst) {
            const JobVerdict erased = erase();
            if (erased != JobVerdict::Success) return erased;
            if (cancelled()) return JobVerdict::Cancelled;
        }
        const JobVerdict loaded = transferFile(false);
        if (loaded != JobVerdict::Success) return loaded;
        if (request_.verifyAfter) {
            if (cancelled()) return JobVerdict::Cancelled;
            if (const JobVerdict verified = transferFile(true); verified != JobVerdict::Success) return verified;
        }
        if (!request_.crcAfterLoad) return JobVerdict::Success;
        return crcOfImage();
    }

    // The chip's number goes into this chip's copy of the image.
    JobVerdict giveSerial() {
        // Without a hook the grant is empty and the job ends as NotAvailable, before anything is
        // erased or loaded.
        SerialGrant grant = hooks_.takeSerial ? hooks_.takeSerial() : SerialGrant{};
        if (!grant.number) return failure(JobVerdict::NotAvailable, std::move(grant.message));
        // Recorded before the overlap check and the load, so the caller learns which number was
        // taken even when the job fails afterwards.
        result_.serial = grant.number;
        if (auto refused =
                serialFieldRefusal(hexText_, *request_.serialAddress, grant.bytes.size(), request_.serialOverwrite))
            return failure(JobVerdict::InvalidFile, std::move(*refused));
        // Patched after the overlap check, which has to see the image as it was. Verify and CRC
        // read the same text, so they expect the number too.
        patchHexText(hexText_, *request_.serialAddress, grant.bytes);
        return JobVerdict::Success;
    }

    // The span from the image's lowest address to its highest, where the
    // loader can compute a CRC of it.
    JobVerdict crcOfImage() {
        const ImageReading reading = imageFromRecords(hexText_);
        // An image that cannot be read or has no span leaves the CRC out, and the load still
        // counts as a success.
        const auto span = reading.image ? imageSpan(*reading.image) : std::nullopt;
        if (!span) return JobVerdict::Success;
        char first[8], last[8];
        std::snprintf(first, sizeof first, "%04X", static_cast<unsigned>(span->first));
        std::snprintf(last, sizeof last, "%04X", static_cast<unsigned>(span->last));
        // Memory that cannot be read back or a range the loader does not take also skips the CRC
        // without failing the job. For a span from 0 to 0x1A2F the range reported is "0000-1A2F".
        if (!canReadBack(request_.memory) || !rangeIsValid(first, last)) return JobVerdict::Success;
        result_.crcRange = std::string(first) + "-" + last;
        return crc({rangeField(first), rangeField(last)});
    }

    JobVerdict erase() {
        report(JobProgress::Phase::Erasing);
        switch (session_->commands.erase().outcome) {
            case EraseOutcome::Erased:
                return JobVerdict::Success;
            case EraseOutcome::NoResponse:
                return failure(JobVerdict::NoAnswer, texts::kEraseNoResponse);
            case EraseOutcome::LongReply:
                break;
        }
        // The loader did answer, so this is a refusal and not a missing answer.
        return failure(JobVerdict::Refused, texts::kEraseLongReply);
    }

    // ---- Load and verify ----

    JobVerdict transferFile(bool verify) {
        // Set before the transfer starts, because dataProgress() reports under this phase while
        // the records go out.
        phase_ = verify ? JobProgress::Phase::Verifying : JobProgress::Phase::Loading;
        report(phase_);
        const std::string_view command =
            verify ? verifyCommand(request_.memory) : loadCommand(request_.memory, request_.loadBlind);
        RecordTransfer transfer(session_->links, std::string(command), *this);
        // Whatever came before belongs to no record.
        router_.ResetReceiveBuffers();
        // The cancel runs on the watch's thread. The watch is declared after the transfer, so it
        // is destroyed first and cannot call into a transfer that is gone.
        CancelWatch watch(hooks_.cancel, kCancelPoll, [&transfer] { transfer.cancel(); });
        const LoadVerdict verdict = transfer.run(hexText_);
        // After this no cancel can arrive, so the end record below is not cut off and fired() has
        // its final value.
        watch.end();
        // The loader must leave its mode before it takes a command again.
        if (RecordTransfer::needsEndRecord(verdict, hexText_)) transfer.sendEndRecord();
        // A cancel can land just as the transfer finishes. The chip is then still brought back to
        // the prompt, but the verdict of the transfer stands.
        if (watch.fired()) returnToPrompt();
        // Added up over the job: 2 retries in the load and 1 in the verify give 3.
        result_.retries += transfer.fileRetries();
        return transferVerdict(verdict, verify);
    }

    JobVerdict transferVerdict(LoadVerdict verdict, bool verify) {
        const char* failedLine = verify ? texts::kVerifyFailed : texts::kLoadFailed;
        switch (verdict) {
            case LoadVerdict::Done:
                return JobVerdict::Success;
            case LoadVerdict::Failed:
                return failure(JobVerdict::Refused, failedLine);
            case LoadVerdict::Unanswered:
                // The window's verdict line, then why no answer came.
                failure(JobVerdict::NoAnswer, failedLine);
                // A port that has gone and a loader that fell silent both end a transfer
                // unanswered; the port's own flag tells which to report.
                return failure(JobVerdict::NoAnswer, port_->disconnected()
                                                         ? "Serial port " + request_.port + " was disconnected."
                                                         : std::string("The loader stopped answering."));
            case LoadVerdict::Cancelled:
                return failure(JobVerdict::Cancelled, texts::kOperationCancelled);
            case LoadVerdict::InvalidHex:
                return JobVerdict::InvalidFile;
            case LoadVerdict::NotOpened:
            case LoadVerdict::ShortRead:
                return JobVerdict::FileUnreadable;
            case LoadVerdict::NoFile:
            case LoadVerdict::Running:
                break;
        }
        return JobVerdict::NotAvailable;
    }

    // CANCEL's way back to the prompt: what the loader says meanwhile is
    // dropped, the chip is reset into its loader and woken with CR LF.
    void returnToPrompt() {
        // The discarding must be switched off again afterwards, or the answers to later commands
        // would be dropped as well.
        router_.setDiscardReceived(true);
        session_->entry.wakeAfterCancel();
        router_.setDiscardReceived(false);
    }

    // ---- CRC, Dump and Display ----

    RangeTexts rangeTexts() const {
        // The defaults apply when both fields are empty. With "100" as the begin and no end, the
        // pair is passed on as it is and left to the range check.
        if (request_.begin.empty() && request_.end.empty()) return {kDefaultBegin, kDefaultEnd};
        return {request_.begin, request_.end};
    }

    // The window disables CRC, Dump and Display for memory it cannot read,
    // and refuses a range its check marks red.
    std::optional<JobVerdict> refusedRange(std::string_view operation) {
        // Memory comes before the range, so a job wrong in both respects is told about the memory.
        if (!canReadBack(request_.memory))
            return failure(JobVerdict::NotAvailable, texts::rangeNotAvailable(operation, request_.memory));
        const RangeTexts fields = rangeTexts();
        if (!rangeIsValid(fields.begin, fields.end))
            return failure(JobVerdict::NotAvailable, texts::kRangeInvalid + std::string(operation));
        return std::nullopt;
    }

    RangeTexts commandRange() const {
        // Built from the same texts that refusedRange() checked, so callers ask that first and the
        // command carries a range that passed.
        const RangeTexts fields = rangeTexts();
        return {rangeField(fields.begin), rangeField(fields.end)};
    }

    JobVerdict crc(const RangeTexts& range) {
        CrcReply reply = session_->commands.crc(request_.memory, range);
        switch (reply.status) {
            case CrcReply::Status::Value:
                result_.crc = std::move(reply.value);
                return JobVerdict::Success;
            case CrcReply::Status::NoResponse:
                return failure(JobVerdict::NoAnswer, texts::kRangeNoResponse);
            case CrcReply::Status::NoValue:
                break;
        }
        // The loader's own words are added, since it answered but gave no value.
        return failure(JobVerdict::Refused, texts::kCrcNoValue + reply.reply);
    }

    JobVerdict dump(bool formatted) {
        report(JobProgress::Phase::Reading);
        if (const auto refused = refusedRange(formatted ? "Display" : "Dump")) return *refused;
        // Declared before the watch, whose thread writes to it, so that it outlives that thread.
        std::atomic<bool> proceed{true};
        CancelWatch watch(hooks_.cancel, kCancelPoll, [&] {
            // Cleared before the wait is broken, so that the reading thread already finds it false
            // when it wakes.
            proceed = false;
            session_->channel.CancelWait();
        });
        const RangeReply reply = session_->commands.readRange(request_.memory, commandRange(), &proceed);
        // The watch is ended before the wake-up below, so that a late CancelWait() cannot break
        // the loader's answer to it.
        watch.end();
        if (watch.fired()) returnToPrompt();
        switch (reply.status) {
            case RangeReply::Status::Records:
                return keepRangeRecords(reply.records, reply.check, formatted, request_.outputFile, result_);
            case RangeReply::Status::NoResponse:
                return failure(JobVerdict::NoAnswer, texts::kRangeNoResponse);
            // Adds no message, unlike a cancelled load or verify; the verdict alone says it.
            case RangeReply::Status::Cancelled:
                return JobVerdict::Cancelled;
            case RangeReply::Status::NoData:
                return failure(JobVerdict::Refused, texts::kNoDumpData);
            case RangeReply::Status::LoaderError:
                break;
        }
        return failure(JobVerdict::Refused, std::string(texts::kRangeRefused) + "\r\n" + reply.reply);
    }

    // ---- Registers: the window's ten edits, empty until a read fills them ----

    JobVerdict readRegisters() {
        report(JobProgress::Phase::Reading);
        const RegisterReply reply = session_->commands.readRegisters();
        const bool read = showRegisterReply(reply);
        // Taken even after a failed read, so the result shows the values that did come, with the
        // others empty.
        takeRegisters();
        if (read) return JobVerdict::Success;
        // A read that timed out or could not be read has said so; a bare
        // prompt or a short answer is refused too.
        if (reply.status == RegisterReply::Status::NoResponse) return JobVerdict::NoAnswer;
        if (reply.status == RegisterReply::Status::Unparsable) return JobVerdict::Refused;
        return failure(JobVerdict::Refused, "Could not parse the register data.");
    }

    JobVerdict writeRegisters() {
        report(JobProgress::Phase::Reading);
        std::array<bool, kRegisterCount> changed{};
        for (const RegisterValue& write : request_.writes) {
            for (std::size_t i = 0; i < kRegisterCount; ++i) {
                // The fields are empty before a read, so a write of an empty value changes
                // nothing. Two writes to one register, 12 and then 34, leave 34 in the field and
                // send a single command.
                if (kRegisterNames[i] != write.name || registerFields_[i] == write.value) continue;
                registerFields_[i] = write.value;
                changed[i] = true;
            }
        }
        bool answered = true;
        for (std::size_t i = 0; i < kRegisterCount; ++i) {
            // An invalid value is dropped silently; the read below shows the chip's.
            if (!changed[i] || !IsHexText(registerFields_[i], kRegisterDigits)) continue;
            // A failed write does not stop the others; each failure adds its own message.
            if (session_->commands.writeRegister(kRegisterNames[i], registerFields_[i])) continue;
            // As the window says it, the command without its line end.
            std::string command = LoaderCommands::writeCommand(kRegisterNames[i], registerFields_[i]);
            // Relies on writeCommand() ending its text with the loader's line end, which has no
            // place in a message.
            command.resize(command.size() - loader::kLineEnd.size());
            result_.messages.push_back(texts::kCommandFailed + command);
            answered = false;
        }
        // The read stands left of the && so that it happens even when a write has failed; the
        // other way round it would be skipped and the result would not show what the chip holds.
        answered = showRegisterReply(session_->commands.readRegisters()) && answered;
        takeRegisters();
        if (answered) return JobVerdict::Success;
        // The writes or the read have said why, unless the answer was short.
        if (!result_.messages.empty()) return JobVerdict::NoAnswer;
        return failure(JobVerdict::NoAnswer, "The registers read back were incomplete.");
    }

    // As UPDATE shows a read: the values that came go into the fields.
    // Returns whether all ten came.
    bool showRegisterReply(const RegisterReply& reply) {
        // Leaves the fields as they were, so values from an earlier read or write remain.
        if (reply.status == RegisterReply::Status::NoResponse) {
            result_.messages.emplace_back(texts::kRegistersTimedOut);
            return false;
        }
        // A short answer updates the registers it contains and leaves the others alone.
        for (std::size_t i = 0; i < kRegisterCount; ++i)
            if (reply.values[i]) registerFields_[i] = *reply.values[i];
        if (reply.status == RegisterReply::Status::Unparsable)
            result_.messages.emplace_back(texts::kRegistersUnparsable);
        return reply.status == RegisterReply::Status::Read;
    }

    void takeRegisters() {
        // Cleared first so that a second call replaces the list. Each register gets an entry, with
        // an empty value if none was read.
        result_.registers.clear();
        for (std::size_t i = 0; i < kRegisterCount; ++i)
            result_.registers.push_back({std::string(kRegisterNames[i]), registerFields_[i]});
    }

    // ---- Helpers ----

    bool cancelled() const { return hooks_.cancel && hooks_.cancel->load(); }

    // Adds `message` to what the job says and returns `verdict`.
    JobVerdict failure(JobVerdict verdict, std::string message) {
        result_.messages.push_back(std::move(message));
        return verdict;
    }

    void report(JobProgress::Phase phase, const LoadProgress& transfer = {}) {
        // The hook runs on the thread that reports and holds the job up until it returns.
        if (hooks_.progress) hooks_.progress({phase, transfer});
    }

    const JobRequest& request_;
    const JobHooks& hooks_;
    JobResult result_;
    std::string hexText_;  // Load, Verify: the checked, normalised file
    std::array<std::string, kRegisterCount> registerFields_{};
    JobProgress::Phase phase_ = JobProgress::Phase::Loading;
    // In this order: the port's receive thread routes into the router and
    // traces into the trace, and the session talks through the port.
    ByteTrace trace_;
    ChunkRouter router_;
    std::unique_ptr<HeadlessPort> port_;
    std::unique_ptr<LoaderSession> session_;
};

}  // namespace

std::optional<std::string> serialFieldRefusal(std::string_view hexText, std::uint32_t address, std::size_t size,
                                              bool overwrite) {
    if (overwrite) return std::nullopt;
    // Looks for the first address in the field that the image already fills. With a field of 8
    // bytes at 0x7FF0 and image data at 0x7FF4, the refusal names 0x7FF4.
    const auto held = firstHeldAddress(hexText, address, size);
    if (!held) return std::nullopt;
    // Large enough with room over: the fixed text is 81 characters, and two addresses of 8 digits
    // and a size of 20 bring it to 117.
    char text[160];
    std::snprintf(text, sizeof text,
                  "The serial number's field at 0x%04X (%zu bytes) would write over the image's data at 0x%04X.",
                  static_cast<unsigned>(address), size, static_cast<unsigned>(*held));
    return std::string(text);
}

// Blocks until the job has ended and the port is closed, so a caller that wants to cancel sets the
// hook's flag from another thread or from the progress hook.
JobResult runPortJob(const JobRequest& request, const JobHooks& hooks) {
    PortJob job(request, hooks);
    return job.run();
}

}  // namespace qs
