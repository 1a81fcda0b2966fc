// Load and Verify on the simulated chip: hex files in the window's folder,
// the file dialog answered by the scripted shell, the loader's answers and
// faults from the chip's fault plan.
#include "hexload/file_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scenario/file_loader_fixture.h"
#include "scenario/hex_files.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

TEST_P(FileLoaderScenario, CleanLoadThenVerifyOfSameAndOfDifferentFile) {
    const auto image = pattern(128);
    const std::string text = hexImage(image);
    const std::string path = hexFile("image.hex", text);
    const std::string dirBefore = form->state.FileDirectory;

    ASSERT_TRUE(load(path));
    EXPECT_EQ(shell.dialogDirs(), std::vector<std::string>{dirBefore});
    EXPECT_TRUE(shows("Loading file " + path + "\r\n100 % loaded.\r\nDone loading file.\r\n> ")) << terminalText();
    EXPECT_TRUE(flashHolds(image));
    // The command, then the file's text and nothing after its last record.
    EXPECT_EQ(chipReceived(), "L\r\n" + text);
    EXPECT_EQ(form->state.FileDirectory, startFolder);
    EXPECT_EQ(form->state.LastHexFile, path);
    EXPECT_TRUE(form->ReloadButton.enabled());
    EXPECT_TRUE(errorBoxes().empty());
    expectSettled();

    shownLines.clear();
    ASSERT_TRUE(run(form->VerifyButton, path));
    EXPECT_TRUE(shows("\r\n100 % verified.\r\nFile verified.\r\n> ")) << terminalText();
    // The first progress line reads "loaded" for a verify too.
    auto first = std::find(shownLines.begin(), shownLines.end(), "0 % loaded.");
    ASSERT_NE(first, shownLines.end());
    EXPECT_EQ(*(first + 1), "1 % verified.");

    auto other = image;
    other[40] ^= 0x01;
    ASSERT_TRUE(run(form->VerifyButton, hexFile("other.hex", hexImage(other))));
    EXPECT_EQ(errorBoxes(), std::vector<std::string>{"Verify Error (V)\r\nData written not same as Data Read"});
    EXPECT_TRUE(shows("File verify failed.\r\n> ")) << terminalText();
    EXPECT_TRUE(chipReceived().ends_with(kEndRecordSent));
    expectSettled();
}

