// Dump and Display on the simulated chip: the records and the listing in the
// terminal and in files, the record check's boxes, the loader's error reply,
// cancelling, refused second requests, and the window ending mid-run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hex/hex_check.h"
#include "support/form_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// The range 01F0-0212: a record of 32 bytes at 01F0, then one of 3 at 0210.
const std::vector<std::uint8_t> kListingBytes = {
    'Q',  'u',  'i',  'l',  'l',  's',  't', 'a', 'r', ' ', 'd', 'u', 'm', 'p', 's', 0x19, 0x00, 0x1A,
    0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', '0', '1',  0x0A,
};

const std::string kListing[] = {
    "01f0  51 75 69 6C 6C 73 74 61 - 72 20 64 75 6D 70 73 19  Quillsta r dumps.",
    "0200  00 1A 1F 20 7E 7F 80 FF - 41 42 43 44 45 46 47 48  .\x1A\x1F ~\x7F\x80\xFF ABCDEFGH",
    "0210  30 31 0A" + std::string(43, ' ') + "01.",
};

class DumpScenario : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        chip().poke(sim::Memory::Flash, 0x1F0, kListingBytes);
        std::vector<std::uint8_t> external(0x100);
        for (std::size_t i = 0; i < external.size(); ++i) external[i] = static_cast<std::uint8_t>(i * 13 + 5);
        chip().poke(sim::Memory::External, 0x40, external);
        ASSERT_TRUE(openPort());
        ASSERT_TRUE(form->DumpButton.enabled());
        // Through the button itself: it still reports while the window is
        // being destroyed, when `form` no longer points at it.
        Button& reload = form->ReloadButton;
        reload.observe([this, &reload](Property p) {
            if (p == Property::Caption) reloadCaptions.push_back(reload.caption());
        });
        setRange("1F0", "212");
        form->terminal.ClearTerminal();
        form->terminal.AddTerminalLine("before");
        chip().clearLog();
    }

    void setRange(const std::string& begin, const std::string& end) {
        form->Range_Begin.setText(begin);
        form->Range_End.setText(end);
    }

    // Waits until the worker has ended; true when it did.
    bool runsToEnd(std::chrono::milliseconds timeout = 10000ms) {
        return pumpUntil([&] { return form->dump.current() && !form->dump.running(); }, timeout);
    }

    // What CANCEL leaves in the terminal: the text from before, then at most
    // the loader's answer to the CR LF that woke it, which may or may not have
    // come yet; never a record or a listing line.
    void expectOnlyTheWakeAnswerAfter(const std::string& before) {
        main.runPending();
        const std::string text = terminalText();
        ASSERT_TRUE(text.starts_with(before)) << text;
        const std::string after = text.substr(before.size());
        EXPECT_EQ(after.find(':'), std::string::npos) << after;
        EXPECT_EQ(after.find("01f0"), std::string::npos) << after;
    }

    void expectIdle() {
        EXPECT_FALSE(form->state.Busy.load());
        EXPECT_FALSE(form->state.DumpRunning.load());
        EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
        EXPECT_TRUE(form->DumpButton.enabled());
        EXPECT_TRUE(form->DisplayButton.enabled());
    }

    // The records the loader sends for b..e: 32 data bytes each from b,
    // upper-case digits, then the end record.
    static std::string records(sim::Memory m, std::size_t b, std::size_t e) {
        const std::vector<std::uint8_t> mem = sim::simChip().memory(m);
        std::string s;
        char buf[16];
        for (std::size_t a = b; a <= e; a += sim::kMaxDumpRecordBytes) {
            const std::size_t n = std::min(sim::kMaxDumpRecordBytes, e - a + 1);
            unsigned sum = static_cast<unsigned>(n + (a >> 8) + (a & 0xFF));
            std::snprintf(buf, sizeof buf, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(a));
            s += buf;
            for (std::size_t i = 0; i < n; ++i) {
                std::snprintf(buf, sizeof buf, "%02X", mem[a + i]);
                s += buf;
                sum += mem[a + i];
            }
            std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
            s += buf;
        }
        return s + ":00000001FF\r\n";
    }

    std::string outputPath(const std::string& name) const {
        return (std::filesystem::path(startFolder) / name).string();
    }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::vector<std::string> reloadCaptions;
};

