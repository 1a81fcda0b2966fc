// CRC on the simulated chip: the bytes on the line, the result line, and
// the failures (invalid range, no prompt, a reply without "=").
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/form_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

class CrcScenario : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        // Something other than erased flash, so that the ranges' CRCs differ.
        std::vector<std::uint8_t> bytes(0x4000);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
        chip().poke(sim::Memory::Flash, 0, bytes);
        for (auto& b : bytes) b ^= 0x5A;
        chip().poke(sim::Memory::External, 0, bytes);
        ASSERT_TRUE(openPort());
        // The DTR indicator, shown once the port is open, takes the focus too.
        ASSERT_TRUE(pumpUntil([&] { return form->SETDTRBubble.colour() == colours::red; }));
        ASSERT_TRUE(form->CRCButton.enabled());
        form->Memo1.observe([this](Property p) {
            if (p == Property::Focus) ++focusRequests;
        });
        chip().clearLog();
    }

    static std::string crcText(sim::Memory m, std::size_t begin, std::size_t end) {
        std::vector<std::uint8_t> mem = sim::simChip().memory(m);
        char text[8];
        std::snprintf(text, sizeof text, "%04X", sim::crc16(mem.data() + begin, end - begin + 1));
        return text;
    }

    bool terminalEndsWith(const std::string& tail) {
        return pumpUntil([&] { return terminalText().ends_with(tail); }, 2000ms);
    }

    // The SIM line hands bytes over a little after the write returns, so
    // the last ones may still be on their way when a prompt has come.
    bool chipReceives(const std::string& bytes) {
        return pumpUntil([&] { return chipReceived() == bytes; }, 1000ms);
    }

    int focusRequests = 0;
};

