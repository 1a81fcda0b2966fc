#include "hexload/hex_load.h"

#include "terminal/terminal.h"
#include "window/busy_state.h"

namespace qs {

HexLoad::HexLoad(const FileLoaderLinks& links) : links_(links) {}

HexLoad::~HexLoad() { releaseCurrent(); }

void HexLoad::releaseCurrent() {
    // The destructor waits, serving hand-overs.
    CurrentFileLoader.reset();
}

void HexLoad::startDialogLoad(std::string loaderCommand, std::string_view operation) {
    if (links_.terminal.refuseWhileUnderWay(links_.busy, operation)) return;
    releaseCurrent();
    ++started_;
    CurrentFileLoader =
        std::make_unique<FileLoader>(links_, links_.shell, std::move(loaderCommand), links_.state.FileDirectory);
}

void HexLoad::LoadButtonClick() {
    startDialogLoad(std::string(loadCommand(links_.state.memoryType.load(), links_.state.LoadBlind.load())), "Load");
}

void HexLoad::VerifyButtonClick() {
    startDialogLoad(std::string(verifyCommand(links_.state.memoryType.load())), "Verify");
}

void HexLoad::LoadblindLBonFlashLoads1Click() {
    MenuItem& item = links_.ui.LoadblindLBonFlashLoads1;
    item.setChecked(!item.checked());
    links_.state.LoadBlind = item.checked();
}

bool HexLoad::startFile(std::string filePath, std::string loaderCommand, std::string_view operation,
                        FileJobOptions job) {
    if (links_.terminal.refuseWhileUnderWay(links_.busy, operation)) return false;
    // As after RELOAD's hand-over: until the worker enters the busy state
    // itself, the end of an earlier operation is not taken for its end, and
    // CANCEL reaches it. Set before the old worker is released, which serves
    // hand-overs: a waiting reload or a job must find this one under way.
    links_.state.Busy = true;
    startNamed(std::move(filePath), std::move(loaderCommand), std::move(job));
    return true;
}

const FileLoader* HexLoad::endedWorker(unsigned long number) {
    if (number != started_ || !CurrentFileLoader) return nullptr;
    if (!CurrentFileLoader->finished()) {
        if (links_.state.Busy) return nullptr;
        // It has left the busy state and is ending.
        links_.main.waitWhileServing([this] { return CurrentFileLoader->finished(); });
    }
    return CurrentFileLoader.get();
}

void HexLoad::startReload(std::string filePath, std::string loaderCommand) {
    startNamed(std::move(filePath), std::move(loaderCommand), std::nullopt);
}

void HexLoad::startNamed(std::string filePath, std::string loaderCommand, std::optional<FileJobOptions> job) {
    releaseCurrent();
    ++started_;
    CurrentFileLoader =
        std::make_unique<FileLoader>(links_, std::move(filePath), std::move(loaderCommand), std::move(job));
}

}  // namespace qs
