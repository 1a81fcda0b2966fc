// The command channel, LOADER and the DTR controls on the simulated chip.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "memory/crc.h"
#include "protocol/loader_words.h"
#include "support/form_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPause = loader::kDtrPause;
// Sleeps never end early; how late they end depends on a shared machine.
constexpr auto kLateSlack = 400ms;
constexpr auto kEarlySlack = 5ms;

// No chip on the line: nothing ever answers.
sim::FaultPlan silentChip() {
    sim::FaultPlan plan;
    plan.silent = true;
    return plan;
}

class LoaderScenario : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ASSERT_TRUE(openPort());
        ASSERT_TRUE(pumpUntil([&] { return form->SETDTRBubble.colour() == colours::red; }));
        chip().clearLog();
    }

    bool send(std::string_view bytes, std::chrono::milliseconds timeout = loader::kCommandTimeout) {
        return form->channel.SendCommandAndWait(bytes, timeout);
    }
};

// ---------------------------------------------------------------- channel

TEST_F(LoaderScenario, PromptAtOnceEndsTheWaitWithTheAnswerInTheBuffer) {
    const auto start = Clock::now();
    EXPECT_TRUE(send("\r\n"));
    EXPECT_LT(Clock::now() - start, loader::kCommandTimeout / 2);
    EXPECT_FALSE(form->terminal.router().awaitingPrompt());
    EXPECT_EQ(form->channel.ResponseLength(), 3);
    EXPECT_EQ(form->channel.TakeResponse(), "\r\n>");
    EXPECT_EQ(form->channel.ResponseLength(), 0);
}

// Over three seconds of real time.
TEST_F(LoaderScenario, SlowTrickledAnswerDoesNotTimeOut) {
    sim::FaultPlan plan;
    plan.trickle = 40ms;
    plan.garbage = std::string(122, 'g');  // with "\r\n>": 125 bytes, 5 s
    chip().setFaults(plan);
    const auto start = Clock::now();
    EXPECT_TRUE(send("\r\n"));
    EXPECT_GT(Clock::now() - start, 4s);  // the answer really trickled
    EXPECT_EQ(form->channel.TakeResponse(), std::string(122, 'g') + "\r\n>");
}

TEST_F(LoaderScenario, AnswerWithoutPromptTimesOutAndStaysForTheNextCommand) {
    sim::FaultPlan plan;
    plan.noPrompt = true;
    plan.garbage = "ABCDEFGH";  // the answer: "ABCDEFGH\r\n", 10 bytes
    chip().setFaults(plan);
    const auto start = Clock::now();
    EXPECT_FALSE(send("\r\n"));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, loader::kCommandTimeout - kEarlySlack);
    EXPECT_LT(waited, loader::kCommandTimeout + 1500ms);
    EXPECT_FALSE(form->terminal.router().awaitingPrompt());
    EXPECT_EQ(form->channel.ResponseLength(), 10);

    chip().clearFaults();
    EXPECT_TRUE(send("\r\n"));
    EXPECT_EQ(form->channel.TakeResponse(), "ABCDEFGH\r\n\r\n>");
}

TEST_F(LoaderScenario, TimeOutBelowOneStepDoesNotWait) {
    chip().setFaults(silentChip());
    for (auto timeout : {0ms, loader::kWaitStep - 1ms}) {
        const auto start = Clock::now();
        EXPECT_FALSE(send("\r\n", timeout)) << timeout.count();
        EXPECT_LT(Clock::now() - start, loader::kCommandTimeout / 2);
        EXPECT_FALSE(form->terminal.router().awaitingPrompt());
    }
}

TEST_F(LoaderScenario, CancelWaitFromAnotherThreadEndsTheWait) {
    chip().setFaults(silentChip());
    std::atomic<Clock::time_point> cancelledAt{Clock::time_point::max()};
    std::thread canceller([&] {
        while (!form->terminal.router().awaitingPrompt()) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(300ms);
        cancelledAt = Clock::now();
        form->channel.CancelWait();
    });
    const bool result = send("\r\n", loader::kEraseTimeout);
    const auto returnedAt = Clock::now();
    canceller.join();
    EXPECT_TRUE(result);
    EXPECT_LT(returnedAt - cancelledAt.load(), 250ms);
    EXPECT_FALSE(form->terminal.router().awaitingPrompt());
}

// ---------------------------------------------------------------- LOADER

TEST_F(LoaderScenario, LoaderWithoutChipShowsHelpAndLeavesDtrSet) {
    chip().setFaults(silentChip());
    const auto start = Clock::now();
    form->LoaderButton.onClick();
    const auto took = Clock::now() - start;
    pumpFor(20ms);
    EXPECT_NE(terminalText().find("No response on reset from the Q52\r\n"
                                  "Make sure the serial cable is connected, that you are using\r\n"
                                  "the right port, and have the correct voltage applied."),
              std::string::npos)
        << terminalText();
    EXPECT_TRUE(form->state.DtrIsSet);
    EXPECT_EQ(chipReceived(), "\r\n\r\n");  // CR LF twice
    // Two pauses and two whole idle time-outs.
    EXPECT_GE(took, 2 * kPause + 2 * loader::kCommandTimeout - kEarlySlack);
    EXPECT_TRUE(shell.boxes().empty());
}

