// The Load and Verify handlers (buttons and File menu items), the "Load
// blind" option, and CurrentFileLoader, the worker CANCEL addresses. Main
// thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hexload/file_loader.h"
#include "window/app_state.h"

namespace qs {

class HexLoad {
public:
    explicit HexLoad(const FileLoaderLinks& links);
    // Waits for a worker still running, serving its hand-overs, so that the
    // window it works on outlives it.
    ~HexLoad();
    HexLoad(const HexLoad&) = delete;
    HexLoad& operator=(const HexLoad&) = delete;

    // Load: the load command for MemoryType (and LoadBlind), a FileLoader
    // with the file dialog starting in FileDirectory. Another operation
    // under way: refused (Terminal::refuseWhileUnderWay); waiting for it
    // would freeze the window, CANCEL included, until it was done.
    void LoadButtonClick();
    void LoadFile1Click() { LoadButtonClick(); }
    // Verify: the same with the verify command ("Verify" when refused).
    void VerifyButtonClick();
    void Verifyfile1Click() { VerifyButtonClick(); }
    // Flips the item's check mark; LoadBlind follows it.
    void LoadblindLBonFlashLoads1Click();

    // RELOAD's hand-over: a FileLoader on `filePath` with `loaderCommand`,
    // no dialog.
    void startReload(std::string filePath, std::string loaderCommand);

    // The most recently started worker, finished or not; null before the
    // first. Stays until the next Load, Verify or RELOAD replaces it.
    FileLoader* currentFileLoader() { return CurrentFileLoader.get(); }

    // The command line's load or verify through the window: as Load or
    // Verify with `filePath` for the dialog's answer and the job's options
    // for the window's. False when refused.
    bool startFile(std::string filePath, std::string loaderCommand, std::string_view operation, FileJobOptions job);

    // How many workers have been started so far.
    unsigned long startedCount() const { return started_; }
    // After the busy state was left: the worker started as `number` (a
    // startedCount()) once it has ended, waiting for its last step; null
    // when that is not the current worker or RELOAD's worker is just
    // beginning.
    const FileLoader* endedWorker(unsigned long number);

    // Whether the current worker has been started and not yet ended.
    bool running() const { return CurrentFileLoader && !CurrentFileLoader->finished(); }

private:
    void startDialogLoad(std::string loaderCommand, std::string_view operation);
    // A FileLoader on a file named, no dialog.
    void startNamed(std::string filePath, std::string loaderCommand, std::optional<FileJobOptions> job);
    // Lets the previous worker end (it has, as a rule: only one runs at a
    // time) and releases it before its successor starts.
    void releaseCurrent();

    FileLoaderLinks links_;
    std::unique_ptr<FileLoader> CurrentFileLoader;
    unsigned long started_ = 0;
};

}  // namespace qs
