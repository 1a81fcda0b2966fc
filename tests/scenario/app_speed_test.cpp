// Options, "After a load: Run at", on the simulated chip whose firmware
// talks at 9600 baud: a load or reload that succeeded runs the chip and
// switches the port, the label showing the rate; LOADER and RELOAD go back
// to the loader's rate first; a verify, a failed load or "off" leave the
// port as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "scenario/hex_files.h"
#include "support/form_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAppText = "app 1.2 up\r\n";
constexpr const char* kLoaderLabel = "Port SIM at baudrate 115200";
constexpr const char* kAppLabel = "Port SIM at baudrate 9600";

class AppSpeedScenario : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        chip().setApplication(sim::Tx9q52::Application{9600, kAppText});
        ASSERT_TRUE(openPort("SIM", "115200"));
        path = startFolder + "/app.hex";
        writeTextFile(path, hexImage(pattern(64, 4)));
    }

    void choose(const std::string& caption) {
        for (const auto& item : form->appSpeed.items())
            if (item->caption() == caption) return item->onClick();
        FAIL() << "no item " << caption;
    }

    // Load or Verify through the dialog; then whatever follows it has run.
    void viaDialog(Button& button) {
        const unsigned long before = form->hexLoad.startedCount();
        shell.answerFile(path);
        button.onClick();
        ASSERT_TRUE(pumpUntil([&] { return form->hexLoad.startedCount() == before + 1; }));
        ASSERT_TRUE(fileLoaderEnded(5s));
        main.runPending();
    }

    bool shows(const std::string& part) const { return terminalText().find(part) != std::string::npos; }
    std::string label() const { return form->Label_PortSetting.caption(); }

    std::string path;
    std::vector<std::string> labels;  // the port label's captions, where a test follows them
};

TEST_F(AppSpeedScenario, ALoadThatSucceededRunsTheChipAtItsRate) {
    choose("9600");
    viaDialog(form->LoadButton);
    EXPECT_EQ(label(), kAppLabel);
    EXPECT_TRUE(form->appSpeed.atAppRate());
    ASSERT_TRUE(pumpUntil([&] { return shows("app 1.2 up"); }));
    EXPECT_TRUE(chip().applicationRunning());
    EXPECT_FALSE(form->state.DtrIsSet.load());  // the Run sequence leaves DTR clear

    form->LoaderButton.onClick();
    EXPECT_EQ(label(), kLoaderLabel);
    EXPECT_FALSE(form->appSpeed.atAppRate());
    EXPECT_FALSE(chip().applicationRunning());
    EXPECT_TRUE(shows("TX9Q52 ROM loader"));
}

TEST_F(AppSpeedScenario, ReloadGoesBackToTheLoaderRateAndRunsAgain) {
    choose("9600");
    viaDialog(form->LoadButton);
    ASSERT_EQ(label(), kAppLabel);
    form->terminal.ClearTerminal();
    form->ReloadButton.onClick();
    ASSERT_TRUE(fileLoaderEnded(5s));
    main.runPending();
    EXPECT_TRUE(shows("Done loading file."));
    EXPECT_EQ(form->hexLoad.currentFileLoader()->verdict(), LoadVerdict::Done);
    EXPECT_EQ(label(), kAppLabel);
    EXPECT_TRUE(pumpUntil([&] { return shows("app 1.2 up"); }));
}

// A new build that settled during a load waits for the load's end. "Run at"
// runs the chip first; the reload then goes back to the loader's rate, and
// once it has loaded the chip runs again.
TEST_F(AppSpeedScenario, AReloadThatWaitedForALoadComesAfterTheRun) {
    writeTextFile(path, hexImage(pattern(3072, 4)));
    choose("9600");
    viaDialog(form->LoadButton);
    form->Reloadwhenthefilechanges1.onClick();
    form->LoaderButton.onClick();
    form->EraseButton.onClick();
    chip().clearLog();
    chip().setFaults({.replyDelay = 20ms});  // 96 records: a load that outlasts the file's quiet time
    form->Label_PortSetting.observe([this](Property p) {
        if (p == Property::Caption) labels.push_back(label());
    });
    shell.answerFile(path);
    form->LoadButton.onClick();
    // Rewritten once the load has read it.
    ASSERT_TRUE(pumpUntil([&] { return !chip().log().recordAnswers.empty(); }));
    const std::vector<std::uint8_t> image = pattern(64, 9);
    writeTextFile(path, hexImage(image));
    ASSERT_TRUE(pumpUntil([&] { return form->reloadOnChange.waiting() || !form->hexLoad.running(); }, 10s));
    ASSERT_TRUE(form->reloadOnChange.waiting()) << "the load ended before the file settled: nothing was tested\n"
                                                << terminalText();
    const unsigned long firstLoad = form->hexLoad.startedCount();
    ASSERT_TRUE(pumpUntil([&] { return form->hexLoad.startedCount() == firstLoad + 1; }, 10s));
    ASSERT_TRUE(fileLoaderEnded(10s));
    main.runPending();

    EXPECT_EQ(form->hexLoad.currentFileLoader()->verdict(), LoadVerdict::Done) << terminalText();
    const std::vector<std::uint8_t> flash = chip().memory(sim::Memory::Flash);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    // Run after each load; the loader's rate for the reload between them.
    EXPECT_EQ(labels, (std::vector<std::string>{kAppLabel, kLoaderLabel, kAppLabel}));
    EXPECT_TRUE(form->appSpeed.atAppRate());
    EXPECT_TRUE(chip().applicationRunning());
    EXPECT_TRUE(shell.boxes().empty()) << terminalText();
}

struct Unswitched {
    const char* name;
    const char* choice;
    bool verify;
    bool loaderRefuses;
};

TEST_F(AppSpeedScenario, OnlyALoadThatSucceededSwitches) {
    const Unswitched cases[] = {
        {"off", "off", false, false},
        {"a verify", "9600", true, false},
        {"a load the loader refused", "9600", false, true},
    };
    for (const Unswitched& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.choice);
        chip().poke(sim::Memory::Flash, 0, std::vector<std::uint8_t>(64, c.loaderRefuses ? 0x00 : 0xFF));
        if (c.verify) chip().poke(sim::Memory::Flash, 0, pattern(64, 4));
        viaDialog(c.verify ? form->VerifyButton : form->LoadButton);
        EXPECT_EQ(label(), kLoaderLabel);
        EXPECT_FALSE(form->appSpeed.atAppRate());
        EXPECT_FALSE(chip().applicationRunning());
        shell.clear();
    }
}

}  // namespace
}  // namespace qs::test
