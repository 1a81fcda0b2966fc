#include "hexload/file_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "hexload/busy_state.h"
#include "loader/command_channel.h"
#include "loader/register_panel.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"

namespace qs {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBreak = "\x03";  // leaves load or verify mode
constexpr std::uint8_t kLineFeed = '\n';
constexpr int kRecordAccepted = 'G';
constexpr int kFcntlDigits = 2;
constexpr int kFcntlReady = 0x80;     // bit 7: the loader runs
constexpr int kFcntlNotReady = 0x40;  // bit 6: it cannot take records

// A file descriptor that closes itself.
class FileHandle {
public:
    explicit FileHandle(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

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
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

const char* FileLoader::checkFailureMessage(HexCheckResult result) {
    switch (result) {
        case HexCheckResult::BadChecksum:
            return "File is not valid INTEL HEX file format\r\nConains incorrect checksums";
        case HexCheckResult::NoColon:
            return "File is not valid INTEL HEX file format\r\nRecord does not begin with ':'";
        case HexCheckResult::BadLineLength:
            return "File is not valid INTEL HEX file format\r\nIncorrect line length reported";
        case HexCheckResult::NonHex:
            return "File is not valid INTEL HEX file format\r\nNon-hex characters encountered";
        case HexCheckResult::Valid:
        case HexCheckResult::Repaired:
        case HexCheckResult::LineLengthDiffers:
        case HexCheckResult::TooManyDataBytes:  // long records are allowed here: cannot come
            break;
    }
    return "File is not valid INTEL HEX file format\r\nLine length differs from expected";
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
    links_.terminal.SetDisplayEnabled(true);
}

void FileLoader::Execute() {
    Terminal& terminal = links_.terminal;
    MainThread& main = links_.main;
    terminal.ResetReceiveBuffers();

    std::string path;
    if (reloadMode_) {
        path = filePath_;
    } else {
        std::optional<std::string> chosen;
        main.runOnMain([&] { chosen = openDialog_.chooseFile(startDirectory_); });
        if (!chosen || chosen->empty()) return;  // cancelled: nothing has changed
        path = *chosen;
    }

    main.runOnMain([this] {
        links_.busy.EnterBusyMode();
        links_.ui.Form1.setCursor(Cursor::Hourglass);
    });
    terminal.SetDisplayEnabled(false);

    main.runOnMain([this, &path] {
        links_.state.FileDirectory = directoryOf(path);
        links_.state.LastHexFile = path;
        links_.ui.ReloadButton.setEnabled(!links_.state.LastHexFile.empty());
    });

    std::string text;
    bool opened = false;
    bool complete = false;
    {
        FileHandle file(path);
        struct stat info {};
        // A folder is no file to read, as on the original platform.
        opened = file.fd() >= 0 && ::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode);
        if (opened) {
            terminal.AddTerminalLine("Loading file " + path);
            const auto size = static_cast<std::size_t>(info.st_size);
            text.resize(size);
            const ssize_t got = size == 0 ? 0 : ::read(file.fd(), text.data(), size);
            complete = got >= 0 && static_cast<std::size_t>(got) == size;
        }
    }  // closed before anything is reported
    if (!opened) {
        errorBox("Could not open the hex file for reading!");
        terminal.AddTerminalLine("Failed to open hex file.");
        endFailedStart();
        return;
    }
    if (!complete) {
        errorBox("Could not read the entire file!");
        terminal.AddTerminalLine("Aborting load, could not read entire input file.");
        endFailedStart();
        return;
    }

    const HexCheckResult check = CheckHexRecords(text, links_.state.FixChecksumsOnLoad.load(), true);
    if (check != HexCheckResult::Valid && check != HexCheckResult::Repaired) {
        errorBox(checkFailureMessage(check));
        main.runOnMain([this] {
            links_.busy.LeaveBusyMode();
            links_.ui.Form1.setCursor(Cursor::Default);
        });
        terminal.AddTerminalLine("Failed to load invalid HEX file.");
        main.runOnMain([this] {
            if (links_.ui.Memo1.canFocus()) links_.ui.Memo1.setFocus();
        });
        terminal.SetDisplayEnabled(true);
        return;
    }

    const Outcome outcome = transfer(text);
    switch (outcome) {
        case Outcome::Cancelled:
            terminal.AddTerminalLine("Operation cancelled.");
            links_.channel.SendCommandAndWait(kEndRecord, kPromptTimeout);
            break;
        case Outcome::Done:
            terminal.AddTerminalLine(isVerify() ? "File verified." : "Done loading file.");
            break;
        case Outcome::Failed:
            terminal.AddTerminalLine(isVerify() ? "File verify failed." : "File loading failed.");
            links_.channel.SendCommandAndWait(kEndRecord, kPromptTimeout);
            break;
    }

    main.runOnMain([this] {
        links_.ui.Form1.setCursor(Cursor::Default);
        if (links_.ui.Memo1.canFocus()) links_.ui.Memo1.setFocus();
    });
    terminal.SetDisplayEnabled(true);
    terminal.AddTerminalLine("> ");
    main.runOnMain([this] { links_.busy.LeaveBusyMode(); });
}

FileLoader::Outcome FileLoader::transfer(const std::string& text) {
    Terminal& terminal = links_.terminal;
    SerialLink& serial = links_.serial;
    const bool verify = isVerify();

    // What the loader says to the command itself is dropped: the display is
    // off and nothing is captured yet.
    serial.SendBlock(loaderCommand_);
    serial.SendBlock(kLineEnd);
    std::this_thread::sleep_for(kCommandPause);
    terminal.AddTerminalLine("0 % loaded.");

    const std::size_t n = text.size();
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

    while (position < n && (recordAccepted_ || recordRetries < kRecordRetryLimit) && !cancelRequested_ &&
           (fileRetries < kFileRetryLimit || inRecord)) {
        terminal.ArmCapture(true);
        if (!recordAccepted_) {
            recordAccepted_ = true;
            ++recordRetries;
            ++fileRetries;
            position = recordStart;
        }
        const auto ch = static_cast<std::uint8_t>(text[position]);
        serial.SendByte(ch);
        ++position;
        ++sent;
        inRecord = ch != kLineFeed;

        const long long percent = sent * 100 / static_cast<long long>(n);
        if (percent != shown) {
            terminal.ReplaceLastTerminalLine(progressLine(static_cast<long>(percent), verify, fileRetries));
            shown = percent;
        }
        if (ch != kLineFeed) continue;

        // Ends as soon as the router has captured the answer.
        terminal.waitCaptureDisarmed(kAnswerWait);
        if (terminal.captureArmed()) {
            recordAccepted_ = false;
            if (recordRetries > 0 && timedOut) recover(recordRetries);
            timedOut = true;
            continue;
        }
        if (timedOut) {
            recordRetries = 0;
            timedOut = false;
        }
        const int answer = terminal.PopCaptured();
        if (answer == kRecordAccepted) {
            recordStart = position;
            recordRetries = 0;
        } else if (const char* message = refusalMessage(answer)) {
            if (recordRetries == kRecordRetryLimit) errorBox(message);
            recordAccepted_ = false;
        }
        // Any other byte neither accepts nor refuses.
    }

    if (cancelRequested_) return Outcome::Cancelled;
    if (position >= n && recordAccepted_) return Outcome::Done;
    return Outcome::Failed;
}

void FileLoader::resendCommand() {
    links_.serial.SendBlock(loaderCommand_);
    links_.serial.SendBlock(kLineEnd);
    links_.terminal.ResetReceiveBuffers();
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

void FileLoader::recover(int& recordRetries) {
    links_.terminal.AddTerminalLine("Timed out, trying to get loader prompt and continue");
    CommandChannel& channel = links_.channel;

    if (recordRetries == 1) {
        if (channel.SendCommandAndWait(kBreak, kPromptTimeout)) {
            resendCommand();
            return;
        }
        recordRetries = 2;
    }

    if (!channel.SendCommandAndWait(kBreak, kPromptTimeout)) return;
    if (fcntlReportsReady()) {
        resendCommand();
        return;
    }
    // The loader is not ready for records: reset the chip into it.
    links_.serial.ClearDtr();
    std::this_thread::sleep_for(kResetPause);
    links_.serial.SetDtr();
    if (channel.SendCommandAndWait(kLineEnd, kPromptTimeout)) {
        resendCommand();
        return;
    }
    recordRetries = kRecordRetryLimit;
    errorBox("Error: FCNTL reported bad value\r\nCould not reset the Q52.");
}

}  // namespace qs
