/*
 * Carries one load or verify from the chosen path to the verdict on a worker thread. Execute picks
 * the path, enters the busy state, has the file read and checked, and passes the text to the
 * record transfer, which reports back through the observer methods at the end. Window changes go
 * through runOnMain, which waits, so lambdas may capture locals by reference. Once beginBusy has
 * run, each way out has to leave the busy state, reset the cursor and switch the terminal display
 * on again.
 */
#include "hexload/file_loader.h"

#include "hex/hex_file.h"
#include "loader/register_panel.h"
#include "platform/paths.h"
#include "protocol/outcome_texts.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/busy_state.h"

namespace qs {
namespace {

// The values are matched by position, so their order has to follow TransferLinks.
TransferLinks transferLinks(const FileLoaderLinks& links) {
    return {links.terminal.router(), links.serial,  links.channel,         links.entry,
            links.commands,          links.clock,   &links.serial.trace()};
}

}  // namespace

FileLoader::FileLoader(const FileLoaderLinks& links, Shell& openDialog, std::string loaderCommand,
                       std::string startDirectory)
    : links_(links),
      openDialog_(openDialog),
      reloadMode_(false),
      startDirectory_(std::move(startDirectory)),
      transfer_(transferLinks(links), std::move(loaderCommand), *this) {
    // Started in the body, when all members, verdict_ included, are constructed; the worker uses
    // them at once.
    start();
}

FileLoader::FileLoader(const FileLoaderLinks& links, std::string filePath, std::string loaderCommand,
                       std::optional<FileJobOptions> job)
    : links_(links),
      openDialog_(links.shell),
      reloadMode_(true),
      filePath_(std::move(filePath)),
      job_(std::move(job)),
      transfer_(transferLinks(links), std::move(loaderCommand), *this) {
    start();
}

// A plain join on the main thread could deadlock: the worker would wait in runOnMain for the main
// thread, which would be waiting for the worker.
FileLoader::~FileLoader() {
    // The members go before the base joins: wait here. On the main thread
    // the worker may still need its hand-overs to get there.
    if (links_.main.isMainThread())
        waitServing(links_.main);
    else
        join();
}

void FileLoader::Cancel() { transfer_.cancel(); }

std::string FileLoader::directoryOf(const std::string& path) {
    const std::size_t slash = lastPathSeparator(path);
    // A file directly under the root, such as "/a.hex", gives an empty directory, not "/".
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

std::string FileLoader::progressLine(long percent, bool verify, int fileRetries) {
    std::string line = std::to_string(percent);
    line += verify ? " % verified." : " % loaded.";
    if (fileRetries != 0) line += " (" + std::to_string(fileRetries) + " retries)";
    return line;
}

// Only the pointer is captured. That holds because the worker waits here until the box call has
// returned, so the caller's string need only live through this call.
void FileLoader::errorBox(const char* text) {
    links_.main.runOnMain([this, text] { links_.shell.messageBox(BoxKind::Error, text); });
}

// Undoes beginBusy for a file that never reached the transfer; FileDirectory and LastHexFile keep
// the new path.
void FileLoader::endFailedStart() {
    links_.main.runOnMain([this] {
        links_.busy.LeaveBusyMode();
        links_.ui.Form1.setCursor(Cursor::Default);
    });
    links_.terminal.router().SetDisplayEnabled(true);
}

void FileLoader::Execute() {
    // After RELOAD the loader's answer to the erase command is still buffered; the transfer has to
    // begin without it.
    links_.terminal.router().ResetReceiveBuffers();
    const std::optional<std::string> path = choosePath();
    if (!path) {  // cancelled: nothing has changed
        verdict_ = LoadVerdict::NoFile;
        return;
    }
    beginBusy(*path);
    const std::optional<std::string> text = readFile(*path);
    // readFile has already reported the failure, set verdict_ and restored the window.
    if (!text) return;
    finish(transfer_.run(*text), *text);
}

std::optional<std::string> FileLoader::choosePath() {
    if (reloadMode_) return filePath_;
    std::optional<std::string> chosen;
    links_.main.runOnMain([&] { chosen = openDialog_.chooseFile(startDirectory_); });
    // An empty name counts as a cancelled dialog too.
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen;
}

void FileLoader::beginBusy(const std::string& path) {
    links_.main.runOnMain([this] {
        links_.busy.EnterBusyMode();
        links_.ui.Form1.setCursor(Cursor::Hourglass);
    });
    links_.terminal.router().SetDisplayEnabled(false);
    // The path is recorded before the file is read, so RELOAD will name this file even if opening
    // or checking it fails. While Busy is on, the same button acts as CANCEL.
    links_.main.runOnMain([this, &path] {
        links_.state.FileDirectory = directoryOf(path);
        links_.state.LastHexFile = path;
        links_.ui.ReloadButton.setEnabled(!links_.state.LastHexFile.empty());
    });
}

std::optional<std::string> FileLoader::readFile(const std::string& path) {
    Terminal& terminal = links_.terminal;
    // A job's own setting replaces the window's option entirely, even when it is false. The option
    // is read once, so changing it later does not affect this run.
    const bool fixChecksums = job_ ? job_->fixChecksums : links_.state.FixChecksumsOnLoad.load();
    CheckedHexFile file = readCheckedHexFile(path, fixChecksums);
    // Handled ahead of the switch so that "Loading file" appears only for a file that could be
    // opened.
    if (file.status == CheckedHexFile::Status::NotOpened) {
        errorBox(texts::kHexNotOpened);
        terminal.AddTerminalLine("Failed to open hex file.");
        endFailedStart();
        verdict_ = LoadVerdict::NotOpened;
        return std::nullopt;
    }
    terminal.AddTerminalLine("Loading file " + path);
    switch (file.status) {
        case CheckedHexFile::Status::Short:
            errorBox(texts::kHexShortRead);
            terminal.AddTerminalLine("Aborting load, could not read entire input file.");
            endFailedStart();
            verdict_ = LoadVerdict::ShortRead;
            return std::nullopt;
        // Does the work of endFailedStart in separate steps, because the terminal line and the
        // focus change come between leaving the busy state and switching the display on.
        case CheckedHexFile::Status::Invalid:
            errorBox(file.message.c_str());
            links_.main.runOnMain([this] {
                links_.busy.LeaveBusyMode();
                links_.ui.Form1.setCursor(Cursor::Default);
            });
            terminal.AddTerminalLine("Failed to load invalid HEX file.");
            links_.main.runOnMain([this] {
                if (links_.ui.Memo1.canFocus()) links_.ui.Memo1.setFocus();
            });
            terminal.router().SetDisplayEnabled(true);
            verdict_ = LoadVerdict::InvalidHex;
            return std::nullopt;
        case CheckedHexFile::Status::NotOpened:
        case CheckedHexFile::Status::Ready:
            break;
    }
    // The text is a member of a local, which a return would copy without the explicit move.
    return std::move(file.text);
}

void FileLoader::finish(LoadVerdict outcome, const std::string& text) {
    Terminal& terminal = links_.terminal;
    // Settled once, since both the message below and the sending depend on it. It is not tied to
    // Done: another verdict can call for the end record too, but then no extra line explains it.
    const bool endRecordDue = RecordTransfer::needsEndRecord(outcome, text);
    switch (outcome) {
        case LoadVerdict::Cancelled:
            terminal.AddTerminalLine(texts::kOperationCancelled);
            break;
        case LoadVerdict::Done:
            if (endRecordDue)
                terminal.AddTerminalLine(
                    std::string("The file has no end record: sent one so that the loader leaves ") +
                    (isVerify() ? "verify" : "load") + " mode.");
            break;
        default:  // Failed or Unanswered: the transfer gives no other verdict
            terminal.AddTerminalLine(isVerify() ? texts::kVerifyFailed : texts::kLoadFailed);
            break;
    }
    if (endRecordDue) transfer_.sendEndRecord();
    // Comes after the end record, so success is reported only when that call has returned.
    if (outcome == LoadVerdict::Done) terminal.AddTerminalLine(isVerify() ? "File verified." : "Done loading file.");

    links_.main.runOnMain([this] {
        links_.ui.Form1.setCursor(Cursor::Default);
        if (links_.ui.Memo1.canFocus()) links_.ui.Memo1.setFocus();
    });
    terminal.router().SetDisplayEnabled(true);
    terminal.AddTerminalLine("> ");
    // Known before the busy state ends: what follows a load looks at it.
    verdict_ = outcome;
    // Last on purpose: while Busy is on, HexLoad::endedWorker reports no ended worker, and once it
    // is off it waits for this thread to finish. Work added after this point would run with the
    // window already released.
    links_.main.runOnMain([this] { links_.busy.LeaveBusyMode(); });
}

// Adds the line that characterPercent then overwrites; without it the first percentage would
// replace the line printed before.
void FileLoader::transferStarted() { links_.terminal.AddTerminalLine("0 % loaded."); }

void FileLoader::characterPercent(long percent, int fileRetries) {
    links_.terminal.ReplaceLastTerminalLine(progressLine(percent, isVerify(), fileRetries));
}

void FileLoader::dataProgress(const LoadProgress& progress) {
    // Runs on the worker's thread. The callback is tested as well as the job, because calling an
    // empty std::function throws.
    if (job_ && job_->dataProgress) job_->dataProgress(progress);
}

void FileLoader::refusedAtLimit(char, const char* message) { errorBox(message); }

void FileLoader::recoveryStarted() {
    links_.terminal.AddTerminalLine("Timed out, trying to get loader prompt and continue");
}

// The text is taken from the field in the same hand-over that updates it, so the result matches
// what the window shows; after a failed read that is the earlier value.
std::string FileLoader::registersRead(const RegisterReply& reply) {
    std::string fcntl;
    // Shown as UPDATE shows it; a failed read leaves the field as it was.
    links_.main.runOnMain([this, &reply, &fcntl] {
        links_.registers.showRegisterReply(reply);
        fcntl = links_.ui.Register_FCNTL.text();
    });
    return fcntl;
}

void FileLoader::resetFailed() { errorBox(texts::kLoaderNotReset); }

}  // namespace qs
