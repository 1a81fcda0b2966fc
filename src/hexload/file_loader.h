// The load and verify worker: asks for an Intel HEX file (or takes the one
// RELOAD names), checks and normalises it, puts the ROM loader into load or
// verify mode and sends the text a record at a time (its text, then its line
// feed), waiting after each record for the loader's one-letter answer (the
// end record's may also be the prompt that ends the mode). Refused or
// unanswered records are sent again from their ':'; a loader that stops
// answering is brought back; progress and the verdict go to the terminal.
//
// Threads. Execute runs on the worker. Every step that touches the window
// (file dialog, busy state, cursor, focus, ReloadButton, FileDirectory and
// LastHexFile, error boxes, UPDATE) is handed to the main thread with
// runOnMain and waited for; terminal lines go through the terminal's own
// hand-over without waiting. Whoever waits on the main thread for the end
// must serve hand-overs meanwhile (WorkerThread::waitServing).
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/main_controls.h"
#include "hex/hex_check.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "platform/worker_thread.h"

namespace qs {

class BusyState;
class CommandChannel;
class LoaderEntry;
class RegisterPanel;
class SerialLink;
class Terminal;

// A transfer's progress as values, for a caller that shows it its own way
// (the command line), in the image's data bytes (those of its data records),
// not in characters of the text as the terminal's line counts them: a
// record counts once its line has gone out, and a retry adds nothing.
struct LoadProgress {
    long long dataSent = 0;   // data bytes of the records sent so far, each once
    long long dataTotal = 0;  // data bytes of the image
    long percent = 0;         // dataSent x 100 / dataTotal, rounded down; 0 without data
    int fileRetries = 0;      // retries over the whole file so far
};

// Told on the worker thread, besides the terminal, whenever the percentage
// or the retries of a transfer change (and once at its start).
class FileLoadListener {
public:
    virtual ~FileLoadListener() = default;
    virtual void loadProgress(const LoadProgress& progress) = 0;
};

// How a run ended, as a value (the window shows it as terminal lines and
// boxes).
enum class LoadVerdict {
    Running,     // not ended yet
    NoFile,      // the file dialog was cancelled: nothing changed
    NotOpened,   // the file could not be opened
    ShortRead,   // the file could not be read whole
    InvalidHex,  // the file failed the check: nothing was sent
    Cancelled,   // CANCEL stopped the transfer
    Done,        // every record accepted: loaded or verified
    Failed,      // the loader refused a record beyond its retries
    // The loader's last answer never came (a record unanswered beyond its
    // retries, the loader not brought back) or the port went away. The
    // window says "failed" as for a refusal; a script must tell the two
    // apart: a bad image from a dead line.
    Unanswered,
};

// The parts of the main window a file loader works with.
struct FileLoaderLinks {
    MainControls& ui;
    AppState& state;
    MainThread& main;
    Shell& shell;
    Terminal& terminal;
    SerialLink& serial;
    CommandChannel& channel;
    LoaderEntry& entry;
    BusyState& busy;
    RegisterPanel& registers;
    FileLoadListener* listener = nullptr;  // optional; outlives the run
};

class FileLoader final : public WorkerThread {
public:
    static constexpr int kRecordRetryLimit = 5;  // retries of one record
    static constexpr int kFileRetryLimit = 10;   // retries over the whole file

    // Load and Verify: the file comes from `openDialog`, which starts in
    // `startDirectory` (a copy of FileDirectory taken at the click).
    FileLoader(const FileLoaderLinks& links, Shell& openDialog, std::string loaderCommand, std::string startDirectory);
    // RELOAD: the file is `filePath` (a copy of LastHexFile); no dialog.
    FileLoader(const FileLoaderLinks& links, std::string filePath, std::string loaderCommand);
    // Both constructions start the thread at once. The destructor waits for
    // its end, serving hand-overs when called on the main thread.
    ~FileLoader() override;

    // Main thread (CANCEL): stops the transfer before its next character.
    // The caller then waits for the end with waitServing.
    void Cancel();

    const std::string& loaderCommand() const { return loaderCommand_; }
    bool reloadMode() const { return reloadMode_; }
    bool cancelRequested() const { return cancelRequested_.load(); }
    // How the run ended; Running until then.
    LoadVerdict verdict() const { return verdict_.load(); }
    // Retries over the whole file, as the last progress line counts them.
    int fileRetries() const { return fileRetries_.load(); }

    // FileDirectory for a chosen path: everything before its last '/', or
    // empty when it has none or its only one is the first character.
    static std::string directoryOf(const std::string& path);
    // The error box text for a refusing answer letter, or nullptr when the
    // letter is no refusal.
    static const char* refusalMessage(int letter);
    // The progress line: "57 % loaded. (3 retries)".
    static std::string progressLine(long percent, bool verify, int fileRetries);

protected:
    void Execute() override;

private:
    bool isVerify() const { return !loaderCommand_.empty() && loaderCommand_[0] == 'V'; }
    void errorBox(const char* text);
    void endFailedStart();
    // Cancelled, Done, Failed or Unanswered.
    LoadVerdict transfer(const std::string& text);
    // After a second unanswered attempt of a retried record. Returns whether
    // the loader was brought back into a fresh load or verify mode.
    bool recover(int& recordRetries);
    // Sends the loader command again and lets its echo pass; returns true.
    bool restartMode();
    // The answer to the file's end record, which the loader gives with its
    // letter or with the prompt that ends its mode: the first byte after
    // any line ends, waiting up to one answer wait for it; -1 when none came.
    int takeEndRecordAnswer();
    // After a record's 'G': waits up to one answer wait for the `count`
    // answers still owed to its unanswered attempts, and drops them, so that
    // none is taken for the next record's answer.
    void dropLateAnswers(int count);
    // UPDATE, then whether FCNTL says the loader is ready (bit 7 set, bit 6
    // clear).
    bool fcntlReportsReady();

    FileLoaderLinks links_;
    Shell& openDialog_;
    const std::string loaderCommand_;
    const bool reloadMode_;
    const std::string startDirectory_;
    const std::string filePath_;

    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> recordAccepted_{true};
    std::atomic<LoadVerdict> verdict_{LoadVerdict::Running};
    std::atomic<int> fileRetries_{0};
};

}  // namespace qs
