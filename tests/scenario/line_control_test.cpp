// The line control row on the simulated board: RTS as the DTR bubbles are,
// the break, and the input lines' lamps while the port is open.
#include <gtest/gtest.h>

#include "support/form_fixture.h"

namespace qs::test {
namespace {

// Clicks the window's controls and checks lamp colours, layout, the chip's log and the terminal
// text. SetUp leaves the row shown, so the next click on its menu item hides it. The port stays
// closed until a test opens it, which lets the same fixture cover the case without a port. Lamp
// changes arrive through the main thread's queue, so tests pump for them instead of reading the
// colours once.
class LineControlScenario : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        form->Linecontrol1.onClick();
    }
    bool lampsShowTheBoard() {
        return pumpUntil([&] {
            return form->CTSLamp.colour() == colours::lime && form->DSRLamp.colour() == colours::lime &&
                   form->DCDLamp.colour() == Colour::buttonFace() && form->RILamp.colour() == Colour::buttonFace();
        });
    }
};

TEST_F(LineControlScenario, TheRowTakesItsPlaceBelowTheTerminalAndGoesAgain) {
    // The row is already on here, so this is the terminal's smaller height, which must come back
    // exactly after off and on.
    const int designHeight = form->Memo1.bounds().height;
    form->Linecontrol1.onClick();  // off
    const int fullHeight = form->Memo1.bounds().height;
    EXPECT_GT(fullHeight, designHeight);
    EXPECT_FALSE(form->BreakButton.visible());
    form->Linecontrol1.onClick();  // on again
    EXPECT_EQ(form->Memo1.bounds().height, designHeight);
    const Bounds memo = form->Memo1.bounds();
    for (Control* c : std::initializer_list<Control*>{&form->SETRTSBubble, &form->Label_RTSCLR, &form->BreakButton,
                                                      &form->CTSLamp, &form->Label_RI}) {
        EXPECT_TRUE(c->visible()) << c->name();
        EXPECT_GE(c->bounds().top, memo.top + memo.height) << c->name();
        EXPECT_GE(c->bounds().left, memo.left) << c->name();
        EXPECT_LE(c->bounds().left + c->bounds().width, memo.left + memo.width) << c->name();
    }
}

TEST_F(LineControlScenario, LampsAreLiveWhileOpenAndGreyOtherwise) {
    // Grey means no port; an inactive input on an open port has the button face colour instead.
    for (Shape* lamp : form->modemLamps()) EXPECT_EQ(lamp->colour(), colours::grey) << lamp->name();
    ASSERT_TRUE(openPort());
    EXPECT_TRUE(lampsShowTheBoard());
    form->ClosePortButton.onClick();
    EXPECT_TRUE(pumpUntil([&] { return form->CTSLamp.colour() == colours::grey; }));
}

TEST_F(LineControlScenario, RtsAndBreakReachTheLineWithoutResettingAChipWiredToDtr) {
    ASSERT_TRUE(openPort());
    ASSERT_TRUE(lampsShowTheBoard());
    // Drops what opening the port logged, so the empty DTR log below speaks for the RTS and break
    // clicks alone.
    chip().clearLog();
    form->Label_RTSCLR.onClick();
    EXPECT_EQ(form->CLRRTSBubble.colour(), colours::red);
    EXPECT_EQ(form->SETRTSBubble.colour(), Colour::buttonFace());
    EXPECT_TRUE(form->Label_RTSCLR.font().bold);
    form->Label_RTSSET.onClick();
    EXPECT_EQ(form->SETRTSBubble.colour(), colours::red);
    form->BreakButton.onClick();
    EXPECT_TRUE(chip().log().dtr.empty());
    EXPECT_EQ(terminalText(), "");
}

TEST_F(LineControlScenario, WithoutAPortACommandSaysSoOnce) {
    form->Label_RTSSET.onClick();
    form->Label_RTSCLR.onClick();
    form->Sendbreak1.onClick();
    form->BreakButton.onClick();
    // Four clicks leave two lines: the second RTS click and the second way to send a break add
    // nothing.
    EXPECT_EQ(terminalText(), "The port has no RTS line.\r\nThe port cannot send a break.");
}

}  // namespace
}  // namespace qs::test