TEST_F(CrcScenario, CommandAndResultLineFollowTypeAndRange) {
    struct Case {
        MenuItem* type;
        std::string begin, end;
        std::string command;
        std::string rangeText;
        sim::Memory memory;
        std::size_t from, to;
    };
    const Case cases[] = {
        {&form->Flash1, "0", "3FFF", "C 0 3FFF\r\n", "0-3FFF", sim::Memory::Flash, 0, 0x3FFF},
        {&form->External1, "0", "3FFF", "CX 0 3FFF\r\n", "0-3FFF", sim::Memory::External, 0, 0x3FFF},
        {&form->Flash1, "", "3FFF", "C 0 3FFF\r\n", "0-3FFF", sim::Memory::Flash, 0, 0x3FFF},
        {&form->Flash1, "10", "3fff", "C 10 3fff\r\n", "10-3fff", sim::Memory::Flash, 0x10, 0x3FFF},
        {&form->External1, "0ab", "0aB", "CX 0ab 0aB\r\n", "0ab-0aB", sim::Memory::External, 0xAB, 0xAB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        c.type->onClick();
        form->Range_Begin.setText(c.begin);
        form->Range_End.setText(c.end);
        ASSERT_TRUE(form->state.RangeValid.load());
        chip().clearLog();
        focusRequests = 0;

        form->CRCButton.onClick();
        EXPECT_TRUE(chipReceives(c.command)) << chipReceived();
        // The echo and the loader's own line stay in the reply; the result
        // ends with the loader's line end and prompt.
        EXPECT_TRUE(
            terminalEndsWith("\r\nCRC-16 (range " + c.rangeText + ") = " + crcText(c.memory, c.from, c.to) + "\r\n>"))
            << terminalText();
        EXPECT_EQ(terminalText().find("CRC16"), std::string::npos);
        EXPECT_EQ(form->channel.ResponseLength(), 0);
        EXPECT_GE(focusRequests, 1);
    }
    EXPECT_TRUE(shell.boxes().empty());
}

TEST_F(CrcScenario, RefusedRequestsSendNothing) {
    struct Case {
        const char* name;
        std::function<void(TForm1&)> arrange;
        const char* line;
    };
    const Case cases[] = {
        {"invalid range", [](TForm1& f) { f.Range_End.setText("4000"); },
         "The range entered is not valid, cannot perform CRC"},
        // The memory type label enables CRC again while a dump runs.
        {"dump under way", [](TForm1& f) { f.state.DumpRunning = true; },
         "Busy with another operation, cannot perform CRC"},
        {"busy", [](TForm1& f) { f.state.Busy = true; }, "Busy with another operation, cannot perform CRC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*form);
        form->CRCButton.onClick();
        pumpFor(100ms);
        EXPECT_TRUE(chipReceives("")) << chipReceived();
        EXPECT_EQ(terminalText(), c.line);
        EXPECT_TRUE(shell.boxes().empty());
        form->Range_End.setText("3FFF");
        form->state.DumpRunning = false;
        form->state.Busy = false;
        form->ClearButton.onClick();
    }
    EXPECT_GE(focusRequests, 3);
}

TEST_F(CrcScenario, ReplyWithoutEqualsIsShownRaw) {
    // A ">" ahead of the answer, and a slow line, so that the prompt is
    // seen before the answer's "=" has come.
    sim::FaultPlan plan;
    plan.garbage = ">";
    plan.trickle = 200ms;
    chip().setFaults(plan);
    form->CRCButton.onClick();
    EXPECT_TRUE(chipReceives("C 0 3FFF\r\n")) << chipReceived();
    const std::string text = terminalText();
    EXPECT_TRUE(text.starts_with("Could not get CRC, response from Q52:\r\nC 0 3FFF>")) << text;
    EXPECT_EQ(text.find("CRC-16"), std::string::npos);
    EXPECT_TRUE(shell.boxes().empty());
}

TEST_F(CrcScenario, NoPromptWarnsAndLeavesTheReplyForTheNextCommand) {
    sim::FaultPlan plan;
    plan.noPrompt = true;
    chip().setFaults(plan);
    form->CRCButton.onClick();
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Warning);
    EXPECT_EQ(shell.boxes()[0].text, "No response from the Q52\r\nTry resetting the loader");
    EXPECT_GE(focusRequests, 1);
    EXPECT_EQ(terminalText(), "");

    // The left-over answer comes first, and its "=" is the one that counts.
    chip().clearFaults();
    form->CRCButton.onClick();
    const std::string crc = crcText(sim::Memory::Flash, 0, 0x3FFF);
    EXPECT_TRUE(terminalEndsWith("\r\nCRC-16 (range 0-3FFF) = " + crc + "\r\nC 0 3FFF\r\nCRC16 = " + crc + "\r\n>"))
        << terminalText();
    EXPECT_EQ(shell.boxes().size(), 1u);
}

TEST_F(CrcScenario, RangeCommandFromAWorkerHandsControlStepsToTheMainThread) {
    form->Range_Begin.setText("100");
    form->Range_End.setText("1ff");
    std::vector<bool> focusOnMain;
    form->Memo1.observe([&](Property p) {
        if (p == Property::Focus) focusOnMain.push_back(main.isMainThread());
    });

    struct Run {
        bool chipSilent;
        bool expected;
    };
    for (Run r : {Run{false, true}, Run{true, false}}) {
        SCOPED_TRACE(r.chipSilent ? "silent" : "answering");
        sim::FaultPlan plan;
        plan.silent = r.chipSilent;
        chip().setFaults(plan);
        chip().clearLog();
        form->channel.TakeResponse();
        focusOnMain.clear();
        shell.clear();

        std::atomic<bool> done{false};
        bool result = !r.expected;
        RangeTexts used;
        std::thread worker([&] {
            used = form->crc.fieldRange();
            result = form->commands.sendRangeCommand("DX ", used);
            form->crc.showRangeAnswered(result);
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 5000ms));
        worker.join();

        EXPECT_EQ(result, r.expected);
        EXPECT_TRUE(chipReceives("DX 100 1ff\r\n")) << chipReceived();
        EXPECT_EQ(used.begin, "100");
        EXPECT_EQ(used.end, "1ff");
        EXPECT_EQ(focusOnMain, std::vector<bool>{true});
        EXPECT_EQ(shell.boxes().size(), r.expected ? 0u : 1u);
    }
}

}  // namespace
}  // namespace qs::test