// The command follows the memory type and the blind option, from the
// buttons and from the File menu alike.
TEST_P(FileLoaderScenario, CommandFollowsMemoryTypeAndLoadBlind) {
    struct Case {
        const char* name;
        MenuItem* type;
        bool blind;
        Control* trigger;
        std::string command;
        sim::Memory memory;
    };
    const auto image = pattern(32, 3);
    const std::string path = hexFile("small.hex", hexImage(image));
    const std::vector<Case> cases = {
        {"load flash", &form->Flash1, false, &form->LoadButton, "L", sim::Memory::Flash},
        {"load flash blind", &form->Flash1, true, &form->LoadFile1, "LB", sim::Memory::Flash},
        {"load external", &form->External1, false, &form->LoadButton, "LX", sim::Memory::External},
        {"load external, blind ignored", &form->External1, true, &form->LoadButton, "LX", sim::Memory::External},
        {"load encryption", &form->Encryption1, false, &form->LoadFile1, "LE", sim::Memory::Encryption},
        {"verify flash", &form->Flash1, true, &form->Verifyfile1, "V", sim::Memory::Flash},
        {"verify external", &form->External1, false, &form->VerifyButton, "VX", sim::Memory::External},
        {"verify encryption", &form->Encryption1, false, &form->Verifyfile1, "VE", sim::Memory::Encryption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetChip();
        chip().poke(c.memory, 0, image);  // so that verifies agree and loads need no 1 bits
        c.type->onClick();
        if (form->state.LoadBlind.load() != c.blind) form->LoadblindLBonFlashLoads1.onClick();
        EXPECT_EQ(form->LoadblindLBonFlashLoads1.checked(), c.blind);
        ASSERT_TRUE(run(*c.trigger, path));
        const auto log = chip().log();
        ASSERT_FALSE(log.commands.empty());
        EXPECT_EQ(log.commands.front(), c.command);
        EXPECT_EQ(log.recordAnswers, std::string(3, 'G'));
    }
}

// A record refused five times and accepted the sixth goes on with the
// retries shown; refused a sixth time, its message comes once and the load
// fails.
TEST_P(FileLoaderScenario, RefusedRecordRetriesFiveTimesThenFails) {
    struct Case {
        int refusals;
        bool succeeds;
    };
    const auto image = pattern(64, 5);
    const std::string text = hexImage(image);
    const std::string path = hexFile("retry.hex", text);
    for (const Case c : {Case{5, true}, Case{6, false}}) {
        SCOPED_TRACE(c.refusals);
        resetChip();
        chip().setFaults({.records = {sim::FaultPlan::refuse(1, 'S', c.refusals)}});
        shell.clear();
        shownLines.clear();
        ASSERT_TRUE(load(path));
        if (c.succeeds) {
            EXPECT_TRUE(errorBoxes().empty());
            EXPECT_TRUE(shows("% loaded. (5 retries)\r\nDone loading file.\r\n> ")) << terminalText();
            EXPECT_TRUE(flashHolds(image));
            // Every progress line after the retries carries their count.
            auto retried = std::find_if(shownLines.begin(), shownLines.end(),
                                        [](const std::string& s) { return s.ends_with("(5 retries)"); });
            ASSERT_NE(retried, shownLines.end());
            for (auto it = retried; it != shownLines.end() && it->find('%') != std::string::npos; ++it)
                EXPECT_TRUE(it->ends_with("(5 retries)")) << *it;
        } else {
            EXPECT_EQ(errorBoxes(), std::vector<std::string>{"Incorrect Check Sum (S)"});
            EXPECT_TRUE(shows("File loading failed.\r\n> ")) << terminalText();
            EXPECT_EQ(chip().log().recordAnswers, "G" + std::string(6, 'S') + "G");  // the end record
            EXPECT_TRUE(chipReceived().ends_with(kEndRecordSent));
        }
        expectSettled();
    }
}

TEST_P(FileLoaderScenario, LoadIntoUnerasedFlashShowsProgrammingError) {
    const auto image = pattern(32, 7);
    chip().poke(sim::Memory::Flash, 0, std::vector<std::uint8_t>(32, 0x00));
    ASSERT_TRUE(load(hexFile("p.hex", hexImage(image))));
    EXPECT_EQ(errorBoxes(), std::vector<std::string>{"Programming error (P)\r\nCannot write 1's to 0's"});
    EXPECT_TRUE(shows("File loading failed.\r\n> "));
    expectSettled();
}

// FileRetryLimit: ten retries spread over the file are each sent whole and
// answered; then the transfer stops, although the tenth was accepted.
TEST_P(FileLoaderScenario, FileRetryLimitStopsTheTransfer) {
    sim::FaultPlan plan;
    for (std::size_t r = 0; r < 10; ++r) plan.records.push_back(sim::FaultPlan::refuse(r, 'S'));
    chip().setFaults(plan);
    const std::string text = hexImage(pattern(16 * 12, 9));
    ASSERT_TRUE(load(hexFile("spread.hex", text)));
    EXPECT_TRUE(errorBoxes().empty());
    std::string answers;
    for (int r = 0; r < 10; ++r) answers += "SG";
    EXPECT_EQ(chip().log().recordAnswers, answers + "G");                     // then the end record
    const std::string lastRetried = text.substr(text.find(":10009000"), 45);  // record 9 and its CR LF
    EXPECT_TRUE(chipReceived().ends_with(lastRetried + kEndRecordSent));
    EXPECT_EQ(chipReceived().find(":1000A000"), std::string::npos);  // record 10 never went out
    EXPECT_TRUE(shows("(10 retries)\r\nFile loading failed.\r\n> ")) << terminalText();
    expectSettled();
}

// A file that fails to start: nothing goes to the chip, the window is as
// before. The dialog cancelled changes nothing at all.
TEST_P(FileLoaderScenario, FailedStartsReportAndLeaveTheWindowAsItWas) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // relative to the folder; nullopt cancels
        std::string content;              // written unless empty
        std::vector<std::string> boxes;
        std::string lastLine;
    };
    const std::string badChecksum = ":0400000001020304F0\r\n";
    const std::vector<Case> cases = {
        {"dialog cancelled", std::nullopt, "", {}, ""},
        {"missing file", "missing.hex", "", {"Could not open the hex file for reading!"}, "Failed to open hex file."},
        {"a folder", ".", "", {"Could not open the hex file for reading!"}, "Failed to open hex file."},
        {"bad checksum",
         "bad.hex",
         badChecksum,
         {"File is not valid INTEL HEX file format\r\nConains incorrect checksums"},
         "Failed to load invalid HEX file."},
        {"no colon",
         "nocolon.hex",
         "0400000001020304F2\r\n",
         {"File is not valid INTEL HEX file format\r\nRecord does not begin with ':'"},
         "Failed to load invalid HEX file."},
        {"line length",
         "short.hex",
         ":0400000001020304\r\n",
         {"File is not valid INTEL HEX file format\r\nIncorrect line length reported"},
         "Failed to load invalid HEX file."},
        {"non-hex",
         "nonhex.hex",
         ":04000000010203X4F2\r\n",
         {"File is not valid INTEL HEX file format\r\nNon-hex characters encountered"},
         "Failed to load invalid HEX file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.clear();
        form->terminal.ClearTerminal();
        chip().clearLog();
        const std::string lastBefore = form->state.LastHexFile;
        std::optional<std::string> path;
        if (c.file) {
            path = startFolder + "/" + *c.file;
            if (!c.content.empty()) writeTextFile(*path, c.content);
        }
        ASSERT_TRUE(run(form->LoadButton, path));
        std::vector<std::string> boxes = errorBoxes();
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(chipReceived(), "");
        if (c.file) {
            EXPECT_TRUE(shows(c.lastLine)) << terminalText();
            EXPECT_EQ(form->state.LastHexFile, *path);
            EXPECT_EQ(form->state.FileDirectory, startFolder);
        } else {
            EXPECT_EQ(terminalText(), "");
            EXPECT_EQ(form->state.LastHexFile, lastBefore);
        }
        expectSettled();
    }
}

