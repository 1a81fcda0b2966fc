// The register panel on the simulated chip: UPDATE, WRITE, the label colours
// and the label clicks.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "protocol/loader_words.h"
#include "support/form_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Clicks the register panel's buttons and labels against the simulated chip and checks the edits,
// label colours, message boxes, terminal text and the commands the chip received. UPDATE sends R
// and spreads the answer over ten edits; WRITE sends a W command for each changed register with a
// valid value, then reads all back with R. Each test starts with an open port and an empty chip
// log. For answers the simulated chip does not give, it is made silent, and a second thread hands
// the text to ReceiveRouter while the click waits on the test's own thread.
constexpr const char* kReadTimedOut = "Failed to read the registers\r\nRead timed out\r\nTry hitting the LOADER button";
constexpr const char* kCannotParse = "Could not parse the register data.\r\nDumping data to terminal";

// No chip on the line: nothing ever answers.
sim::FaultPlan silentChip() {
    sim::FaultPlan plan;
    plan.silent = true;
    return plan;
}

class RegisterScenario : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // port.
        ASSERT_TRUE(openPort());
        // Lets work left from opening the port run first, so that clearLog drops what it sent and
        // the tests see only their own commands.
        pumpFor(20ms);
        chip().clearLog();
    }

    std::vector<std::string> editTexts() {
        std::vector<std::string> texts;
        for (Edit* e : form->registerEdits()) texts.push_back(e->text());
        return texts;
    }

    // Marker texts "k0".."k9", to see which edits an UPDATE left alone.
    void markEdits() {
        // The marks are no hex numbers, so none can be mistaken for a value from the chip. Setting
        // them counts as typing, which also marks the registers as changed.
        auto edits = form->registerEdits();
        for (std::size_t i = 0; i < edits.size(); ++i) edits[i]->setText("k" + std::to_string(i));
    }

    // Plays the receive thread for a silent chip: once the chip has received
    // `command`, hands `chunk` to the router as one received chunk.
    std::thread answerWith(std::string command, std::string chunk) {
        // The caller must clear the chip log first, or an older copy of the command would release
        // the chunk too early, and must join the thread. After two seconds the chunk is handed
        // over regardless, so the join cannot hang on a command that was never sent.
        return std::thread([this, command = std::move(command), chunk = std::move(chunk)] {
            const auto deadline = std::chrono::steady_clock::now() + 2s;
            while (chipReceived().find(command) == std::string::npos && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            form->terminal.ReceiveRouter(chunk);
        });
    }

    // The handler runs to its end on this thread; the pumping afterwards serves what it queued.
    void click(Control& c) {
        c.onClick();
        pumpFor(10ms);
    }
};

TEST_F(RegisterScenario, UpdateFillsTheTenEditsInOrderAndMarksNothing) {
    // All different, so a value that lands in the wrong edit shows. Each has two digits, as the
    // edits show them.
    const std::array<int, 10> values = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9};
    for (std::size_t i = 0; i < values.size(); ++i) {
        char command[32];
        // The temporary string gives %s a zero-terminated name and lives until the call returns.
        // The first command is "W LB 10".
        std::snprintf(command, sizeof command, "W %s %X\r\n", std::string(kRegisterNames[i]).c_str(), values[i]);
        ASSERT_TRUE(form->channel.SendCommandAndWait(command, loader::kCommandTimeout));
    }
    // The answers of the writes are still in the buffer, ahead of R's.
    const std::string before = terminalText();
    click(form->UpdateRegistersButton);
    EXPECT_EQ(editTexts(), (std::vector<std::string>{"10", "21", "32", "43", "54", "65", "76", "87", "98", "A9"}));
    // Filling the edits is no operator change.
    for (std::size_t i = 0; i < 10; ++i) EXPECT_FALSE(form->registers.registerModified(i)) << i;
    EXPECT_FALSE(form->WriteRegistersButton.enabled());
    // The label colour also tells whether a register was ever touched: it stays windowText here,
    // while a written register's label turns black.
    for (Label* l : form->registerLabels()) EXPECT_EQ(l->font().colour, Colour::windowText()) << l->name();
    EXPECT_FALSE(form->registers.updatingRegisters());
    EXPECT_TRUE(shell.boxes().empty());
    // An answer that parses stays out of the terminal; only one that does not is dumped there.
    EXPECT_EQ(terminalText(), before);
}

