#include "support/form_fixture.h"

#include "support/temp_folder.h"

#include <algorithm>
#include <filesystem>

namespace qs::test {

void FormFixture::SetUp() {
    sim::simChip().resetForTest();
    previousFolder_ = std::filesystem::current_path().string();
    startFolder = makeTemporaryFolder("quillstar-test-").string();
    ASSERT_FALSE(startFolder.empty());
    std::filesystem::current_path(startFolder);
    form = std::make_unique<TForm1>(main, shell);
    form->endProcess = [this](int code) { exitCode = code; };
    shell.clear();
}

void FormFixture::TearDown() {
    form.reset();  // stops the receive thread, serving its last hand-overs
    main.runPending();
    sim::simChip().resetForTest();
    if (!previousFolder_.empty()) std::filesystem::current_path(previousFolder_);
    std::error_code ignored;
    if (!startFolder.empty()) std::filesystem::remove_all(startFolder, ignored);
}

bool FormFixture::openPort(const std::string& port, const std::string& baudText) {
    auto& dialog = form->PortSelectionDialog;
    auto& ports = dialog.PortSelectionBox;
    ports.addItem(port);
    ports.setItemIndex(static_cast<int>(ports.items().size()) - 1);
    auto& rates = dialog.BaudSelectionBox.items();
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (rates[i] == baudText) dialog.BaudSelectionBox.setItemIndex(static_cast<int>(i));
    form->OpenPortButton.onClick();
    bool settled = pumpUntil([&] { return form->serial.portOpen() || form->OpenPortButton.enabled(); });
    // The port counts as open before the receive thread raises DTR: on the
    // simulated chip, wait for that too, so that a test clearing the chip's
    // log next never finds the open's own DTR in it.
    if (settled && port == "SIM") settled = pumpUntil([&] { return !chip().log().dtr.empty(); });
    // And the lamps showing the board's lines, the receive thread's first
    // report: nothing of the open is left to reach the main thread later.
    if (settled && port == "SIM") settled = pumpUntil([&] { return form->CTSLamp.colour() == colours::lime; });
    return settled && form->serial.portOpen();
}

bool FormFixture::pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        main.runPending();
        if (pred()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        main.waitForWork(std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(5), std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
    }
}

bool FormFixture::fileLoaderEnded(std::chrono::milliseconds timeout) {
    const bool ended = pumpUntil(
        [&] {
            FileLoader* loader = form->hexLoad.currentFileLoader();
            return loader && loader->finished();
        },
        timeout);
    main.runPending();
    return ended;
}

void FormFixture::pumpFor(std::chrono::milliseconds d) {
    pumpUntil([] { return false; }, d);
}

std::string FormFixture::chipReceived() const {
    return sim::simChip().log().receivedText();
}

}  // namespace qs::test