TEST_P(FileLoaderScenario, RepairedLongRecordIsSplitAndLoaded) {
    auto image = pattern(40, 11);
    std::string record = hexRecord(0x100, image);
    record[record.size() - 3] = record[record.size() - 3] == '0' ? '1' : '0';  // spoil the checksum
    const std::string path = hexFile("long.hex", record + kEndRecordLine);
    form->Fixbadchecksumsonload1.onClick();
    ASSERT_TRUE(load(path));
    EXPECT_TRUE(errorBoxes().empty());
    EXPECT_TRUE(shows("100 % loaded.\r\nDone loading file.\r\n> ")) << terminalText();
    EXPECT_TRUE(flashHolds(image, 0x100));
    EXPECT_EQ(chip().log().recordAnswers, "GGG");  // 32 bytes, 8 bytes, end record
}

// A file without an end record, an empty one too, would leave the loader
// taking the next command for a record: the end record follows the file.
TEST_P(FileLoaderScenario, FileWithoutEndRecordIsClosedByOne) {
    const auto image = pattern(48, 5);
    std::string records = hexImage(image);
    records.resize(records.size() - std::string(kEndRecordLine).size());
    struct Case {
        const char* name;
        std::string text;
        const char* progress;
    };
    const Case cases[] = {{"empty", "", "0 % loaded."}, {"records only", records, "100 % loaded."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetChip();
        ASSERT_TRUE(load(hexFile("open.hex", c.text)));
        EXPECT_EQ(chipReceived(), "L\r\n" + c.text + kEndRecordSent);
        EXPECT_TRUE(shows(std::string(c.progress) +
                          "\r\nThe file has no end record: sent one so that the loader leaves load mode."
                          "\r\nDone loading file.\r\n> "))
            << terminalText();
        EXPECT_EQ(chip().mode(), sim::Mode::Command);
        EXPECT_TRUE(flashHolds(c.text.empty() ? std::vector<std::uint8_t>{} : image));
        expectSettled();
        chip().clearLog();
        form->terminal.ClearButtonClick();
    }
}

// The check lets a record end in CR and any character, and the last one end
// without a line end; the loader answers a record only after its LF.
TEST_P(FileLoaderScenario, EveryRecordGoesWithItsLineFeedAndIsAnswered) {
    const auto image = pattern(48, 9);
    const std::string text = hexImage(image);
    std::string crCr = text;
    crCr[crCr.find('\n')] = '\r';
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"last line without line end", text.substr(0, text.size() - 2)},
        {"end-of-file mark after the last CR", text.substr(0, text.size() - 1) + "\x1A"},
        {"CR CR after a record", crCr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetChip();
        ASSERT_TRUE(load(hexFile("ends.hex", c.file)));
        EXPECT_EQ(chipReceived(), "L\r\n" + text);
        EXPECT_EQ(chip().log().recordAnswers, std::string(4, 'G'));  // three data records and the end record
        EXPECT_TRUE(shows("100 % loaded.\r\nDone loading file.\r\n> ")) << terminalText();
        EXPECT_EQ(chip().mode(), sim::Mode::Command);
        EXPECT_TRUE(flashHolds(image));
        expectSettled();
        chip().clearLog();
        form->terminal.ClearButtonClick();
    }
}