TEST_F(DumpScenario, DumpShowsTheRecordsOnLinesOfTheirOwnThenThePrompt) {
    struct Case {
        MenuItem* type;
        std::string begin, end;
        std::string command;
        sim::Memory memory;
        std::size_t from, to;
    };
    const Case cases[] = {
        {&form->Flash1, "1F0", "212", "D 1F0 212\r\n", sim::Memory::Flash, 0x1F0, 0x212},
        {&form->External1, "40", "13f", "DX 40 13f\r\n", sim::Memory::External, 0x40, 0x13F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        c.type->onClick();
        setRange(c.begin, c.end);
        form->terminal.ClearTerminal();
        form->terminal.AddTerminalLine("before");
        chip().clearLog();
        reloadCaptions.clear();

        form->DumpButton.onClick();
        EXPECT_TRUE(form->state.DumpRunning.load());
        ASSERT_TRUE(runsToEnd());
        EXPECT_EQ(chipReceived(), c.command);
        EXPECT_EQ(terminalText(), "before\r\n" + records(c.memory, c.from, c.to) + "> ");
        EXPECT_EQ(reloadCaptions, (std::vector<std::string>{"CANCEL", "RELOAD"}));
        expectIdle();
    }
    EXPECT_TRUE(shell.boxes().empty());
    EXPECT_TRUE(shell.dialogDirs().empty());
}

TEST_F(DumpScenario, DisplayListsSixteenBytesALine) {
    const int countedBefore = form->terminal.displayedCount();
    form->DisplayButton.onClick();
    ASSERT_TRUE(runsToEnd());
    EXPECT_EQ(chipReceived(), "D 1F0 212\r\n");
    // The 32-byte record at 01F0 gives two lines, the 3-byte one a short
    // line; the end record none.
    EXPECT_EQ(terminalText(), "before\r\n" + kListing[0] + "\r\n" + kListing[1] + "\r\n" + kListing[2] + "\r\n> ");
    EXPECT_EQ(form->terminal.displayedCount() - countedBefore, 74 + 74 + 60);
    EXPECT_TRUE(shell.boxes().empty());
    expectIdle();
}

TEST_F(DumpScenario, ToFileReplacesTheChosenFile) {
    form->DumpDisplaytoFile1.onClick();
    EXPECT_TRUE(form->DumpDisplaytoFile1.checked());
    EXPECT_TRUE(form->state.DumpToFile);
    form->state.FileDirectory = startFolder + "/offered";

    struct Case {
        bool display;
        std::string name;
    };
    for (const Case& c : {Case{false, "dump.hex"}, Case{true, "listing.txt"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = outputPath(c.name);
        writeFile(path, std::string(5000, 'x'));  // longer than what replaces it
        form->terminal.ClearTerminal();
        form->terminal.AddTerminalLine("before");
        shell.clear();
        shell.answerFile(path);

        (c.display ? form->DisplayButton : form->DumpButton).onClick();
        ASSERT_TRUE(runsToEnd());
        EXPECT_EQ(shell.dialogDirs(), std::vector<std::string>{startFolder + "/offered"});
        // A file to write: the save dialog, which asks before replacing it.
        EXPECT_EQ(shell.dialogKinds(), std::vector<ScriptedShell::Dialog>{ScriptedShell::Dialog::Save});
        EXPECT_EQ(terminalText(), "before\r\nWrote results to file " + path + "\r\n> ");

        std::string content = readFile(path);
        if (c.display) {
            EXPECT_EQ(content, kListing[0] + "\r\n" + kListing[1] + "\r\n" + kListing[2] + "\r\n");
        } else {
            EXPECT_EQ(content, records(sim::Memory::Flash, 0x1F0, 0x212));
            // A file the loader can take again, holding what the chip holds.
            std::string checked = content;
            EXPECT_EQ(CheckHexRecords(checked, false, false), HexCheckResult::Valid);
            const std::vector<std::uint8_t> flash = chip().memory(sim::Memory::Flash);
            std::size_t dataBytes = 0;
            for (std::size_t pos = 0; pos < content.size(); pos = content.find(':', pos + 1)) {
                const int n = ParseHex(content, pos + 1, 2);
                const int address = ParseHex(content, pos + 3, 4);
                for (int i = 0; i < n; ++i, ++dataBytes)
                    EXPECT_EQ(ParseHex(content, pos + 9 + 2 * static_cast<std::size_t>(i), 2),
                              flash[static_cast<std::size_t>(address + i)]);
            }
            EXPECT_EQ(dataBytes, 0x23u);
        }
        EXPECT_TRUE(shell.boxes().empty());
        expectIdle();
    }

    form->DumpDisplaytoFile1.onClick();
    EXPECT_FALSE(form->DumpDisplaytoFile1.checked());
    EXPECT_FALSE(form->state.DumpToFile);
}

TEST_F(DumpScenario, ToFileWithTheDialogCancelledOrTheFileNotCreatable) {
    form->DumpDisplaytoFile1.onClick();
    struct Case {
        std::optional<std::string> answer;
        std::string shown;
    };
    const Case cases[] = {
        {std::nullopt, "before\r\n"},
        {outputPath("no-such-folder/dump.hex"), "before\r\nFailed to create file for writing."},
    };
    for (const Case& c : cases) {
        form->terminal.ClearTerminal();
        form->terminal.AddTerminalLine("before");
        shell.answerFile(c.answer);
        form->DumpButton.onClick();
        ASSERT_TRUE(runsToEnd());
        EXPECT_EQ(terminalText(), c.shown);
        expectIdle();
    }
    EXPECT_TRUE(shell.boxes().empty());
}

TEST_F(DumpScenario, FailedRecordCheckShowsItsBoxLeavesTheFileEmptyAndEndsWithThePrompt) {
    // The chip sends the garbage ahead of its answer, so it becomes the
    // first record of the dump text.
    struct Case {
        std::string garbage;
        std::string message;
    };
    const Case cases[] = {
        {":0100000000FE", "Data is not valid INTEL HEX file format\r\nConains incorrect checksums"},
        {":00000001FF\rX", "Data is not valid INTEL HEX file format\r\nRecord does not begin with ':'"},
        {":0200000000FF", "Data is not valid INTEL HEX file format\r\nIncorrect line length reported"},
        {":01000000ZZFF", "Data is not valid INTEL HEX file format\r\nNon-hex characters encountered"},
        {":21000000" + std::string(66, '0') + "DF", "Unexpected Data\r\nLines should have 32 or less records"},
    };
    form->DumpDisplaytoFile1.onClick();
    for (bool display : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message + (display ? " (Display)" : " (Dump)"));
            sim::FaultPlan plan;
            plan.garbage = c.garbage;
            chip().setFaults(plan);
            const std::string path = outputPath("out.txt");
            writeFile(path, "old content");
            form->terminal.ClearTerminal();
            form->terminal.AddTerminalLine("before");
            shell.clear();
            shell.answerFile(path);

            (display ? form->DisplayButton : form->DumpButton).onClick();
            ASSERT_TRUE(runsToEnd());
            ASSERT_EQ(shell.boxes().size(), 1u);
            EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Error);
            EXPECT_EQ(shell.boxes()[0].text, c.message);
            EXPECT_TRUE(std::filesystem::exists(path));
            EXPECT_EQ(readFile(path), "");
            EXPECT_EQ(terminalText(), "before\r\n> ");
            expectIdle();
        }
    }

    // Without a file, nothing is shown either.
    form->DumpDisplaytoFile1.onClick();
    sim::FaultPlan plan;
    plan.garbage = cases[0].garbage;
    chip().setFaults(plan);
    form->terminal.ClearTerminal();
    form->terminal.AddTerminalLine("before");
    shell.clear();
    form->DumpButton.onClick();
    ASSERT_TRUE(runsToEnd());
    EXPECT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(terminalText(), "before\r\n> ");
}