TEST_F(LoaderScenario, LoaderShowsTheAnswerUpToThePrompt) {
    form->LoaderButton.onClick();
    pumpFor(20ms);
    // The boot banner came while DTR was held; the answer to CR LF follows it.
    EXPECT_EQ(terminalText(), std::string(sim::kBanner) + "\r\n>");
    EXPECT_EQ(form->channel.ResponseLength(), 0);
    EXPECT_TRUE(form->state.DtrIsSet);
    EXPECT_EQ(chipReceived(), "\r\n");
}

// The DTR sequences as the chip saw them: each step's level and how long
// after the step before it (the first: after the click) it came.
struct DtrStep {
    bool level;
    bool afterPause;  // 200 ms after the step before, else at once
};

struct DtrCase {
    const char* control;
    bool startSet;
    std::vector<DtrStep> steps;
    bool sendsCrLf;  // LOADER: CR LF a pause after the last step
};

// A second prompt that follows the loader's answer to LOADER's CR LF is
// taken with it and shown, so that it does not answer the next command.
TEST_F(LoaderScenario, LatePromptAfterTheLoadersAnswerDoesNotAnswerTheNextCommand) {
    sim::FaultPlan plan;
    plan.secondPromptAfter = 10ms;
    chip().setFaults(plan);
    ASSERT_TRUE(form->loader.LoaderButtonClick());
    EXPECT_TRUE(terminalText().ends_with("\r\n>\r\n>")) << terminalText();

    form->Range_Begin.setText("0");
    form->Range_End.setText("FF");
    const CrcResult crc = form->crc.CRCButtonClick();
    ASSERT_EQ(crc.status, CrcResult::Status::Value);
    const std::vector<std::uint8_t> erased(256, 0xFF);
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04X", sim::crc16(erased.data(), erased.size()));
    EXPECT_EQ(crc.value, expected);
}

// A change on the main thread is shown at once and runs nothing else that
// waits there (Run once let a job's next step in, before the port switched);
// one handed over earlier by another thread shows the line as it is by then.
TEST_F(LoaderScenario, ADtrChangeOnTheMainThreadIsShownAtOnceAndRunsNothingElse) {
    std::thread([this] { form->serial.ClearDtr(); }).join();
    bool ran = false;
    main.postToMain([&] { ran = true; });
    form->serial.SetDtr();
    EXPECT_FALSE(ran);
    EXPECT_EQ(form->SETDTRBubble.colour(), colours::red);
    main.runPending();
    EXPECT_TRUE(ran);
    EXPECT_EQ(form->SETDTRBubble.colour(), colours::red);
    EXPECT_EQ(form->CLRDTRBubble.colour(), Colour::buttonFace());
}

TEST_F(LoaderScenario, DtrSequences) {
    const std::vector<DtrCase> cases = {
        {"LoaderButton", true, {{false, false}, {true, true}}, true},
        {"LoaderButton", false, {{true, false}}, true},
        {"Label_DTRSET", true, {{false, false}, {true, true}}, false},
        {"Label_DTRSET", false, {{true, true}}, false},
        {"Label_DTRCLR", true, {{false, true}}, false},
        {"Label_DTRCLR", false, {{true, false}, {false, true}}, false},
        {"RunButton", true, {{false, false}}, false},
        {"RunButton", false, {{true, false}, {false, true}}, false},
    };
    auto control = [&](const std::string& name) -> Control& {
        if (name == "LoaderButton") return form->LoaderButton;
        if (name == "Label_DTRSET") return form->Label_DTRSET;
        if (name == "Label_DTRCLR") return form->Label_DTRCLR;
        return form->RunButton;
    };
    for (const DtrCase& c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.startSet ? " from set" : " from clear"));
        if (c.startSet)
            form->serial.SetDtr();
        else
            form->serial.ClearDtr();
        pumpFor(50ms);  // the chip's boot banner, if any, arrives now
        chip().clearLog();

        const auto start = sim::Clock::now();
        control(c.control).onClick();
        pumpFor(20ms);

        const sim::ChipLog log = chip().log();
        ASSERT_EQ(log.dtr.size(), c.steps.size());
        auto before = start;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(log.dtr[i].level, c.steps[i].level) << "step " << i;
            const auto gap = log.dtr[i].time - before;
            if (c.steps[i].afterPause) {
                EXPECT_GE(gap, kPause - kEarlySlack) << "step " << i;
                EXPECT_LT(gap, kPause + kLateSlack) << "step " << i;
            } else {
                EXPECT_LT(gap, kPause / 2) << "step " << i;
            }
            before = log.dtr[i].time;
        }
        EXPECT_EQ(form->state.DtrIsSet, c.steps.back().level);
        EXPECT_EQ(chip().dtr(), c.steps.back().level);
        if (c.sendsCrLf) {
            ASSERT_EQ(log.receivedText(), "\r\n");
            EXPECT_GE(log.received.front().time - before, kPause - kEarlySlack);
        } else {
            EXPECT_TRUE(log.received.empty());
        }
    }
}

}  // namespace
}  // namespace qs::test