// After the file's end record the loader leaves load mode with CR LF and its
// prompt, slow to come here: taken before the verdict, never shown after it.
TEST_P(FileLoaderScenario, LoadersPromptAfterTheEndRecordDoesNotFollowTheVerdict) {
    chip().setFaults({.trickle = 50ms});
    ASSERT_TRUE(load(hexFile("slow.hex", hexImage(pattern(32, 5)))));
    const std::string ending = "100 % loaded.\r\nDone loading file.\r\n> ";
    EXPECT_TRUE(terminalText().ends_with(ending)) << terminalText();
    EXPECT_FALSE(pumpUntil([&] { return !terminalText().ends_with(ending); }, 500ms)) << terminalText();
    EXPECT_EQ(chip().mode(), sim::Mode::Command);
}

// The file's end record ends load or verify mode: the loader may answer it
// with 'G' and its prompt, or with the prompt alone, with or without a line
// end before it; a letter still refuses it, and silence leaves it
// unanswered. As the file's last record, a refused or unanswered one fails
// at once, and the end record sent after the verdict brings the loader back.
class EndRecordAnswerScenario : public FileLoaderWindow {};

TEST_F(EndRecordAnswerScenario, AcceptedByLetterOrPromptRefusedByLetterUnansweredBySilence) {
    using sim::EndRecordAnswer;
    const auto image = pattern(64, 9);
    const std::string text = hexImage(image);
    const std::string path = hexFile("end.hex", text);
    const auto endRecord = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':') - 1);
    const std::string dataAnswers(endRecord, 'G');
    struct Case {
        const char* name;
        EndRecordAnswer answer;
        std::vector<sim::RecordFault> faults;
        bool accepted;
        std::string chipAnswers;  // to the end record, and to the end sent after a failure
    };
    const std::vector<Case> cases = {
        {"G then prompt", EndRecordAnswer::LetterThenPrompt, {}, true, "G"},
        {"prompt alone", EndRecordAnswer::PromptAlone, {}, true, "G"},
        {"prompt without a line end", EndRecordAnswer::BarePrompt, {}, true, "G"},
        {"refusal letter", EndRecordAnswer::PromptAlone, {sim::FaultPlan::refuse(endRecord, 'S')}, false, "SG"},
        {"silence", EndRecordAnswer::BarePrompt, {sim::FaultPlan::drop(endRecord)}, false, "-G"},
    };
    for (const Case& c : cases) {
        for (const bool verify : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (verify ? ", verify" : ", load"));
            answerForm.endRecord = c.answer;
            resetChip();
            if (verify) chip().poke(sim::Memory::Flash, 0, image);
            chip().setFaults({.records = c.faults});
            chip().clearLog();
            shell.clear();
            form->terminal.ClearButtonClick();

            ASSERT_TRUE(run(verify ? form->VerifyButton : form->LoadButton, path));
            const char* verdict = c.accepted ? (verify ? "File verified." : "Done loading file.")
                                             : (verify ? "File verify failed." : "File loading failed.");
            const std::string ending =
                std::string(verify ? "100 % verified.\r\n" : "100 % loaded.\r\n") + verdict + "\r\n> ";
            // Nothing the loader says afterwards joins the verdict.
            EXPECT_FALSE(pumpUntil([&] { return !terminalText().ends_with(ending); }, 200ms)) << terminalText();
            EXPECT_TRUE(terminalText().ends_with(ending)) << terminalText();
            EXPECT_TRUE(errorBoxes().empty());
            EXPECT_EQ(chip().log().recordAnswers, dataAnswers + c.chipAnswers);
            EXPECT_EQ(chipReceived(), (verify ? "V\r\n" : "L\r\n") + text + (c.accepted ? "" : kEndRecordSent));
            EXPECT_EQ(chip().mode(), sim::Mode::Command);
            EXPECT_TRUE(flashHolds(image));
            expectSettled();
        }
    }
}

