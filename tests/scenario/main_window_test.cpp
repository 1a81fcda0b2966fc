// The main window without a port: layout, window keys, hints, about, exit.
#include <gtest/gtest.h>

#include <utility>

#include "support/form_fixture.h"

namespace qs::test {
namespace {

using MainWindow = FormFixture;

ScreenMetrics screenWith(int frameWidth, int frameHeight, int dpi) {
    ScreenMetrics m;
    m.frameWidth = frameWidth;
    m.frameHeight = frameHeight;
    m.dpi = dpi;
    return m;
}

TEST_F(MainWindow, StartsWithTheDesignLayoutAndStates) {
    EXPECT_EQ(form->Form1.caption(), "Quillstar (0.01 Beta)");
    EXPECT_EQ(form->Form1.bounds(), (Bounds{429, 197, 640, 480}));
    EXPECT_EQ(form->Memo1.bounds(), (Bounds{5, 88, 620, 304}));
    EXPECT_EQ(form->ClearButton.bounds(), (Bounds{545, 400, 80, 25}));
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port COM1 at baudrate 9600");
    EXPECT_EQ(form->Label_PortSetting.font().colour, colours::red);
    EXPECT_FALSE(form->ReloadButton.enabled());
    EXPECT_TRUE(form->OpenPortButton.enabled());
    EXPECT_FALSE(form->ClosePortButton.enabled());
    EXPECT_FALSE(form->Memo1.enabled());
    EXPECT_TRUE(form->Register_ACON.enabled());
    EXPECT_FALSE(form->Register_LB.enabled());
    EXPECT_TRUE(form->AutoScroll1.checked());
    EXPECT_TRUE(form->ASCII1.checked());
    EXPECT_FALSE(form->MemoryType1.enabled());
    EXPECT_EQ(form->PortSelectionDialog.BaudSelectionBox.items().size(), 32u);
    EXPECT_EQ(form->PortSelectionDialog.BaudSelectionBox.selectedText(), "9600");
    EXPECT_EQ(form->PortSelectionDialog.BaudSelectionBox.items()[5], "11520");
}

TEST_F(MainWindow, ResizeMovesOnlyTheBottomBarAndTerminal) {
    form->Form1.setBounds({0, 0, 800, 600});
    form->FormResize();
    EXPECT_EQ(form->Memo1.bounds(), (Bounds{5, 88, 780, 424}));
    EXPECT_EQ(form->LoaderButton.bounds().top, 520);
    EXPECT_EQ(form->CLRDTRBubble.bounds().top, 536);
    EXPECT_EQ(form->Label_PortSetting.bounds().top, 514);
    EXPECT_EQ(form->OpenPortButton.bounds().top, 532);
    EXPECT_EQ(form->Bevel5.bounds().width, 785);
    EXPECT_EQ(form->LoadButton.bounds(), (Bounds{82, 8, 50, 25}));

    // Below the design size nothing moves.
    form->Form1.setBounds({0, 0, 639, 700});
    form->FormResize();
    EXPECT_EQ(form->Memo1.bounds().height, 424);
}

TEST(MainWindowMetrics, FrameAndDpiCorrectionsApply) {
    MainThread main;
    ScriptedShell shell;
    // A frame 2 px wider and 10 px taller than the design's, at 120 dpi.
    TForm1 form(main, shell, screenWith(10, 52, 120));
    EXPECT_EQ(form.FrameWidthDelta, 2);
    EXPECT_EQ(form.FrameHeightDelta, 10);
    EXPECT_EQ(form.DpiDelta, 24);
    // The terminal is 24 px shorter than at 96 dpi, all else equal.
    EXPECT_EQ(form.Memo1.bounds().height, 480 - 10 - 24 - 176);
    EXPECT_EQ(form.Memo1.bounds().width, 640 - 2 - 20);
}

// A frame told once the window exists lays the window out as if it had been
// known when the window was built.
TEST(MainWindowMetrics, AFrameMeasuredLaterLaysOutTheSame) {
    MainThread main;
    ScriptedShell shell;
    TForm1 known(main, shell, screenWith(10, 52, 120));
    TForm1 later(main, shell, screenWith(0, 0, 120));
    later.FrameMeasured(10, 52);
    EXPECT_EQ(later.FrameWidthDelta, known.FrameWidthDelta);
    EXPECT_EQ(later.FrameHeightDelta, known.FrameHeightDelta);
    const std::pair<const Control*, const Control*> laidOut[] = {
        {&known.Memo1, &later.Memo1},
        {&known.ClearButton, &later.ClearButton},
        {&known.CLRDTRBubble, &later.CLRDTRBubble},
        {&known.Label_PortSetting, &later.Label_PortSetting},
        {&known.OpenPortButton, &later.OpenPortButton},
        {&known.Bevel5, &later.Bevel5},
    };
    for (const auto& [k, l] : laidOut) EXPECT_EQ(l->bounds(), k->bounds()) << k->name();
}

TEST_F(MainWindow, CtrlAltCyclesEighteenColoursAndWraps) {
    KeyDown key{'A', true, true, false};
    std::vector<Colour> seen;
    for (int i = 0; i < 19; ++i) {
        form->FormKeyDown(key);
        seen.push_back(form->Form1.colour());
    }
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], TForm1::ColourTable[static_cast<std::size_t>(i)]);
    EXPECT_EQ(seen[18], Colour::rgb(128, 128, 128));