TEST_F(DumpScenario, LoaderErrorShowsTheWholeReplyAndAsksForNoFile) {
    // A range the loader refuses; the window's own check would stop it
    // first, so the field check's verdict is overridden.
    setRange("0", "4000");
    form->state.RangeValid = true;
    form->DumpDisplaytoFile1.onClick();
    form->DumpButton.onClick();
    ASSERT_TRUE(runsToEnd());
    EXPECT_EQ(chipReceived(), "D 0 4000\r\n");
    const std::string text = terminalText();
    const std::string error = "before\r\nAn error occurred, dumping all data:";
    ASSERT_TRUE(text.starts_with(error)) << text;
    // The raw reply, echo and prompt included, and no "> " line after it.
    const std::string raw = text.substr(error.size());
    EXPECT_TRUE(raw.starts_with("D 0 4000")) << raw;
    EXPECT_TRUE(raw.ends_with("\r\nE: bad range\r\n>")) << raw;
    EXPECT_TRUE(shell.dialogDirs().empty());
    EXPECT_TRUE(shell.boxes().empty());
    expectIdle();
}

TEST_F(DumpScenario, ReplyWithoutAColonIsReported) {
    // A ">" ahead of the answer ends the wait before any record has come;
    // the slow line keeps the records out of the reply.
    sim::FaultPlan plan;
    plan.garbage = ">";
    plan.trickle = 50ms;
    chip().setFaults(plan);
    setRange("0", "0");
    form->DumpButton.onClick();
    ASSERT_TRUE(runsToEnd());
    EXPECT_TRUE(terminalText().starts_with("before\r\nCould not find start of data dump")) << terminalText();
    EXPECT_EQ(terminalText().find("> "), std::string::npos);
    EXPECT_TRUE(shell.boxes().empty());
    expectIdle();
}