TEST(FileLoaderDirectory, FolderIsThePathBeforeItsLastSeparator) {
    EXPECT_EQ(FileLoader::directoryOf("/home/q/image.hex"), "/home/q");
    EXPECT_EQ(FileLoader::directoryOf("C:/image.hex"), "C:");
    EXPECT_EQ(FileLoader::directoryOf("image.hex"), "");
    EXPECT_EQ(FileLoader::directoryOf("/image.hex"), "");  // its only separator comes first
}

// ---- Records left unanswered: each costs a full answer wait. ----

TEST_P(FileLoaderScenario, SlowLastRecordUnansweredFailsWithoutRetry) {
    const std::string text = hexImage(pattern(32, 13));
    chip().setFaults({.records = {sim::FaultPlan::drop(2)}});  // the file's end record
    ASSERT_TRUE(load(hexFile("last.hex", text)));
    EXPECT_TRUE(errorBoxes().empty());
    EXPECT_EQ(chip().log().recordAnswers, "GG-G");
    EXPECT_EQ(chipReceived(), "L\r\n" + text + kEndRecordSent);
    EXPECT_TRUE(shows("100 % loaded.\r\nFile loading failed.\r\n> ")) << terminalText();
    expectSettled();
}

// Recovery. The loader echoes a command sent again, and those bytes, coming
// after the receive buffers were reset, are taken as the answers of the
// next records (the first a refusal, 'L' or 'V', so one more retry): the
// writer runs ahead of the line, so the chip may still be taking records
// when the worker has ended.
class RecoveryScenario : public FileLoaderScenario {
protected:
    void SetUp() override {
        FileLoaderScenario::SetUp();
        image = pattern(16 * 8, 17);
        path = hexFile("recover.hex", hexImage(image));
        form->Register_FCNTL.observe([this](Property p) {
            if (p != Property::Caption || fcntlRead) return;
            fcntlRead = true;
            if (fcntlChange) fcntlChange();
        });
    }

    // Runs `change` once, on the main thread, while UPDATE fills FCNTL
    // (the worker waits for UPDATE meanwhile).
    void whenFcntlRead(std::function<void()> change) {
        fcntlRead = false;
        fcntlChange = std::move(change);
    }