    Colour before = form->Form1.colour();
    form->FormKeyDown(KeyDown{'A', true, false, false});
    form->FormKeyDown(KeyDown{'A', false, true, false});
    EXPECT_EQ(form->Form1.colour(), before);
}

// Which key-downs the window takes for itself (the view then drops them)
// and which step the colour: the modifier keys' own key-downs only prepare
// a chord, so each press of the chord's key is one step.
TEST_F(MainWindow, KeyDownTellsWhichKeysAreTheWindows) {
    struct Case {
        const char* name;
        KeyDown key;
        bool taken;
        bool stepsColour;
    };
    const Case cases[] = {
        {"Ctrl+Alt+A", {.key = 'A', .ctrl = true, .alt = true}, true, true},
        {"Ctrl+Alt+Shift+1", {.key = '1', .ctrl = true, .alt = true, .shift = true}, true, true},
        {"Alt or Ctrl pressed with the other held",
         {.key = 0, .ctrl = true, .alt = true, .modifierKey = true},
         false,
         false},
        {"Shift pressed with Ctrl and Alt held",
         {.key = 0, .ctrl = true, .alt = true, .shift = true, .modifierKey = true},
         false,
         false},
        {"Ctrl+R, RELOAD disabled", {.key = 'R', .ctrl = true}, true, false},
        {"Ctrl+Shift+R", {.key = 'R', .ctrl = true, .shift = true}, true, false},
        {"Ctrl+Alt+R", {.key = 'R', .ctrl = true, .alt = true}, true, true},
        {"Ctrl+F", {.key = 'F', .ctrl = true}, true, false},
        {"Ctrl+C", {.key = 'C', .ctrl = true}, false, false},
        {"Alt+R", {.key = 'R', .alt = true}, false, false},
        {"Shift+R", {.key = 'R', .shift = true}, false, false},
        {"R", {.key = 'R'}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = form->ColourIndex;
        EXPECT_EQ(form->FormKeyDown(c.key), c.taken);
        EXPECT_EQ(form->ColourIndex, c.stepsColour ? (before + 1) % 18 : before);
    }
}

TEST_F(MainWindow, ShowHintsTogglesTheTwoHintedLabelsOnly) {
    form->ShowHints1.onClick();
    EXPECT_FALSE(form->ShowHints1.checked());
    EXPECT_FALSE(form->Label_MemoryType.showHint());
    EXPECT_FALSE(form->Label_PortSetting.showHint());
    form->ShowHints1.onClick();
    EXPECT_TRUE(form->Label_MemoryType.showHint());
    EXPECT_TRUE(form->Label_PortSetting.showHint());
}

TEST_F(MainWindow, AboutHelpAndExit) {
    form->About1.onClick();
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Information);
    EXPECT_EQ(shell.boxes()[0].text, "Quillstar\r\nVersion 0.01 Beta\r\n\r\nDate: March 22, 2001\r\n");

    form->Contents1.onClick();
    EXPECT_EQ(shell.helpShown(), std::vector<std::string>{"Quillstar.hlp"});

    form->Exit.onClick();
    EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace qs::test
