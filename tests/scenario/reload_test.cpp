// RELOAD and CANCEL on the simulated chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "hexload/file_loader.h"
#include "scenario/answer_forms.h"
#include "scenario/hex_files.h"
#include "support/form_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kEndRecordSent = "\r\n:00000001FF\r\n";

class ReloadScenario : public FormFixture, public ::testing::WithParamInterface<NamedAnswerForm> {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        chip().setAnswerForm(GetParam().second);
        ASSERT_TRUE(openPort());
        image = pattern(96, 21);
        text = hexImage(image);
        path = startFolder + "/reload.hex";
        writeTextFile(path, text);
        chip().clearLog();
    }

    bool workerEnded(std::chrono::milliseconds timeout = 5s) { return fileLoaderEnded(timeout); }

    // A first load through the dialog, so that RELOAD has a file.
    void loadOnce() {
        shell.answerFile(path);
        form->LoadButton.onClick();
        ASSERT_TRUE(workerEnded());
        ASSERT_TRUE(form->ReloadButton.enabled());
        // The loader's "\r\n>" after the end record may come after the
        // worker, within a few character times.
        pumpFor(50ms);
        shell.clear();
        chip().clearLog();
        form->terminal.ClearTerminal();
    }

    bool shows(const std::string& part) const { return terminalText().find(part) != std::string::npos; }

    std::vector<bool> dtrLevels() {
        std::vector<bool> levels;
        for (const auto& d : chip().log().dtr) levels.push_back(d.level);
        return levels;
    }

    void expectSettled() {
        EXPECT_FALSE(form->state.Busy.load());
        EXPECT_FALSE(form->state.ReloadInProgress);
        EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
        EXPECT_TRUE(form->LoadButton.enabled());
        EXPECT_TRUE(form->terminal.router().displayEnabled());
        EXPECT_FALSE(form->terminal.router().discardReceived());
    }

    std::vector<std::uint8_t> image;
    std::string text;
    std::string path;
};

// RELOAD by click and by Ctrl+R: the chip is reset, its flash erased and the
// last file loaded again, without a dialog.
TEST_P(ReloadScenario, ReloadErasesAndLoadsTheLastFile) {
    loadOnce();
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Ctrl+R" : "click");
        // Left over from some other program: a plain load would be refused.
        chip().poke(sim::Memory::Flash, 0, std::vector<std::uint8_t>(96, 0x00));
        chip().clearLog();
        form->terminal.ClearTerminal();
        if (byKey)
            EXPECT_TRUE(form->FormKeyDown({.key = 'R', .ctrl = true, .shift = true}));
        else
            form->ReloadButton.onClick();
        ASSERT_TRUE(workerEnded());
        EXPECT_TRUE(shell.dialogDirs().empty());
        // The banner of the reset, if it came, shows before the lines.
        EXPECT_NE(terminalText().find("\r\n\r\nGetting the loader...\r\nClearing the flash...\r\n"
                                      "Reloading the file...\r\nLoading file " +
                                      path + "\r\n"),
                  std::string::npos)
            << terminalText();
        EXPECT_TRUE(shows("100 % loaded.\r\nDone loading file.\r\n> ")) << terminalText();
        EXPECT_EQ(dtrLevels(), (std::vector<bool>{false, true}));
        const auto log = chip().log();
        EXPECT_EQ(log.commands, (std::vector<std::string>{"K", "L"}));
        auto flash = chip().memory(sim::Memory::Flash);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
        EXPECT_TRUE(shell.boxes().empty());
        expectSettled();
    }
}

TEST_P(ReloadScenario, SlowReloadWithoutLoaderGivesUp) {
    loadOnce();
    chip().setFaults({.silent = true});
    std::vector<bool> enabledBefore;
    for (Control* c : form->busy.savedControls()) enabledBefore.push_back(c->enabled());
    form->ReloadButton.onClick();
    main.runPending();
    EXPECT_EQ(terminalText(), "\r\nGetting the loader...\r\nFailed to get the loader.");
    EXPECT_EQ(chipReceived(), "\r\n\r\n");
    std::vector<bool> enabledAfter;
    for (Control* c : form->busy.savedControls()) enabledAfter.push_back(c->enabled());
    EXPECT_EQ(enabledAfter, enabledBefore);
    EXPECT_TRUE(form->ReloadButton.enabled());
    expectSettled();
}

// CANCEL stops the load before its next character; the worker ends with its
// end record, then DTR is pulsed and CR LF sent.
TEST_P(ReloadScenario, SlowCancelStopsALoad) {
    chip().setFaults({.replyDelay = 20ms});  // about 20 ms a record
    shell.answerFile(path);
    form->LoadButton.onClick();
    ASSERT_TRUE(pumpUntil([&] { return chip().log().recordAnswers.size() >= 2; }));
    ASSERT_EQ(form->ReloadButton.caption(), "CANCEL");
    form->ReloadButton.onClick();
    main.runPending();

    // The loader's answer to the CR LF may follow.
    EXPECT_NE(terminalText().find("Operation cancelled.\r\n> "), std::string::npos) << terminalText();
    EXPECT_TRUE(form->ReloadButton.enabled());
    EXPECT_EQ(dtrLevels(), (std::vector<bool>{false, true}));
    expectSettled();
    // The command, part of the text, the end record, then CR LF.
    ASSERT_TRUE(pumpUntil([&] { return chipReceived().ends_with(std::string(kEndRecordSent) + "\r\n"); }, 1s))
        << chipReceived();
    const std::string received = chipReceived();
    ASSERT_TRUE(received.starts_with("L\r\n"));
    const std::string sentText = received.substr(3, received.size() - 3 - 15 - 2);
    EXPECT_LT(sentText.size(), text.size());
    EXPECT_TRUE(text.starts_with(sentText));
}