TEST_F(RegisterScenario, FiveFieldAnswerFillsLbToPmrThenDumpsTheAnswer) {
    markEdits();
    sim::FaultPlan plan;
    plan.registerFields = 5;
    chip().setFaults(plan);
    click(form->UpdateRegistersButton);
    // The values found before the answer ran out are kept, and the edits from P0 on keep their
    // marks: a failed parse does not undo the first five.
    EXPECT_EQ(editTexts(), (std::vector<std::string>{"FF", "00", "00", "00", "00", "k5", "k6", "k7", "k8", "k9"}));
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(shell.boxes()[0].text, kCannotParse);
    // The whole answer, echo included, as a terminal line.
    EXPECT_EQ(terminalText(), "R\r\nLB:FF OCR:00 ACON:00 CKCON:00 PMR:00\r\n>");
    EXPECT_FALSE(form->registers.updatingRegisters());
}

TEST_F(RegisterScenario, NoPromptShowsTheWarningAndLeavesTheEdits) {
    markEdits();
    chip().setFaults(silentChip());
    click(form->UpdateRegistersButton);
    EXPECT_EQ(editTexts(), (std::vector<std::string>{"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"}));
    ASSERT_EQ(shell.boxes().size(), 1u);
    // No answer at all gives a warning, an answer that cannot be parsed an error.
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Warning);
    EXPECT_EQ(shell.boxes()[0].text, kReadTimedOut);
    EXPECT_FALSE(form->registers.updatingRegisters());
}

// Answers no loader of ours gives, handed to the router as if received.
TEST_F(RegisterScenario, UnusualAnswers) {
    using Texts = std::vector<std::string>;
    const Texts marks = {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"};
    struct Case {
        const char* what;
        std::string answer;
        Texts edits;
        bool dumped;
    };
    // After "LB:" the parser goes from colon to colon and takes two characters behind each, so
    // "OCR:2 " gives "2 " with its blank, and an eleventh value is ignored. An answer that ends
    // exactly behind a value is accepted, but text left over without a colon causes the dump.
    // Every answer holds a ">" somewhere, as the prompt is what the click waits for.
    const std::vector<Case> cases = {
        {"only the prompt", ">", marks, false},
        {"no LB: marker", "R\r\n?\r\n>", marks, true},
        {"a one-character value",
         "LB:01 OCR:2 ACON:03 CKCON:04 PMR:05 P0:06 P1:07 P2:08 P3:09 FCNTL:0a\r\n>",
         {"01", "2 ", "03", "04", "05", "06", "07", "08", "09", "0a"},
         false},
        {"ends right after the fifth value",
         ">LB:11 OCR:22 ACON:33 CKCON:44 PMR:55",
         {"11", "22", "33", "44", "55", "k5", "k6", "k7", "k8", "k9"},
         false},
        {"names are not looked at after LB:",
         "xLB:11 a:22 b:33 c:44 d:55 e:66 f:77 g:88 h:99 i:AA j:BB>",
         {"11", "22", "33", "44", "55", "66", "77", "88", "99", "AA"},
         false},
        {"a zero byte cuts a value",
         "LB:1\0 OCR:22 ACON:33 CKCON:44 PMR:55 P0:66 P1:77 P2:88 P3:99 F:AA>"s,
         {"1", "22", "33", "44", "55", "66", "77", "88", "99", "AA"},
         false},
        {"no colon left before the end",
         "LB:11 OCR:22 ACON:33>\r\n",
         {"11", "22", "33", "k3", "k4", "k5", "k6", "k7", "k8", "k9"},
         true},
    };
    // The chip itself must say nothing, or its own answer to R would mix with the one handed over.
    chip().setFaults(silentChip());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        markEdits();
        form->ClearButton.onClick();
        shell.clear();
        // Needed for each case: answerWith searches the whole log, which still holds the R of the
        // case before.
        chip().clearLog();
        std::thread receiver = answerWith("R\r\n", c.answer);
        click(form->UpdateRegistersButton);
        // Joined before the first ASSERT, since leaving the test with a joinable thread would
        // terminate the process.
        receiver.join();
        EXPECT_EQ(editTexts(), c.edits);
        EXPECT_FALSE(form->registers.updatingRegisters());
        if (c.dumped) {
            ASSERT_EQ(shell.boxes().size(), 1u);
            EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Error);
            EXPECT_EQ(shell.boxes()[0].text, kCannotParse);
            // The dump ends at the first zero byte. Without one, find gives npos and substr the
            // whole answer.
            EXPECT_EQ(terminalText(), c.answer.substr(0, c.answer.find('\0')));
        } else {
            EXPECT_TRUE(shell.boxes().empty());
            EXPECT_EQ(terminalText(), "");
        }
    }
}

