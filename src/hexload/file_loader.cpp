#include "hexload/file_loader.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "hexload/busy_state.h"
#include "hexload/data_progress.h"
#include "hex/hex_file.h"
#include "loader/register_panel.h"
#include "platform/paths.h"
#include "protocol/command_channel.h"
#include "protocol/loader_entry.h"
#include "protocol/loader_words.h"
#include "protocol/outcome_texts.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"

namespace qs {
namespace {

using loader::kAnswerWait;
using loader::kBreak;
using loader::kCommandPause;
using loader::kCommandTimeout;
using loader::kEndRecord;
using loader::kLineEnd;
using loader::kPrompt;

constexpr std::uint8_t kLineFeed = '\n';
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

}  // namespace

FileLoader::FileLoader(const FileLoaderLinks& links, Shell& openDialog, std::string loaderCommand,
                       std::string startDirectory)
    : links_(links),
      openDialog_(openDialog),
      loaderCommand_(std::move(loaderCommand)),
      reloadMode_(false),
      startDirectory_(std::move(startDirectory)) {
    start();
}

FileLoader::FileLoader(const FileLoaderLinks& links, std::string filePath, std::string loaderCommand)
    : links_(links),
      openDialog_(links.shell),
      loaderCommand_(std::move(loaderCommand)),
      reloadMode_(true),
      filePath_(std::move(filePath)) {
    start();
}

FileLoader::~FileLoader() {
    // The members go before the base joins: wait here. On the main thread
    // the worker may still need its hand-overs to get there.
    if (links_.main.isMainThread())
        waitServing(links_.main);
    else
        join();
}

void FileLoader::Cancel() {
    recordAccepted_ = false;
    cancelRequested_ = true;
}

std::string FileLoader::directoryOf(const std::string& path) {
    const std::size_t slash = lastPathSeparator(path);
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

const char* FileLoader::refusalMessage(int letter) {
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

std::string FileLoader::progressLine(long percent, bool verify, int fileRetries) {
    std::string line = std::to_string(percent);
    line += verify ? " % verified." : " % loaded.";
    if (fileRetries != 0) line += " (" + std::to_string(fileRetries) + " retries)";
    return line;
}

void FileLoader::errorBox(const char* text) {
    links_.main.runOnMain([this, text] { links_.shell.messageBox(BoxKind::Error, text); });
}

void FileLoader::endFailedStart() {
    links_.main.runOnMain([this] {
        links_.busy.LeaveBusyMode();
        links_.ui.Form1.setCursor(Cursor::Default);
    });
    links_.terminal.router().SetDisplayEnabled(true);
}

void FileLoader::Execute() {
    Terminal& terminal = links_.terminal;
    MainThread& main = links_.main;
    terminal.router().ResetReceiveBuffers();

    std::string path;
    if (reloadMode_) {
        path = filePath_;
    } else {
        std::optional<std::string> chosen;
        main.runOnMain([&] { chosen = openDialog_.chooseFile(startDirectory_); });
        if (!chosen || chosen->empty()) {  // cancelled: nothing has changed
            verdict_ = LoadVerdict::NoFile;
            return;
        }
        path = *chosen;
    }

    main.runOnMain([this] {
        links_.busy.EnterBusyMode();
        links_.ui.Form1.setCursor(Cursor::Hourglass);
    });
    terminal.router().SetDisplayEnabled(false);

    main.runOnMain([this, &path] {
        links_.state.FileDirectory = directoryOf(path);
        links_.state.LastHexFile = path;
        links_.ui.ReloadButton.setEnabled(!links_.state.LastHexFile.empty());
    });

    CheckedHexFile file = readCheckedHexFile(path, links_.state.FixChecksumsOnLoad.load());
    if (file.status == CheckedHexFile::Status::NotOpened) {
        errorBox(texts::kHexNotOpened);
        terminal.AddTerminalLine("Failed to open hex file.");
        endFailedStart();
        verdict_ = LoadVerdict::NotOpened;
        return;
    }
    terminal.AddTerminalLine("Loading file " + path);
    if (file.status == CheckedHexFile::Status::Short) {
        errorBox(texts::kHexShortRead);
        terminal.AddTerminalLine("Aborting load, could not read entire input file.");
        endFailedStart();
        verdict_ = LoadVerdict::ShortRead;
        return;
    }
    const std::string& text = file.text;

    if (file.status == CheckedHexFile::Status::Invalid) {
        errorBox(file.message.c_str());
        main.runOnMain([this] {
            links_.busy.LeaveBusyMode();
            links_.ui.Form1.setCursor(Cursor::Default);
        });
        terminal.AddTerminalLine("Failed to load invalid HEX file.");
        main.runOnMain([this] {
            if (links_.ui.Memo1.canFocus()) links_.ui.Memo1.setFocus();
        });
        terminal.router().SetDisplayEnabled(true);
        verdict_ = LoadVerdict::InvalidHex;
        return;
    }

    const LoadVerdict outcome = transfer(text);
    switch (outcome) {
        case LoadVerdict::Cancelled:
            terminal.AddTerminalLine(texts::kOperationCancelled);
            links_.channel.SendCommandAndWait(kEndRecord, kCommandTimeout);
            break;
        case LoadVerdict::Done:
            // Without its end record the loader would take the next command
            // for a record.
            if (!endsWithEndRecord(text)) {
                terminal.AddTerminalLine(
                    std::string("The file has no end record: sent one so that the loader leaves ") +
                    (isVerify() ? "verify" : "load") + " mode.");
                links_.channel.SendCommandAndWait(kEndRecord, kCommandTimeout);
            }
            terminal.AddTerminalLine(isVerify() ? "File verified." : "Done loading file.");
            break;
        default:  // Failed or Unanswered: the transfer gives no other verdict
            terminal.AddTerminalLine(isVerify() ? texts::kVerifyFailed : texts::kLoadFailed);
            links_.channel.SendCommandAndWait(kEndRecord, kCommandTimeout);
            break;
    }

    main.runOnMain([this] {
        links_.ui.Form1.setCursor(Cursor::Default);
        if (links_.ui.Memo1.canFocus()) links_.ui.Memo1.setFocus();
    });
    terminal.router().SetDisplayEnabled(true);
    terminal.AddTerminalLine("> ");
    main.runOnMain([this] { links_.busy.LeaveBusyMode(); });
    verdict_ = outcome;
}

LoadVerdict FileLoader::transfer(const std::string& text) {
    Terminal& terminal = links_.terminal;
    SerialLink& serial = links_.serial;
    const bool verify = isVerify();

    // What the loader says to the command itself is dropped: the display is
    // off and nothing is captured yet.
    serial.SendBlock(loaderCommand_);
    serial.SendBlock(kLineEnd);
    std::this_thread::sleep_for(kCommandPause);
    terminal.AddTerminalLine("0 % loaded.");
    FileLoadListener* listener = links_.listener;
    DataProgress data(text);
    if (listener) listener->loadProgress(data.progress());

    const std::size_t n = text.size();
    // After the file's own end record the loader leaves its mode with CR LF
    // and its prompt: taken here, so that it never shows after the verdict.
    const std::size_t endRecordLineFeed =
        endsWithEndRecord(text) ? text.find(static_cast<char>(kLineFeed), text.rfind(':')) : std::string::npos;
    std::size_t position = 0;
    std::size_t recordStart = 0;
    int recordRetries = 0;
    int fileRetries = 0;
    long long sent = 0;
    long long shown = 0;
    bool timedOut = false;
    // The file's retry limit is looked at between records only: a retry
    // that has begun goes out whole and is answered, so the loader never
    // gets half a record followed by the end record.
    bool inRecord = false;
    // Attempts of the current record that went unanswered while the loader
    // stayed in its mode: their answers may still be on the way.
    int lateAnswers = 0;

    // An unplugged port ends the load as a silent loader does, without
    // waiting out every retry.
    while (position < n && (recordAccepted_ || recordRetries < kRecordRetryLimit) && !cancelRequested_ &&
           (fileRetries < kFileRetryLimit || inRecord) && !serial.disconnected()) {
        if (!recordAccepted_) {
            recordAccepted_ = true;
            ++recordRetries;
            ++fileRetries;
            fileRetries_ = fileRetries;
            position = recordStart;
        }
        // A record goes out in two writes: what comes before its line feed,
        // then the line feed. One write a byte would cost a system call (and
        // on a USB adapter a transfer) for each.
        const bool lineFeed = text[position] == static_cast<char>(kLineFeed);
        const std::size_t end =
            lineFeed ? position + 1 : std::min(text.find(static_cast<char>(kLineFeed), position), n);
        // A record's answer can only follow its line feed: whatever came
        // before (a stray byte, an echo, an answer that missed its wait) is
        // no answer to this record.
        const bool leavesMode = position == endRecordLineFeed;
        if (lineFeed) terminal.router().ArmFreshCapture(leavesMode);
        serial.SendBlock(std::string_view(text).substr(position, end - position));
        inRecord = !lineFeed;
        for (; position < end; ++position) {
            ++sent;
            const long long percent = sent * 100 / static_cast<long long>(n);
            if (percent == shown) continue;
            terminal.ReplaceLastTerminalLine(progressLine(static_cast<long>(percent), verify, fileRetries));
            shown = percent;
        }
        if (listener && data.update(position, fileRetries)) listener->loadProgress(data.progress());
        if (!lineFeed) continue;

        // Ends as soon as the router has captured the answer.
        terminal.router().waitCaptureDisarmed(kAnswerWait);
        int answer = -1;
        if (!terminal.router().captureArmed())
            answer = leavesMode ? takeEndRecordAnswer() : terminal.router().PopCaptured();
        if (answer < 0) {
            recordAccepted_ = false;
            ++lateAnswers;
            if (recordRetries > 0 && timedOut && recover(recordRetries)) lateAnswers = 0;
            timedOut = true;
            continue;
        }
        if (timedOut) {
            recordRetries = 0;
            timedOut = false;
        }
        // The end record is accepted by its 'G' or by the prompt that ends
        // the mode: the loader's table allows either answer.
        if (answer == kRecordAccepted || (leavesMode && answer == kPrompt)) {
            if (leavesMode && answer == kRecordAccepted) terminal.router().waitCaptured(kPrompt, kCommandTimeout);
            recordStart = position;
            recordRetries = 0;
            if (lateAnswers > 0 && position < n) dropLateAnswers(lateAnswers);
            lateAnswers = 0;
            continue;
        }
        // Anything but 'G' leaves the record unwritten, so it is sent again;
        // only the refusal letters have a message.
        const char* message = refusalMessage(answer);
        if (message && recordRetries == kRecordRetryLimit) errorBox(message);
        recordAccepted_ = false;
    }
    // An answer wait that ran out leaves the capture armed: the loader's
    // next words belong to the terminal again.
    terminal.router().ResetReceiveBuffers();

    if (cancelRequested_) return LoadVerdict::Cancelled;
    if (position >= n && recordAccepted_) return LoadVerdict::Done;
    // timedOut stays on only while the latest attempt went unanswered.
    return timedOut || serial.disconnected() ? LoadVerdict::Unanswered : LoadVerdict::Failed;
}

int FileLoader::takeEndRecordAnswer() {
    Terminal& terminal = links_.terminal;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    for (;;) {
        const int answer = terminal.router().PopCaptured();
        // Line ends may come before the prompt that ends the mode.
        if (answer == '\r' || answer == kLineFeed) continue;
        if (answer >= 0) return answer;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero() || !terminal.router().waitCapturedAny(left)) return -1;
    }
}

void FileLoader::dropLateAnswers(int count) {
    Terminal& terminal = links_.terminal;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (count > 0) {
        terminal.router().ArmCapture(true);  // stays off while bytes are still queued
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero() || !terminal.router().waitCaptureDisarmed(left)) return;
        while (count > 0 && terminal.router().PopCaptured() >= 0) --count;
    }
}

bool FileLoader::restartMode() {
    links_.serial.SendBlock(loaderCommand_);
    links_.serial.SendBlock(kLineEnd);
    // The loader echoes the command: let that pass, as at the start, so it
    // is never taken for a record's answer.
    std::this_thread::sleep_for(kCommandPause);
    links_.terminal.router().ResetReceiveBuffers();
    return true;
}

bool FileLoader::fcntlReportsReady() {
    std::string fcntl;
    // Whether UPDATE worked is not looked at: a failed one leaves the field
    // as it was.
    links_.main.runOnMain([this, &fcntl] {
        links_.registers.UpdateRegistersButtonClick();
        fcntl = links_.ui.Register_FCNTL.text();
    });
    const int value = ParseHex(fcntl, 0, kFcntlDigits);  // -1 for fewer than two hex digits
    return (value & kFcntlReady) != 0 && (value & kFcntlNotReady) == 0;
}

bool FileLoader::recover(int& recordRetries) {
    links_.terminal.AddTerminalLine("Timed out, trying to get loader prompt and continue");
    CommandChannel& channel = links_.channel;

    if (recordRetries == 1) {
        if (channel.SendCommandAndWait(kBreak, kCommandTimeout)) return restartMode();
        recordRetries = 2;
    }

    if (!channel.SendCommandAndWait(kBreak, kCommandTimeout)) return false;
    if (fcntlReportsReady()) return restartMode();
    // The loader is not ready for records: reset the chip into it.
    links_.entry.pulseReset(DtrDrop::Always);
    if (channel.SendCommandAndWait(kLineEnd, kCommandTimeout)) return restartMode();
    recordRetries = kRecordRetryLimit;
    errorBox("Error: FCNTL reported bad value\r\nCould not reset the Q52.");
    return false;
}

}  // namespace qs
