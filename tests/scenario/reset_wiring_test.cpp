// The reset wiring on the simulated board: the chip's reset input wired to
// DTR or RTS, straight or inverted, and LOADER, the DTR labels, Run and the
// command line following the wiring chosen in Options, Reset wiring. Only
// the chosen line resets the chip; a wrong choice ends in the usual "no
// response" lines, never a hang.
#include <gtest/gtest.h>

#include <string>

#include "app/settings_file.h"
#include "batch/port_job.h"
#include "platform/files.h"
#include "sim/sim_port.h"
#include "support/form_fixture.h"

namespace qs::test {
namespace {

using sim::BoardResetWiring;

constexpr char kNoResponse[] = "No response on reset from the Q52";

struct WiringCase {
    const char* name;
    BoardResetWiring board;
    const char* chosen;  // the wiring's name as the command line takes it
    bool answers;
};

const WiringCase kWirings[] = {
    {"DTR, as the design has it", {BoardResetWiring::Line::Dtr, false}, "dtr", true},
    {"RTS", {BoardResetWiring::Line::Rts, false}, "rts", true},
    {"DTR through an inverter", {BoardResetWiring::Line::Dtr, true}, "dtr-inverted", true},
    {"RTS through an inverter", {BoardResetWiring::Line::Rts, true}, "rts-inverted", true},
    {"both lines driven, the board wired to RTS", {BoardResetWiring::Line::Rts, false}, "both", true},
    {"DTR chosen, the board wired to RTS", {BoardResetWiring::Line::Rts, false}, "dtr", false},
    {"RTS chosen, the board wired to inverted DTR", {BoardResetWiring::Line::Dtr, true}, "rts", false},
    {"no reset wired chosen", {BoardResetWiring::Line::Rts, false}, "none", false},
};

class ResetWiringScenario : public FormFixture {
protected:
    void TearDown() override {
        FormFixture::TearDown();
        sim::setSimResetWiring({});
    }

    // The board as wired, with the chip held in reset by its input: only a
    // release on the wired line lets the loader start.
    void wireBoard(BoardResetWiring board) {
        sim::setSimResetWiring(board);
        chip().setDtr(false);
        chip().clearLog();
    }

    // OPEN on SIM, ready once the receive thread has set the line up and
    // shows the lamps (the chip sees the reset line only where it is wired).
    bool openWiredPort() {
        auto& ports = form->PortSelectionDialog.PortSelectionBox;
        ports.addItem("SIM");
        ports.setItemIndex(static_cast<int>(ports.items().size()) - 1);
        form->OpenPortButton.onClick();
        return pumpUntil([&] { return form->serial.portOpen() && form->CTSLamp.colour() == colours::lime; });
    }

    // Options, Reset wiring, as an operator fills the dialog.
    void chooseInDialog(const ResetWiring& wiring) {
        form->Resetwiring1.onClick();
        auto& d = form->lineControl.dialog;
        ASSERT_TRUE(d.form.visible());
        d.LineBox.setItemIndex(static_cast<int>(wiring.lines));
        d.PolarityBox.setItemIndex(wiring.inverted ? 1 : 0);
        d.OKBtn.onClick();
        ASSERT_FALSE(d.form.visible());
    }
};

TEST_F(ResetWiringScenario, LoaderResetsTheChipOnlyThroughTheChosenLine) {
    for (const WiringCase& c : kWirings) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        wireBoard(c.board);
        chooseInDialog(*resetWiringForName(c.chosen));
        ASSERT_TRUE(openWiredPort());
        const bool prompt = form->loader.LoaderButtonClick();
        EXPECT_EQ(prompt, c.answers) << terminalText();
        EXPECT_EQ(terminalText().find(kNoResponse) == std::string::npos, c.answers) << terminalText();
        // The chip saw its reset input change only where the chosen line is
        // the wired one.
        EXPECT_EQ(!chip().log().dtr.empty(), c.answers);
    }
}

TEST_F(ResetWiringScenario, DtrLabelsAndRunDriveTheChosenLine) {
    wireBoard({BoardResetWiring::Line::Rts, true});
    chooseInDialog(*resetWiringForName("rts-inverted"));
    ASSERT_TRUE(openWiredPort());
    chip().clearLog();
    form->loader.Label_DTRCLRClick();
    EXPECT_FALSE(chip().dtr());  // held in reset through the inverted RTS
    form->loader.Label_DTRSETClick();
    EXPECT_TRUE(chip().dtr());
    form->loader.RunButtonClick();
    EXPECT_FALSE(chip().dtr());
    EXPECT_GE(chip().log().dtr.size(), 3u);
}

TEST_F(ResetWiringScenario, TheDialogsChoiceIsKeptInTheSettingsFileAndReadAtTheNextStart) {
    ResetWiring wiring = *resetWiringForName("rts-inverted");
    chooseInDialog(wiring);
    LineOptions read;
    ASSERT_EQ(readSettingsFile(startFolder, read), SettingsRead::Read);
    EXPECT_EQ(read.wiring.lines, ResetLines::Rts);
    EXPECT_TRUE(read.wiring.inverted);

    // A second start in the same folder takes it, and so does the reset.
    form.reset();
    form = std::make_unique<TForm1>(main, shell);
    EXPECT_EQ(form->lineControl.options().wiring, wiring);
    EXPECT_EQ(form->serial.resetWiring(), wiring);
}

TEST_F(ResetWiringScenario, ADamagedSettingsFileGivesTheDefaultsWithOneLine) {
    ASSERT_TRUE(writeSettingsFile(startFolder, LineOptions{*resetWiringForName("rts"), std::chrono::milliseconds(50)}));
    {
        OutputFile damaged(startFolder + "/" + kSettingsFileName);
        ASSERT_TRUE(damaged.write("reset-line = sideways\n"));
    }
    form.reset();
    form = std::make_unique<TForm1>(main, shell);
    pumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(form->lineControl.options(), LineOptions{});
    const std::string text = terminalText();
    const std::size_t first = text.find(kSettingsFileName);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(kSettingsFileName, first + 1), std::string::npos) << text;
}

TEST_F(ResetWiringScenario, OutOfRangeMillisecondsKeepTheDialogOpenAndChangeNothing) {
    form->Resetwiring1.onClick();
    auto& d = form->lineControl.dialog;
    for (const char* bad : {"0", "", "5001", "12a", "-5"}) {
        SCOPED_TRACE(bad);
        d.PulseEdit.setText(bad);
        d.OKBtn.onClick();
        EXPECT_TRUE(d.form.visible());
        EXPECT_EQ(form->lineControl.options(), LineOptions{});
    }
    d.PulseEdit.setText("350");
    d.OKBtn.onClick();
    EXPECT_FALSE(d.form.visible());
    EXPECT_EQ(form->lineControl.options().wiring.pulse, std::chrono::milliseconds(350));
    EXPECT_EQ(form->entry.pulseLength(), std::chrono::milliseconds(350));
}

TEST_F(ResetWiringScenario, CommandLineResetFollowsItsWiringOption) {
    for (const WiringCase& c : kWirings) {
        SCOPED_TRACE(c.name);
        wireBoard(c.board);
        JobRequest request;
        request.command = JobCommand::Reset;
        request.port = "SIM";
        request.reset = *resetWiringForName(c.chosen);
        const JobResult result = runPortJob(request);
        EXPECT_EQ(result.verdict, c.answers ? JobVerdict::Success : JobVerdict::NoAnswer);
    }
}

}  // namespace
}  // namespace qs::test