TEST_F(RegisterScenario, WriteSendsOnlyTheChangedRegistersInOrderThenReadsBack) {
    // Fills the edits from the chip and clears the marks, so that only the two edits below count
    // as changed.
    click(form->UpdateRegistersButton);
    chip().clearLog();
    // An empty edit is written as 0. FCNTL is changed before P1 but sent after it, because the
    // commands follow the order of the registers and not that of the typing.
    form->Register_FCNTL.setText("");
    form->Register_P1.setText("3f");
    EXPECT_TRUE(form->WriteRegistersButton.enabled());

    click(form->WriteRegistersButton);
    EXPECT_EQ(chipReceived(), "W P1 3F\r\nW FCNTL 0\r\nR\r\n");
    EXPECT_EQ(chip().registers()[6], 0x3F);
    EXPECT_EQ(chip().registers()[9], 0x00);
    EXPECT_EQ(editTexts(), (std::vector<std::string>{"FF", "00", "00", "00", "00", "FF", "3F", "FF", "FF", "00"}));
    EXPECT_FALSE(form->WriteRegistersButton.enabled());
    for (std::size_t i = 0; i < 10; ++i) EXPECT_FALSE(form->registers.registerModified(i)) << i;
    // Black marks the registers that were changed and then written; the untouched P0 keeps
    // windowText.
    EXPECT_EQ(form->Label_P1.font().colour, colours::black);
    EXPECT_EQ(form->Label_FCNTL.font().colour, colours::black);
    EXPECT_EQ(form->Label_P0.font().colour, Colour::windowText());
    EXPECT_TRUE(shell.boxes().empty());
}

TEST_F(RegisterScenario, WriteUpperCasesSingleDigitsAndDropsInvalidValues) {
    click(form->UpdateRegistersButton);
    chip().clearLog();
    // No hex number, so no W command goes out for OCR. The read-back then replaces the text with
    // the chip's value, and the change mark is cleared as for a written register.
    form->Register_OCR.setText("xyz");
    form->Register_CKCON.setText("f");
    click(form->WriteRegistersButton);
    // A single digit is sent as one digit, in upper case and without a leading zero.
    EXPECT_EQ(chipReceived(), "W CKCON F\r\nR\r\n");
    EXPECT_EQ(form->Register_OCR.text(), "00");  // read back from the chip
    EXPECT_EQ(form->Label_OCR.font().colour, colours::black);
    EXPECT_FALSE(form->registers.registerModified(1));
    EXPECT_TRUE(shell.boxes().empty());
}