TEST_F(DumpScenario, CancelDuringThePromptWaitEndsAtOnceAndShowsNothing) {
    sim::FaultPlan plan;
    plan.silent = true;
    chip().setFaults(plan);
    form->DumpDisplaytoFile1.onClick();
    for (bool display : {false, true}) {
        SCOPED_TRACE(display ? "Display" : "Dump");
        form->terminal.ClearTerminal();
        form->terminal.AddTerminalLine("before");
        chip().clearLog();
        (display ? form->DisplayButton : form->DumpButton).onClick();
        ASSERT_TRUE(pumpUntil([&] { return form->terminal.router().awaitingPrompt(); }));
        EXPECT_TRUE(form->state.Busy.load());
        EXPECT_EQ(form->ReloadButton.caption(), "CANCEL");

        EXPECT_TRUE(form->dump.running());
        // CANCEL: the dump is stopped and waited for, then DTR is pulsed and
        // CR LF sent.
        form->ReloadButton.onClick();
        EXPECT_FALSE(form->dump.running());
        EXPECT_FALSE(form->dump.current()->proceeding());
        // A wait that ran out would have brought the "No response" box.
        EXPECT_TRUE(shell.boxes().empty());
        EXPECT_TRUE(shell.dialogDirs().empty());
        EXPECT_TRUE(pumpUntil([&] { return chipReceived() == "D 1F0 212\r\n\r\n"; }, 1000ms)) << chipReceived();
        EXPECT_EQ(chip().log().dtr.size(), 2u);
        expectOnlyTheWakeAnswerAfter("before\r\n");
        expectIdle();
        // No file loaded yet: RELOAD has nothing to load.
        EXPECT_FALSE(form->ReloadButton.enabled());
        EXPECT_FALSE(form->terminal.router().discardReceived());
    }
}

