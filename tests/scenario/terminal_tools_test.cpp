// The terminal's tools in the whole window on the SIM chip: the rows below
// the terminal, the send line, paced sending with CANCEL and with the chip
// talking meanwhile, and saving.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "support/form_fixture.h"
#include "terminal/terminal_clock.h"
#include "terminal/terminal_save.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct TerminalTools : FormFixture {
    std::string file(const std::string& name, const std::string& content) {
        const std::string path = startFolder + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    void setPacing(const char* charMs, const char* lineMs) {
        form->tools.sending.Sendpacing1Click();
        form->tools.sending.dialog.CharDelayEdit.setText(charMs);
        form->tools.sending.dialog.LineDelayEdit.setText(lineMs);
        form->tools.sending.OKBtnClick();
    }
    std::vector<sim::ReceivedByte> received() { return chip().log().received; }
};

TEST_F(TerminalTools, RowsTakeTheirHeightFromTheTerminalAndGiveItBack) {
    const Bounds design{5, 88, 620, 304};
    ASSERT_EQ(form->Memo1.bounds(), design);
    EXPECT_FALSE(form->SendLineEdit.visible());
    EXPECT_FALSE(form->FindEdit.visible());

    form->Sendline1.onClick();
    EXPECT_TRUE(form->Sendline1.checked());
    EXPECT_EQ(form->Memo1.bounds(), (Bounds{5, 88, 620, 279}));
    EXPECT_EQ(form->SendLineModeBox.bounds(), (Bounds{5, 369, 95, 21}));
    EXPECT_EQ(form->SendLineButton.bounds(), (Bounds{565, 369, 60, 21}));
    EXPECT_EQ(form->SendLineEdit.bounds(), (Bounds{104, 369, 457, 21}));
    EXPECT_EQ(form->SendLineModeBox.selectedText(), "Text + CR");

    form->Find1.onClick();
    EXPECT_EQ(form->Memo1.bounds().height, 254);
    EXPECT_EQ(form->SendLineEdit.bounds().top, 344);
    EXPECT_EQ(form->FindEdit.bounds().top, 369);
    EXPECT_EQ(form->FindCloseButton.bounds(), (Bounds{575, 369, 50, 21}));

    // A larger window keeps the rows below the terminal.
    form->Form1.setBounds({0, 0, 800, 600});
    form->FormResize();
    EXPECT_EQ(form->Memo1.bounds(), (Bounds{5, 88, 780, 424 - 50}));
    EXPECT_EQ(form->FindCloseButton.bounds(), (Bounds{735, 489, 50, 21}));

    form->Form1.setBounds({429, 197, 640, 480});
    form->FormResize();
    form->Sendline1.onClick();
    form->FindCloseButton.onClick();
    EXPECT_EQ(form->Memo1.bounds(), design);
    EXPECT_FALSE(form->SendLineEdit.visible());
}

TEST_F(TerminalTools, SendLineSendsTextWithItsEndingAndHexAndKeepsHistory) {
    ASSERT_TRUE(openPort());
    form->Sendline1.onClick();
    chip().clearLog();
    form->SendLineModeBox.setItemIndex(static_cast<int>(SendLineMode::TextCrLf));
    form->SendLineEdit.setText("R");
    char enter = '\r';
    form->SendLineEdit.onKeyPress(enter);
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(form->SendLineEdit.text(), "");
    ASSERT_TRUE(pumpUntil([&] { return chipReceived() == "R\r\n"; })) << chipReceived();

    form->SendLineModeBox.setItemIndex(static_cast<int>(SendLineMode::Hex));
    form->SendLineEdit.setText("52 0d0A");
    form->SendLineButton.onClick();
    ASSERT_TRUE(pumpUntil([&] { return chipReceived() == "R\r\nR\r\n"; })) << chipReceived();

    form->SendLineEdit.setText("5Z");
    form->SendLineButton.onClick();
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Warning);
    EXPECT_NE(shell.boxes()[0].text.find("'Z'"), std::string::npos);
    EXPECT_EQ(form->SendLineEdit.text(), "5Z");  // kept for correcting

    form->SendLineEdit.onUpDown(-1);
    EXPECT_EQ(form->SendLineEdit.text(), "52 0d0A");
    form->SendLineEdit.onUpDown(-1);
    EXPECT_EQ(form->SendLineEdit.text(), "R");
    form->SendLineEdit.onUpDown(+1);
    form->SendLineEdit.onUpDown(+1);
    EXPECT_EQ(form->SendLineEdit.text(), "5Z");
}