// Three idle time-outs.
TEST_F(RegisterScenario, SlowWriteWithoutPromptReportsTheCommandAndGoesOn) {
    chip().setFaults(silentChip());
    form->Register_LB.setText("1");
    form->Register_PMR.setText("c");
    click(form->WriteRegistersButton);
    EXPECT_EQ(chipReceived(), "W LB 1\r\nW PMR C\r\nR\r\n");
    // Each write that gets no prompt is reported with its command, and the next one is still sent.
    // Only the final R brings up a box.
    EXPECT_EQ(terminalText(),
              "Failed to return from this command: \r\nW LB 1\r\n"
              "Failed to return from this command: \r\nW PMR C\r\n");
    ASSERT_EQ(shell.boxes().size(), 1u);  // from the read-back
    EXPECT_EQ(shell.boxes()[0].text, kReadTimedOut);
    // The changes count as done although no write was answered, so WRITE is disabled until
    // something is typed again.
    EXPECT_FALSE(form->WriteRegistersButton.enabled());
    EXPECT_FALSE(form->registers.registerModified(0));
}

TEST_F(RegisterScenario, LabelColoursFollowTheTyping) {
    struct Step {
        const char* text;
        Colour colour;
    };
    // Green stands for what WRITE would send: nothing, which counts as 0, or one or two hex
    // digits. A third digit, another letter or a blank turns the label red.
    const std::vector<Step> steps = {{"a", colours::green}, {"ab", colours::green}, {"abc", colours::red},
                                     {"", colours::green},  {"g", colours::red},    {"1 ", colours::red},
                                     {"F0", colours::green}};
    for (const Step& s : steps) {
        form->Register_LB.setText(s.text);
        EXPECT_EQ(form->Label_LB.font().colour, s.colour) << '"' << s.text << '"';
        // Red text counts as a change too and enables WRITE; whether it is valid only matters when
        // the commands are built.
        EXPECT_TRUE(form->registers.registerModified(0));
        EXPECT_TRUE(form->WriteRegistersButton.enabled());
    }
    EXPECT_FALSE(form->registers.registerModified(1));
    EXPECT_EQ(form->Label_OCR.font().colour, Colour::windowText());
    EXPECT_TRUE(chipReceived().empty());
}

TEST_F(RegisterScenario, LabelClickWritesWhenChangedElseUpdates) {
    click(form->Label_ACON);
    EXPECT_EQ(chipReceived(), "R\r\n");
    EXPECT_EQ(form->Register_FCNTL.text(), "80");

    chip().clearLog();
    form->Register_LB.setText("12");
    // The label clicked need not belong to the changed register: P3's label writes LB.
    click(form->Label_P3);
    EXPECT_EQ(chipReceived(), "W LB 12\r\nR\r\n");
    EXPECT_FALSE(form->WriteRegistersButton.enabled());

    form->ClosePortButton.onClick();
    // The port may close some time after the click, so the log is cleared only once it is closed.
    ASSERT_TRUE(pumpUntil([&] { return !form->serial.portOpen(); }));
    chip().clearLog();
    click(form->Label_LB);
    EXPECT_TRUE(chipReceived().empty());
    EXPECT_TRUE(shell.boxes().empty());
}

// The file loader's way: hand UPDATE to the main thread, then read FCNTL.
TEST_F(RegisterScenario, UpdateHandedOverFromAWorker) {
    // Atomic, because this thread polls it while the worker sets it.
    std::atomic<bool> done{false};
    std::string fcntl;
    std::thread worker([&] {
        // Has to return only after the update has finished, since the next line reads the edit it
        // fills.
        form->main.runOnMain([&] { form->registers.UpdateRegistersButtonClick(); });
        fcntl = form->Register_FCNTL.text();
        done = true;
    });
    // This thread must keep serving its queue, or the worker would wait for a click that never
    // runs. Joining first would therefore block both.
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    worker.join();
    // Read only after the join, which makes the worker's plain string visible here.
    EXPECT_EQ(fcntl, "80");
}

}  // namespace
}  // namespace qs::test
