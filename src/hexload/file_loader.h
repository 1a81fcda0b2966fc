// The load and verify worker: asks for an Intel HEX file (or takes the one
// RELOAD names), checks and normalises it and hands it to the loader
// layer's record transfer (protocol/record_transfer.h), inside the busy
// state; the transfer's progress, its boxes and the verdict go to the
// terminal and the window.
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
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hex/hex_check.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "platform/worker_thread.h"
#include "protocol/record_transfer.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class BusyState;
class CommandChannel;
class LoaderClock;
class LoaderEntry;
class RegisterPanel;
class SerialLink;
class Terminal;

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
    LoaderCommands& commands;
    LoaderClock& clock;
    BusyState& busy;
    RegisterPanel& registers;
};

// What a load or verify for the command line takes instead of the
// window's own options, for that run only.
struct FileJobOptions {
    bool fixChecksums = false;
    // On the worker: the transfer's figures in the image's data bytes.
    std::function<void(const LoadProgress&)> dataProgress;
};

class FileLoader final : public WorkerThread, private TransferObserver {
public:
    // Load and Verify: the file comes from `openDialog`, which starts in
    // `startDirectory` (a copy of FileDirectory taken at the click).
    FileLoader(const FileLoaderLinks& links, Shell& openDialog, std::string loaderCommand, std::string startDirectory);
    // RELOAD: the file is `filePath` (a copy of LastHexFile); no dialog.
    // The command line's job: the same, with its own options.
    FileLoader(const FileLoaderLinks& links, std::string filePath, std::string loaderCommand,
               std::optional<FileJobOptions> job = std::nullopt);
    // Both constructions start the thread at once. The destructor waits for
    // its end, serving hand-overs when called on the main thread.
    ~FileLoader() override;

    // Main thread (CANCEL): stops the transfer before its next character.
    // The caller then waits for the end with waitServing.
    void Cancel();

    const std::string& loaderCommand() const { return transfer_.loaderCommand(); }
    bool reloadMode() const { return reloadMode_; }
    bool cancelRequested() const { return transfer_.cancelRequested(); }
    // How the run ended; Running until then.
    LoadVerdict verdict() const { return verdict_.load(); }
    // Retries over the whole file, as the last progress line counts them.
    int fileRetries() const { return transfer_.fileRetries(); }

    // FileDirectory for a chosen path: everything before its last '/', or
    // empty when it has none or its only one is the first character.
    static std::string directoryOf(const std::string& path);
    // The progress line: "57 % loaded. (3 retries)".
    static std::string progressLine(long percent, bool verify, int fileRetries);

protected:
    void Execute() override;

private:
    bool isVerify() const { return transfer_.isVerify(); }
    void errorBox(const char* text);
    // The path to load: RELOAD's, or the dialog's (nothing: cancelled).
    std::optional<std::string> choosePath();
    // Busy state, hourglass, display off; FileDirectory, LastHexFile and
    // RELOAD follow the path.
    void beginBusy(const std::string& path);
    // The file read and checked; nothing when it failed, shown as such and
    // the busy state left (`verdict_` says why).
    std::optional<std::string> readFile(const std::string& path);
    void endFailedStart();
    // The transfer's verdict line, with the end record where the loader
    // still is in its mode, and the normal state back.
    void finish(LoadVerdict outcome, const std::string& text);

    // TransferObserver, on this worker's thread.
    void transferStarted() override;
    void characterPercent(long percent, int fileRetries) override;
    void dataProgress(const LoadProgress& progress) override;
    void refusedAtLimit(char letter, const char* message) override;
    void recoveryStarted() override;
    std::string registersRead(const RegisterReply& reply) override;
    void resetFailed() override;

    FileLoaderLinks links_;
    Shell& openDialog_;
    const bool reloadMode_;
    const std::string startDirectory_;
    const std::string filePath_;
    const std::optional<FileJobOptions> job_;
    RecordTransfer transfer_;
    std::atomic<LoadVerdict> verdict_{LoadVerdict::Running};
};

}  // namespace qs