// The chip sees each byte of the file after its pause: the character delay
// after ordinary bytes, the line delay after a line end.
TEST_F(TerminalTools, PacedFileReachesTheChipAtItsMoments) {
    ASSERT_TRUE(openPort());
    setPacing("4", "40");
    EXPECT_EQ(form->tools.sending.pacing().charDelay, 4ms);
    EXPECT_EQ(form->tools.sending.pacing().lineDelay, 40ms);
    EXPECT_FALSE(form->tools.sending.dialog.form.visible());
    chip().clearLog();
    shell.answerFile(file("paced.txt", "ab\ncd"));
    form->SendFiletoSerialPort1.onClick();
    ASSERT_TRUE(pumpUntil([&] { return form->state.Busy.load(); }));
    EXPECT_EQ(form->ReloadButton.caption(), "CANCEL");
    ASSERT_TRUE(pumpUntil([&] { return !form->tools.sending.running(); }, 5s));
    pumpFor(10ms);

    const auto bytes = received();
    ASSERT_EQ(chipReceived(), "ab\ncd");
    // Half the pause at least: unpaced bytes follow each other in one
    // character time (0.09 ms), and a line delay stands out from a
    // character delay, while a busy machine's scheduling cannot fail it.
    const std::chrono::milliseconds gapBefore[] = {4ms, 4ms, 40ms, 4ms};  // before b, LF, c, d
    for (std::size_t i = 1; i < bytes.size(); ++i)
        EXPECT_GE(bytes[i].time - bytes[i - 1].time, gapBefore[i - 1] / 2) << "byte " << i;
    EXPECT_FALSE(form->state.Busy);
    EXPECT_NE(terminalText().find("Sending file: 100 %"), std::string::npos);
    EXPECT_NE(terminalText().find("File sent."), std::string::npos);
}

TEST_F(TerminalTools, CancelStopsAPacedSendAndLeavesTheChipAlone) {
    ASSERT_TRUE(openPort());
    setPacing("60000", "0");
    chip().clearLog();
    shell.answerFile(file("slow.txt", "xyz"));
    form->SendFiletoSerialPort1.onClick();
    ASSERT_TRUE(pumpUntil([&] { return chipReceived() == "x"; }));
    // Another paced send, or a load, is refused meanwhile.
    form->SendLineEdit.setText("q");
    form->SendLineButton.onClick();
    EXPECT_NE(terminalText().find("Busy with another operation, cannot perform Send line"), std::string::npos);

    form->ReloadButton.onClick();  // CANCEL
    EXPECT_FALSE(form->tools.sending.running());
    EXPECT_FALSE(form->state.Busy);
    EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
    EXPECT_NE(terminalText().find("Sending stopped after 1 of 3 bytes."), std::string::npos);
    pumpFor(20ms);
    EXPECT_EQ(chipReceived(), "x");         // no CR LF after it
    EXPECT_TRUE(chip().log().dtr.empty());  // no reset pulse
}

// Lets a paced send past its pauses only as far as the test says, so that
// what the chip says falls between known bytes of the file.
class GatedClock final : public TerminalClock {
public:
    Moment now() override { return SystemTerminalClock::instance().now(); }
    bool waitUntil(std::chrono::steady_clock::time_point, StopSignal& stop) override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return passes_ > 0 || open_; });
        if (passes_ > 0) --passes_;
        return !stop.raised();
    }
    // `n` more bytes may go.
    void allow(int n) {
        {
            std::lock_guard lock(mutex_);
            passes_ += n;
        }
        changed_.notify_all();
    }
    // Every byte may go, from now on.
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int passes_ = 0;
    bool open_ = false;
};

struct PacedSendWhileTheChipTalks : TerminalTools {
    GatedClock gate;
    void TearDown() override {
        gate.open();  // a send a failed check left waiting ends
        TerminalTools::TearDown();
    }
    // Lets `n` more bytes of the file go and waits until the chip has
    // `total` bytes and the terminal shows their progress.
    bool sendUpTo(std::size_t total, const std::string& progress) {
        gate.allow(static_cast<int>(total - chipReceived().size()));
        return pumpUntil([&] { return chipReceived().size() == total && terminalText().ends_with(progress); });
    }
    bool shows(const std::string& text) {
        return pumpUntil([&] { return terminalText() == text; });
    }
};