// CANCEL queued right behind the worker's entry into the busy state comes
// before the worker reads the range, so before its command's wait begins.
TEST_F(DumpScenario, CancelBeforeTheCommandGoesOutSendsNothing) {
    main.runPending();
    form->DumpButton.onClick();
    ASSERT_TRUE(main.waitForWork(3000ms));  // the worker asks for the busy state
    main.postToMain([this] {
        ASSERT_EQ(form->ReloadButton.caption(), "CANCEL");
        form->ReloadButton.onClick();
    });
    main.runPending();
    EXPECT_FALSE(form->dump.running());
    EXPECT_EQ(chipReceived().find("D "), std::string::npos) << chipReceived();
    // Before, the command went out and its answer was discarded until the
    // wait ran out with the "No response" box.
    EXPECT_TRUE(shell.boxes().empty());
    expectOnlyTheWakeAnswerAfter("before\r\n");
    expectIdle();
}

TEST_F(DumpScenario, InvalidRangeStartsNothing) {
    setRange("0", "4000");
    form->DumpButton.onClick();
    form->DisplayButton.onClick();
    pumpFor(50ms);
    EXPECT_EQ(form->dump.current(), nullptr);
    EXPECT_FALSE(form->state.DumpRunning.load());
    EXPECT_EQ(terminalText(),
              "before\r\nThe range entered is not valid, cannot perform Dump\r\n"
              "The range entered is not valid, cannot perform Display");
    EXPECT_EQ(chipReceived(), "");
}

TEST_F(DumpScenario, ASecondRequestWhileOneRunsIsRefused) {
    sim::FaultPlan plan;
    plan.replyDelay = 300ms;
    chip().setFaults(plan);
    form->DumpButton.onClick();
    DumpRunner* first = form->dump.current();
    // Before the worker has even entered the busy state.
    form->DisplayButton.onClick();
    EXPECT_EQ(form->dump.current(), first);
    // The memory type label enables the buttons again while busy.
    ASSERT_TRUE(pumpUntil([&] { return form->state.Busy.load(); }));
    form->Label_MemoryType.onClick();
    ASSERT_TRUE(form->DumpButton.enabled());
    form->DumpButton.onClick();
    EXPECT_EQ(form->dump.current(), first);

    ASSERT_TRUE(runsToEnd());
    const std::string text = terminalText();
    EXPECT_TRUE(
        text.starts_with("before\r\nBusy with another operation, cannot perform Display\r\n"
                         "Busy with another operation, cannot perform Dump"))
        << text;
    EXPECT_TRUE(text.ends_with(records(sim::Memory::Flash, 0x1F0, 0x212) + "> ")) << text;
    EXPECT_EQ(chipReceived(), "D 1F0 212\r\n");
    expectIdle();

    // Once it has ended, the next request runs.
    chip().clearFaults();
    form->Flash1.onClick();
    form->DisplayButton.onClick();
    EXPECT_TRUE(form->dump.running());
    ASSERT_TRUE(runsToEnd());
    EXPECT_TRUE(terminalText().ends_with(kListing[2] + "\r\n> "));
}

TEST_F(DumpScenario, ClosingTheWindowMidRunCancelsAndWaits) {
    sim::FaultPlan plan;
    plan.silent = true;
    chip().setFaults(plan);
    form->DumpButton.onClick();
    ASSERT_TRUE(pumpUntil([&] { return form->terminal.router().awaitingPrompt(); }));
    form.reset();
    // The run was cancelled (no time-out box) and left the busy state.
    EXPECT_TRUE(shell.boxes().empty());
    EXPECT_EQ(reloadCaptions, (std::vector<std::string>{"CANCEL", "RELOAD"}));
}

}  // namespace
}  // namespace qs::test
