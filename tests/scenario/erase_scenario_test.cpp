// Erase on the simulated chip. The chip's plain answer to "K" is 8 bytes
// with the echo ("K\r\nOK\r\n>"); the fault plan's garbage lengthens it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "protocol/loader_words.h"
#include "support/form_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kSuccess = "Successfully Erased the Q52";
constexpr const char* kNoResponse = "Did not receive response from Q52";
constexpr const char* kTryAgain = "Loader may not have been brought up, try erasing again.";

sim::FaultPlan withGarbage(std::string garbage) {
    sim::FaultPlan plan;
    plan.garbage = std::move(garbage);
    return plan;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

class EraseScenario : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        ASSERT_TRUE(openPort());
        // The DTR indicator, shown once the port is open, takes the focus too.
        ASSERT_TRUE(pumpUntil([&] { return form->SETDTRBubble.colour() == colours::red; }));
        chip().poke(sim::Memory::Flash, 0x100, {0x12, 0x34, 0x56});
        form->Memo1.observe([this](Property p) {
            if (p == Property::Focus) ++focusRequests;
        });
        for (Control* c : form->busy.savedControls()) enabledBefore.push_back(c->enabled());
        chip().clearLog();
    }

    // What an erase must leave behind, whatever its outcome.
    void expectSettled() {
        EXPECT_FALSE(form->state.Busy.load());
        EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
        std::vector<bool> after;
        for (Control* c : form->busy.savedControls()) after.push_back(c->enabled());
        EXPECT_EQ(after, enabledBefore);
        EXPECT_EQ(form->channel.ResponseLength(), 0);
        EXPECT_FALSE(form->terminal.router().captureArmed());
        EXPECT_GE(focusRequests, 1);
    }

    bool flashErased() {
        auto flash = chip().memory(sim::Memory::Flash);
        return flash[0x100] == 0xFF && flash[0x101] == 0xFF && flash[0x102] == 0xFF;
    }

    // The SIM line hands bytes over a little after the write returns, so
    // the last ones may still be on their way when a prompt has come.
    bool chipReceives(const std::string& bytes) {
        return pumpUntil([&] { return chipReceived() == bytes; }, 1000ms);
    }

    int focusRequests = 0;
    std::vector<bool> enabledBefore;
};

TEST_F(EraseScenario, TenByteReplySucceedsAtOnceFromButtonAndMenu) {
    for (Control* trigger : {static_cast<Control*>(&form->EraseButton), static_cast<Control*>(&form->Clearflash1)}) {
        SCOPED_TRACE(trigger->name());
        chip().setFaults(withGarbage("ab"));  // "K" "ab\r\nOK\r\n>": 10 bytes
        chip().clearLog();
        form->terminal.ClearTerminal();
        focusRequests = 0;

        trigger->onClick();
        EXPECT_TRUE(chipReceives("K\r\n")) << chipReceived();
        EXPECT_EQ(terminalText(), std::string(kSuccess) + "\r\n> ");
        EXPECT_TRUE(flashErased());
        expectSettled();
        chip().poke(sim::Memory::Flash, 0x100, {0x12, 0x34, 0x56});
    }
}

TEST_F(EraseScenario, LongFirstReplyThenShortOneSucceedsOnce) {
    // The first answer is slow, so that the plan can change before the
    // second command: 11 bytes, then the plain 8.
    sim::FaultPlan first = withGarbage("abc");
    first.replyDelay = 300ms;
    chip().setFaults(first);
    std::atomic<bool> stop{false};
    std::atomic<bool> busyDuringErase{false};
    std::thread switcher([&] {
        while (!stop && chip().log().commands.empty()) std::this_thread::sleep_for(1ms);
        busyDuringErase = form->state.Busy.load();
        chip().clearFaults();
    });

    form->EraseButton.onClick();
    stop = true;
    switcher.join();

    EXPECT_TRUE(busyDuringErase.load());
    EXPECT_TRUE(chipReceives("K\r\nK\r\n")) << chipReceived();
    EXPECT_EQ(terminalText(), std::string(kSuccess) + "\r\n> ");
    EXPECT_TRUE(flashErased());
    expectSettled();
}

TEST_F(EraseScenario, LongReplyTwiceWarnsAndShowsTheSecondReply) {
    sim::FaultPlan plan = withGarbage("abc");  // 11 bytes each time
    chip().setFaults(plan);
    form->EraseButton.onClick();
    pumpFor(100ms);

    EXPECT_TRUE(chipReceives("K\r\nK\r\n")) << chipReceived();
    const std::string text = terminalText();
    ASSERT_TRUE(text.starts_with(kTryAgain)) << text;
    // Only the second reply, shown as received text right after the line.
    std::string rest = text.substr(std::string(kTryAgain).size());
    if (rest.starts_with("\r\n")) rest.erase(0, 2);
    EXPECT_EQ(rest, "Kabc\r\nOK\r\n>");
    EXPECT_EQ(count(text, kSuccess), 0u);
    expectSettled();
}

TEST_F(EraseScenario, SlowSilenceFailsAfterTenSeconds) {
    sim::FaultPlan plan;
    plan.silent = true;
    chip().setFaults(plan);
    const auto start = Clock::now();
    form->EraseButton.onClick();
    const auto waited = Clock::now() - start;

    EXPECT_GE(waited, loader::kEraseTimeout - 50ms);
    EXPECT_LT(waited, loader::kEraseTimeout + 5s);
    EXPECT_TRUE(chipReceives("K\r\n")) << chipReceived();  // no second try
    EXPECT_EQ(terminalText(), kNoResponse);
    expectSettled();
}

}  // namespace
}  // namespace qs::test