// Ctrl+R while the button reads CANCEL does nothing: the load runs on.
TEST_P(ReloadScenario, CtrlRDuringALoadDoesNothing) {
    chip().setFaults({.replyDelay = 5ms});
    shell.answerFile(path);
    form->LoadButton.onClick();
    ASSERT_TRUE(pumpUntil([&] { return form->state.Busy.load(); }));
    // Still the window's key: the view sends it nowhere else.
    EXPECT_TRUE(form->FormKeyDown({.key = 'R', .ctrl = true}));
    ASSERT_TRUE(workerEnded());
    EXPECT_TRUE(shows("Done loading file.\r\n> ")) << terminalText();
    EXPECT_TRUE(dtrLevels().empty());
    expectSettled();
}

// Without a last file RELOAD is disabled and Ctrl+R does nothing.
TEST_P(ReloadScenario, CtrlRWithoutAFileDoesNothing) {
    ASSERT_FALSE(form->ReloadButton.enabled());
    EXPECT_TRUE(form->FormKeyDown({.key = 'R', .ctrl = true}));
    main.runPending();
    EXPECT_EQ(chipReceived(), "");
    EXPECT_EQ(terminalText(), "");
}

// A click that arrives while the first is still being handled is ignored.
TEST_P(ReloadScenario, SecondClickDuringTheFirstIsIgnored) {
    loadOnce();
    int nestedClicks = 0;
    form->ReloadButton.observe([&](Property p) {
        if (p == Property::Caption && nestedClicks == 0) {
            ++nestedClicks;
            form->ReloadButton.onClick();
        }
    });
    form->ReloadButton.onClick();
    ASSERT_TRUE(workerEnded());
    EXPECT_EQ(nestedClicks, 1);
    // One reload and nothing else: one DTR pulse, one erase, one load.
    EXPECT_EQ(dtrLevels(), (std::vector<bool>{false, true}));
    EXPECT_EQ(chip().log().commands, (std::vector<std::string>{"K", "L"}));
    EXPECT_TRUE(shows("Done loading file.\r\n> ")) << terminalText();
    expectSettled();
}

// A click right after RELOAD has handed over, before its worker has entered
// the busy state, cancels that worker: no record goes out.
TEST_P(ReloadScenario, SlowClickInTheHandOverGapCancelsTheNewWorker) {
    loadOnce();
    form->ReloadButton.onClick();
    ASSERT_TRUE(form->state.Busy.load());
    EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
    form->ReloadButton.onClick();
    main.runPending();
    EXPECT_NE(terminalText().find("Operation cancelled.\r\n> "), std::string::npos) << terminalText();
    EXPECT_EQ(dtrLevels(), (std::vector<bool>{false, true, false, true}));
    ASSERT_TRUE(pumpUntil([&] { return chipReceived().ends_with(std::string(kEndRecordSent) + "\r\n"); }, 1s));
    EXPECT_EQ(chipReceived().find(text.substr(0, 20)), std::string::npos);
    expectSettled();
}

// Clicks that come before a started worker has entered the busy state (queued
// behind Dump or Load while the window was blocked), or in the gap after
// RELOAD has handed over: RELOAD is ignored, Load and Verify are refused, and
// the first operation runs on as if alone.
TEST_P(ReloadScenario, ClicksBehindAStartingWorkerStartNothingElse) {
    loadOnce();
    struct Case {
        const char* name;
        std::function<void()> start;
        bool clickReload;  // in the RELOAD gap a click cancels, so not there
        std::size_t dialogs;
        std::vector<std::string> commands;
        std::vector<bool> dtr;
        std::string ending;
    };
    const std::vector<Case> cases = {
        {"dump", [&] { form->DumpButton.onClick(); }, true, 0, {"D 0 F"}, {}, ":00000001FF\r\n> "},
        {"load",
         [&] {
             shell.answerFile(path);
             form->LoadButton.onClick();
         },
         true,
         1,
         {"L"},
         {},
         "Done loading file.\r\n> "},
        {"reload",
         [&] { form->ReloadButton.onClick(); },
         false,
         0,
         {"K", "L"},
         {false, true},
         "Done loading file.\r\n> "},
    };
    form->Range_Begin.setText("0");
    form->Range_End.setText("F");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Erased, so that each load is taken.
        chip().poke(sim::Memory::Flash, 0, std::vector<std::uint8_t>(image.size(), 0xFF));
        chip().clearLog();
        shell.clear();
        form->terminal.ClearTerminal();

        c.start();
        if (c.clickReload) form->ReloadButton.onClick();
        form->LoadButton.onClick();
        form->Verifyfile1.onClick();
        ASSERT_TRUE(pumpUntil(
            [&] {
                FileLoader* loader = form->hexLoad.currentFileLoader();
                return !form->dump.running() && !(loader && !loader->finished()) && !form->state.Busy.load();
            },
            5s));
        main.runPending();

        EXPECT_TRUE(
            shows("Busy with another operation, cannot perform Load\r\n"
                  "Busy with another operation, cannot perform Verify"))
            << terminalText();
        EXPECT_TRUE(shows(c.ending)) << terminalText();
        EXPECT_EQ(shell.dialogDirs().size(), c.dialogs);
        EXPECT_EQ(chip().log().commands, c.commands);
        EXPECT_EQ(dtrLevels(), c.dtr);
        EXPECT_TRUE(shell.boxes().empty());
        expectSettled();
    }
}

RUN_ON_EVERY_ANSWER_FORM(ReloadScenario);

}  // namespace
}  // namespace qs::test