// What the chip sends during a paced send stays in its own lines, the line
// it left unfinished before the send included; the progress line is always
// the last line, alone; "File sent." stands alone too. The log holds only
// what was received.
TEST_F(PacedSendWhileTheChipTalks, ReceivedLinesStayWholeAndProgressLinesAlone) {
    form->terminal.setClock(gate);
    ASSERT_TRUE(openPort());
    // In load mode the chip takes the file without an echo: the terminal
    // receives only what the chip is told to say.
    for (char key : std::string("L\r")) form->Memo1.onKeyPress(key);
    ASSERT_TRUE(pumpUntil([&] { return chip().mode() == sim::Mode::Load && terminalText() == "L\r\n"; }));
    form->ClearButton.onClick();
    chip().clearLog();
    const std::string logPath = startFolder + "/talk.log";
    shell.answerFile(logPath);
    form->Capturelog1.onClick();
    ASSERT_TRUE(form->terminal.loggingActive());

    chip().sendUnsolicited("boot\r\nvalue");
    ASSERT_TRUE(shows("boot\r\nvalue"));
    setPacing("50", "50");
    const std::string content = "Forty bytes of text go down the line. OK";
    ASSERT_EQ(content.size(), 40u);
    shell.answerFile(file("forty.txt", content));
    form->SendFiletoSerialPort1.onClick();

    ASSERT_TRUE(sendUpTo(2, "Sending file: 5 %")) << terminalText();
    EXPECT_EQ(terminalText(), "boot\r\nvalue\r\nSending file: 5 %");
    chip().sendUnsolicited(" 42\r\necho one");
    EXPECT_TRUE(shows("boot\r\nvalue 42\r\necho one\r\nSending file: 5 %")) << terminalText();

    ASSERT_TRUE(sendUpTo(10, "Sending file: 25 %")) << terminalText();
    chip().sendUnsolicited(" two\r\nline three\r\n");
    EXPECT_TRUE(shows("boot\r\nvalue 42\r\necho one two\r\nline three\r\nSending file: 25 %")) << terminalText();

    ASSERT_TRUE(sendUpTo(20, "Sending file: 50 %")) << terminalText();
    chip().sendUnsolicited("part");
    EXPECT_TRUE(shows("boot\r\nvalue 42\r\necho one two\r\nline three\r\npart\r\nSending file: 50 %"))
        << terminalText();

    gate.open();
    ASSERT_TRUE(pumpUntil([&] { return !form->tools.sending.running() && terminalText().ends_with("File sent."); }));
    chip().sendUnsolicited("after\r\n");
    EXPECT_TRUE(
        shows("boot\r\nvalue 42\r\necho one two\r\nline three\r\npart\r\n"
              "Sending file: 100 %\r\nFile sent.\r\nafter\r\n"))
        << terminalText();
    // The last bytes may still be crossing the line.
    EXPECT_TRUE(pumpUntil([&] { return chipReceived() == content; })) << chipReceived();

    form->Stoplogging1.onClick();
    std::ifstream in(logPath, std::ios::binary);
    std::stringstream logged;
    logged << in.rdbuf();
    EXPECT_EQ(logged.str(), "boot\r\nvalue 42\r\necho one two\r\nline three\r\npartafter\r\n");
}

TEST_F(TerminalTools, PacingDialogRefusesWhatIsNoDelay) {
    for (const char* bad : {"", "-1", "1.5", "60001", "abc"}) {
        SCOPED_TRACE(bad);
        shell.clear();
        setPacing(bad, "0");
        ASSERT_EQ(shell.boxes().size(), 1u);
        EXPECT_TRUE(form->tools.sending.dialog.form.visible());
        EXPECT_TRUE(form->tools.sending.pacing().off());
        form->tools.sending.CancelBtnClick();
    }
}

TEST_F(TerminalTools, SaveTerminalAsksWithTheSaveDialogAndWritesTheTextAsShown) {
    form->terminal.AddTerminalLine("first");
    form->terminal.AddTerminalLine("second \x01");
    const std::string path = startFolder + "/saved.txt";
    shell.answerFile(path);
    form->Saveterminal1.onClick();
    EXPECT_EQ(shell.dialogKinds(), std::vector<ScriptedShell::Dialog>{ScriptedShell::Dialog::Save});
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "first\r\nsecond \x01");
    EXPECT_EQ(form->state.LogDirectory, startFolder);
    EXPECT_TRUE(shell.boxes().empty());

    shell.answerFile(startFolder);  // a folder cannot be written as a file
    form->Saveterminal1.onClick();
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].text, kSaveFailed);
}

}  // namespace
}  // namespace qs::test
