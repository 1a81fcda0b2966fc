// The terminal's tools in the whole window on the SIM chip: the rows below
// the terminal, the send line, paced sending with CANCEL, and saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/form_fixture.h"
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

TEST_F(TerminalTools, SaveTerminalWritesTheTextAsShown) {
    form->terminal.AddTerminalLine("first");
    form->terminal.AddTerminalLine("second \x01");
    const std::string path = startFolder + "/saved.txt";
    shell.answerFile(path);
    form->Saveterminal1.onClick();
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