    std::size_t timedOutLines() const { return std::count(shownLines.begin(), shownLines.end(), kTimedOutLine); }
    bool dtrDropped() const {
        const auto log = sim::simChip().log();
        return std::any_of(log.dtr.begin(), log.dtr.end(), [](auto& d) { return !d.level; });
    }
    // The whole file has reached the chip: its end record closed the mode.
    bool flashEventuallyHolds() {
        return pumpUntil([&] { return flashHolds(image) && chip().mode() == sim::Mode::Command; }, 2s);
    }

    std::vector<std::uint8_t> image;
    std::string path;
    bool fcntlRead = false;
    std::function<void()> fcntlChange;
};

// With one retry behind it: 0x03, then the command again.
TEST_P(RecoveryScenario, SlowBreakAndCommandAfterTheFirstRetry) {
    chip().setFaults({.records = {sim::FaultPlan::drop(1, 2)}});
    ASSERT_TRUE(load(path, 10s));
    EXPECT_EQ(chip().log().commands, (std::vector<std::string>{"L", "L"}));
    EXPECT_EQ(timedOutLines(), 1u);
    EXPECT_FALSE(fcntlRead);
    EXPECT_TRUE(errorBoxes().empty());
    EXPECT_TRUE(shows("Done loading file.\r\n> ")) << terminalText();
    EXPECT_TRUE(flashEventuallyHolds());
    expectSettled();
}

// With more: UPDATE, and FCNTL decides between the command again (ready)
// and a reset through DTR first (not ready). The chip answers again once
// the registers have been read.
TEST_P(RecoveryScenario, SlowFcntlDecidesAfterFurtherRetries) {
    for (const bool notReady : {false, true}) {
        SCOPED_TRACE(notReady ? "not ready" : "ready");
        resetChip();
        fcntlRead = true;  // not this clearing
        form->Register_FCNTL.setText("");
        chip().setFaults({.records = {sim::FaultPlan::drop(1, 1000)}, .fcntlNotReady = notReady});
        whenFcntlRead([this] { chip().clearFaults(); });
        shownLines.clear();
        ASSERT_TRUE(load(path, 20s));
        EXPECT_TRUE(fcntlRead);
        EXPECT_EQ(form->Register_FCNTL.text(), notReady ? "40" : "80");
        const auto commands = chip().log().commands;
        ASSERT_GE(commands.size(), 4u);
        EXPECT_EQ(commands[0], "L");
        EXPECT_EQ(commands[1], "L");
        EXPECT_EQ(commands[commands.size() - 2], "R");
        EXPECT_EQ(commands.back(), "L");
        EXPECT_EQ(dtrDropped(), notReady);
        EXPECT_GE(timedOutLines(), 2u);
        EXPECT_TRUE(errorBoxes().empty());
        EXPECT_TRUE(shows("Done loading file.\r\n> ")) << terminalText();
        EXPECT_TRUE(flashEventuallyHolds());
        expectSettled();
    }
}

// Not ready, and no prompt after the reset either: the box, and the load
// fails.
TEST_P(RecoveryScenario, SlowNoPromptAfterResetShowsFcntlBox) {
    chip().setFaults({.records = {sim::FaultPlan::drop(1, 1000)}, .fcntlNotReady = true});
    whenFcntlRead([this] { chip().setFaults({.silent = true}); });
    ASSERT_TRUE(load(path, 20s));
    EXPECT_TRUE(fcntlRead);
    EXPECT_TRUE(dtrDropped());
    EXPECT_EQ(errorBoxes(), std::vector<std::string>{"Error: FCNTL reported bad value\r\nCould not reset the Q52."});
    EXPECT_TRUE(shows("File loading failed.\r\n> ")) << terminalText();
    expectSettled();
}

RUN_ON_EVERY_ANSWER_FORM(FileLoaderScenario);
RUN_ON_EVERY_ANSWER_FORM(RecoveryScenario);

}  // namespace
}  // namespace qs::test
