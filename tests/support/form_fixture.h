// A whole main window on the simulated chip: TForm1 with the "SIM" port, the
// scripted shell and a main thread that the test pumps itself.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/form1.h"
#include "platform/main_thread.h"
#include "sim/tx9q52.h"
#include "support/scripted_shell.h"

namespace qs::test {

class FormFixture : public ::testing::Test {
protected:
    // A fresh chip and window, started in an empty folder of its own (so no
    // preferences file: the note box it brings is cleared from the shell);
    // the port is not opened yet.
    void SetUp() override;
    void TearDown() override;

    // Selects `port` (added to the list) at `baudText`, clicks OPEN and
    // waits until the device is open (or the open failed and the window
    // shows the port closed). Returns whether it is open.
    bool openPort(const std::string& port = "SIM", const std::string& baudText = "115200");

    // Runs hand-overs until pred() holds or `timeout` passes; returns pred().
    bool pumpUntil(const std::function<bool()>& pred,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Waits until the current file loader has ended, then runs what it
    // handed over last. False when there is none or it did not end in time.
    bool fileLoaderEnded(std::chrono::milliseconds timeout);
    // Runs hand-overs for `d`.
    void pumpFor(std::chrono::milliseconds d);

    std::string terminalText() const { return form->Memo1.text(); }
    // Bytes the chip received since the log was last cleared.
    std::string chipReceived() const;
    sim::Tx9q52& chip() { return sim::simChip(); }

    MainThread main;
    ScriptedShell shell;
    std::unique_ptr<TForm1> form;
    int exitCode = -1;  // set when the window ended the process
    std::string startFolder;  // the working directory the window started in

private:
    std::string previousFolder_;
};

}  // namespace qs::test
