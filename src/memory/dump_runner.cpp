/*
 * Reads an address range back from the chip on a worker thread and delivers it as raw records or a
 * listing, to the terminal or a file. Execute calls run for the work, then finish, then publishes
 * the outcome. Inside run, readRecords fills reply_ and yields the record text, createOutputFile
 * opens a target if one was asked for, and show checks the records before any output. Window steps
 * go through onMain, and DumpProceed carries a cancel from other threads into the run.
 */
#include "memory/dump_runner.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "hex/hex_check_message.h"
#include "protocol/outcome_texts.h"

namespace qs {
DumpRunner::DumpRunner(DumpContext context, DumpRequest request) : context_(context), request_(std::move(request)) {}

// The join has to happen here, not only in the base destructor: reply_, context_ and the atomics
// are destroyed before the base part, and a running Execute still uses them.
DumpRunner::~DumpRunner() { join(); }

void DumpRunner::CancelDump() {
    // Cleared before the wait is woken, so the flag already reads false when the worker resumes.
    DumpProceed = false;
    context_.channel.CancelWait();
}

void DumpRunner::Execute() {
    // The output file is local to run, so it is gone before finish leaves the busy state.
    const DumpOutcome outcome = run();
    finish();
    // Stored last: whoever sees a value other than Running knows the busy state has already been
    // left.
    outcome_ = outcome;
}

void DumpRunner::finish() {
    onMain([this] {
        context_.busy.LeaveBusyMode();
        if (context_.ui.Memo1.canFocus()) context_.ui.Memo1.setFocus();
    });
}

DumpOutcome DumpRunner::run() {
    onMain([this] { context_.busy.EnterBusyMode(); });
    context_.terminal.AddTerminalLine("");
    DumpOutcome outcome = DumpOutcome::Done;
    std::optional<std::string> text = readRecords(outcome);
    if (!text) return outcome;

    std::optional<OutputFile> file;
    std::string fullPath;
    // The dialog opens only after records have arrived, so a refused, cancelled or unanswered read
    // creates no file.
    if (request_.toFile && !createOutputFile(file, fullPath, outcome)) return outcome;
    return show(*text, file ? &*file : nullptr, fullPath);
}

std::optional<std::string> DumpRunner::readRecords(DumpOutcome& outcome) {
    Terminal& terminal = context_.terminal;
    // CANCEL may come before the wait has begun (the range is read on the
    // main thread first): DumpProceed then stops the command from going out.
    reply_ = context_.commands.readRange(request_.memory, context_.crc.fieldRange(), &DumpProceed);
    // Only NoResponse counts as unanswered; a cancelled read passes true here.
    context_.crc.showRangeAnswered(reply_.status != RangeReply::Status::NoResponse);
    switch (reply_.status) {
        case RangeReply::Status::NoResponse:
            outcome = DumpOutcome::NoResponse;
            return std::nullopt;
        case RangeReply::Status::Cancelled:
            outcome = DumpOutcome::Cancelled;
            return std::nullopt;
        case RangeReply::Status::NoData:
            terminal.AddTerminalLine(texts::kNoDumpData);
            outcome = DumpOutcome::NoData;
            return std::nullopt;
        case RangeReply::Status::LoaderError:
            terminal.AddTerminalLine(texts::kRangeRefused);
            terminal.ReceiveRouter(reply_.reply);
            outcome = DumpOutcome::LoaderError;
            return std::nullopt;
        case RangeReply::Status::Records:
            break;
    }
    return reply_.records;
}

bool DumpRunner::createOutputFile(std::optional<OutputFile>& file, std::string& fullPath, DumpOutcome& outcome) {
    std::optional<std::string> chosen;
    onMain([&] { chosen = context_.shell.chooseSaveFile(request_.startDirectory); });
    if (!chosen) {
        outcome = DumpOutcome::NoFile;
        return false;
    }
    file.emplace(*chosen);
    if (!file->isOpen()) {
        context_.terminal.AddTerminalLine(texts::kCreateFailed);
        outcome = DumpOutcome::CreateFailed;
        return false;
    }
    // The error_code overload reports failure by an empty path instead of throwing. The chosen
    // name then stands in, as fullPath only feeds the success message.
    std::error_code ignored;
    fullPath = std::filesystem::absolute(*chosen, ignored).string();
    if (fullPath.empty()) fullPath = *chosen;
    return true;
}

DumpOutcome DumpRunner::show(const std::string& text, OutputFile* file, const std::string& fullPath) {
    Terminal& terminal = context_.terminal;
    if (auto message = hexCheckMessage(reply_.check, HexSubject::Data)) {
        onMain([&] { context_.shell.messageBox(BoxKind::Error, *message); });
        // The file stays as created, empty; nothing is written or shown.
        DumpProceed = false;
        terminal.AddTerminalLine("> ");
        return DumpOutcome::BadRecords;
    }
    if (request_.formatted) {
        if (!display(text, file)) return DumpOutcome::WriteFailed;
        if (file) {
            terminal.AddTerminalLine("Wrote results to file " + fullPath);
            file->close();
        }
    } else if (file) {
        // The write result is kept so that the file is closed before either message appears.
        const bool written = file->write(text);
        file->close();
        if (!written) {
            terminal.AddTerminalLine(texts::kWriteFailed);
            return DumpOutcome::WriteFailed;
        }
        terminal.AddTerminalLine("Wrote results to file " + fullPath);
    } else if (DumpProceed) {
        // A cancel that arrives after the reply was taken skips this text, yet the run still
        // prints the prompt and ends as Done.
        terminal.ReceiveRouter(text);
    }
    terminal.AddTerminalLine("> ");
    return DumpOutcome::Done;
}

bool DumpRunner::display(std::string_view text, OutputFile* file) {
    Terminal& terminal = context_.terminal;
    return forEachListingLine(text, [&](const std::string& line) {
        if (!file) {
            terminal.AddTerminalLine(line);
            // Counts the line without a line ending; the file branch adds CR LF itself.
            terminal.CountDisplayed(static_cast<int>(line.size()));
            return true;
        }
        if (file->write(line + "\r\n")) return true;
        terminal.AddTerminalLine(texts::kWriteFailed);
        return false;
    });
}

}  // namespace qs
