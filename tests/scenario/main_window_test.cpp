// The main window without a port: layout, window keys, hints, about, exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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

int rightOf(const Bounds& b) { return b.left + b.width; }
int bottomOf(const Bounds& b) { return b.top + b.height; }
bool overlap(const Bounds& a, const Bounds& b) {
    return a.left < rightOf(b) && b.left < rightOf(a) && a.top < bottomOf(b) && b.top < bottomOf(a);
}

// The buttons and fields above the terminal.
std::vector<const Control*> topBar(TForm1& f) {
    std::vector<const Control*> v = {
        &f.ReloadButton,     &f.LoadButton, &f.VerifyButton,         &f.EraseButton,
        &f.Label_MemoryType, &f.DumpButton, &f.DisplayButton,        &f.CRCButton,
        &f.Range_Begin,      &f.Range_End,  &f.WriteRegistersButton, &f.UpdateRegistersButton};
    for (const Edit* e : f.registerEdits()) v.push_back(e);
    return v;
}

// The bottom bar's lower row from left to right; the port label sits above
// OPEN and CLOSE, and each DTR lamp against its label.
std::vector<const Control*> bottomRowLeftToRight(TForm1& f) {
    return {&f.OpenPortButton, &f.ClosePortButton, &f.LoaderButton, &f.RunButton,
            &f.SETDTRBubble,   &f.Label_DTRSET,    &f.ClearButton};
}

std::vector<const Control*> bottomBar(TForm1& f) {
    std::vector<const Control*> v = bottomRowLeftToRight(f);
    v.insert(v.end(), {&f.Label_PortSetting, &f.CLRDTRBubble, &f.Label_DTRCLR});
    return v;
}

// The shown controls of the send line and find bar rows.
std::vector<const Control*> toolRows(TForm1& f) {
    std::vector<const Control*> v = {&f.SendLineModeBox, &f.SendLineEdit,       &f.SendLineButton, &f.FindEdit,
                                     &f.FindNextButton,  &f.FindPreviousButton, &f.FindCaseButton, &f.FindCloseButton};
    std::erase_if(v, [](const Control* c) { return !c->visible(); });
    return v;
}

// Every control placed in the client area.
std::vector<const Control*> everyPlaced(TForm1& f) {
    std::vector<const Control*> v = topBar(f);
    v.insert(v.end(), {&f.Bevel6, &f.Label4, &f.Label3, &f.Label1, &f.Label2, &f.Bevel5, &f.Memo1});
    for (const Label* l : f.registerLabels()) v.push_back(l);
    for (const Control* c : bottomBar(f)) v.push_back(c);
    for (const Control* c : toolRows(f)) v.push_back(c);
    return v;
}

std::vector<Bounds> boundsOf(const std::vector<const Control*>& controls) {
    std::vector<Bounds> v;
    for (const Control* c : controls) v.push_back(c->bounds());
    return v;
}

void expectNoOverlap(const std::vector<const Control*>& controls,
                     const std::vector<std::pair<const Control*, const Control*>>& touching = {}) {
    auto mayTouch = [&touching](const Control* a, const Control* b) {
        return std::find(touching.begin(), touching.end(), std::pair{a, b}) != touching.end() ||
               std::find(touching.begin(), touching.end(), std::pair{b, a}) != touching.end();
    };
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (mayTouch(controls[i], controls[j])) continue;
            EXPECT_FALSE(overlap(controls[i]->bounds(), controls[j]->bounds()))
                << controls[i]->name() << " and " << controls[j]->name();
        }
}

// What holds at any size the window lays itself out for, in a client area
// of clientWidth x clientHeight.
void expectFittingLayout(TForm1& f, int clientWidth, int clientHeight) {
    const Bounds memo = f.Memo1.bounds();
    EXPECT_GT(memo.width, 0);
    EXPECT_GT(memo.height, 0);

    expectNoOverlap(topBar(f));
    for (const Control* c : topBar(f)) EXPECT_LE(bottomOf(c->bounds()), memo.top) << c->name();
    // The separator under the top bar runs as far as the terminal.
    EXPECT_EQ(rightOf(f.Bevel5.bounds()), rightOf(memo));

    int belowTerminal = bottomOf(memo);
    for (const Control* c : toolRows(f)) {
        EXPECT_GE(c->bounds().top, bottomOf(memo)) << c->name();
        EXPECT_GE(c->bounds().left, memo.left) << c->name();
        EXPECT_LE(rightOf(c->bounds()), rightOf(memo)) << c->name();
        belowTerminal = std::max(belowTerminal, bottomOf(c->bounds()));
    }
    expectNoOverlap(toolRows(f));

    for (const Control* c : bottomBar(f)) EXPECT_GE(c->bounds().top, belowTerminal) << c->name();
    const std::vector<const Control*> row = bottomRowLeftToRight(f);
    for (std::size_t i = 1; i < row.size(); ++i)
        EXPECT_LT(row[i - 1]->bounds().left, row[i]->bounds().left)
            << row[i - 1]->name() << " before " << row[i]->name();
    // Each lamp is drawn against its label; everything else keeps apart.
    expectNoOverlap(bottomBar(f), {{&f.SETDTRBubble, &f.Label_DTRSET}, {&f.CLRDTRBubble, &f.Label_DTRCLR}});
    EXPECT_LE(bottomOf(f.Label_PortSetting.bounds()), f.OpenPortButton.bounds().top);
    EXPECT_LE(bottomOf(f.Label_PortSetting.bounds()), f.ClosePortButton.bounds().top);
    EXPECT_LE(bottomOf(f.SETDTRBubble.bounds()), f.CLRDTRBubble.bounds().top);
    EXPECT_LE(bottomOf(f.Label_DTRSET.bounds()), f.Label_DTRCLR.bounds().top);

    for (const Control* c : everyPlaced(f)) {
        if (!c->visible()) continue;
        const Bounds b = c->bounds();
        EXPECT_GE(b.left, 0) << c->name();
        EXPECT_GE(b.top, 0) << c->name();
        EXPECT_LE(rightOf(b), clientWidth) << c->name();
        EXPECT_LE(bottomOf(b), clientHeight) << c->name();
    }
}

TEST_F(MainWindow, StartsWithTheDesignLayoutAndStates) {
    EXPECT_EQ(form->Form1.caption(), "Quillstar (0.01 Beta)");
    const Bounds window = form->Form1.bounds();
    EXPECT_EQ(window.width, TForm1::kDesignWidth);
    EXPECT_EQ(window.height, TForm1::kDesignHeight);
    EXPECT_GE(window.left, 0);
    EXPECT_GE(window.top, 0);
    const ScreenMetrics frame;  // the fixture's window has the default frame
    expectFittingLayout(*form, window.width - frame.frameWidth, window.height - frame.frameHeight);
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

// From the design size to a larger one the top bar stays put, the terminal
// takes all the extra room between its margins, and the bottom bar keeps
// its distance from the bottom edge.
TEST_F(MainWindow, ResizeGivesTheExtraRoomToTheTerminal) {
    struct Case {
        const char* name;
        int width, height;
        bool toolRows;  // send line and find bar shown
    };
    const Case cases[] = {
        {"design size", TForm1::kDesignWidth, TForm1::kDesignHeight, false},
        {"one pixel larger", TForm1::kDesignWidth + 1, TForm1::kDesignHeight + 1, false},
        {"wider only", 1000, TForm1::kDesignHeight, false},
        {"taller only", TForm1::kDesignWidth, 900, false},
        {"800 x 600", 800, 600, false},
        {"1920 x 1080", 1920, 1080, false},
        {"design size, tool rows shown", TForm1::kDesignWidth, TForm1::kDesignHeight, true},
        {"800 x 600, tool rows shown", 800, 600, true},
    };
    const ScreenMetrics frame;  // the fixture's window has the default frame
    const int designClientWidth = TForm1::kDesignWidth - frame.frameWidth;
    const int designClientHeight = TForm1::kDesignHeight - frame.frameHeight;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();  // a fresh window for each case
        SetUp();
        if (c.toolRows) {
            form->Sendline1.onClick();
            form->Find1.onClick();
            ASSERT_TRUE(form->SendLineEdit.visible());
            ASSERT_TRUE(form->FindEdit.visible());
        }
        const Bounds designMemo = form->Memo1.bounds();
        const std::vector<Bounds> designTop = boundsOf(topBar(*form));
        const std::vector<Bounds> designBottom = boundsOf(bottomBar(*form));

        form->Form1.setBounds({0, 0, c.width, c.height});
        form->FormResize();
        const int clientWidth = c.width - frame.frameWidth;
        const int clientHeight = c.height - frame.frameHeight;
        expectFittingLayout(*form, clientWidth, clientHeight);

        const Bounds memo = form->Memo1.bounds();
        EXPECT_EQ(memo.left, designMemo.left);
        EXPECT_EQ(clientWidth - rightOf(memo), designClientWidth - rightOf(designMemo));
        EXPECT_EQ(memo.top, designMemo.top);
        EXPECT_EQ(memo.height - designMemo.height, clientHeight - designClientHeight);
        EXPECT_EQ(boundsOf(topBar(*form)), designTop);
        const std::vector<const Control*> bar = bottomBar(*form);
        for (std::size_t i = 0; i < bar.size(); ++i) {
            EXPECT_EQ(bar[i]->bounds().left, designBottom[i].left) << bar[i]->name();
            EXPECT_EQ(clientHeight - bar[i]->bounds().top, designClientHeight - designBottom[i].top) << bar[i]->name();
        }
    }
}

// Below the design size in either direction the window keeps the layout it
// had, larger than the design's here: nothing moves or shrinks.
TEST_F(MainWindow, BelowTheDesignSizeNothingMoves) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"one pixel narrower, taller", TForm1::kDesignWidth - 1, 700},
        {"wider, one pixel shorter", 1024, TForm1::kDesignHeight - 1},
        {"smaller both ways", 500, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->Form1.setBounds({0, 0, 800, 600});
        form->FormResize();
        const std::vector<Bounds> before = boundsOf(everyPlaced(*form));
        form->Form1.setBounds({0, 0, c.width, c.height});
        form->FormResize();
        EXPECT_EQ(boundsOf(everyPlaced(*form)), before);
    }
}

TEST_F(MainWindow, BackAtTheDesignSizeTheStartLayoutReturns) {
    const Bounds start = form->Form1.bounds();
    const std::vector<Bounds> before = boundsOf(everyPlaced(*form));
    form->Form1.setBounds({0, 0, 1024, 768});
    form->FormResize();
    ASSERT_NE(boundsOf(everyPlaced(*form)), before);
    form->Form1.setBounds(start);
    form->FormResize();
    EXPECT_EQ(boundsOf(everyPlaced(*form)), before);
}

TEST(MainWindowMetrics, FrameAndDpiCorrectionsApply) {
    MainThread main;
    ScriptedShell shell;
    const ScreenMetrics plainScreen;  // the default frame at 96 dpi
    // A frame 2 px wider and 10 px taller than that, at 120 dpi.
    const ScreenMetrics screen = screenWith(plainScreen.frameWidth + 2, plainScreen.frameHeight + 10, 120);
    TForm1 plain(main, shell, plainScreen);
    TForm1 form(main, shell, screen);
    EXPECT_EQ(form.FrameWidthDelta, 2);
    EXPECT_EQ(form.FrameHeightDelta, 10);
    EXPECT_EQ(form.DpiDelta, 24);
    // The terminal gives up the room the frame takes, and 24 px more of its
    // height at 120 dpi.
    EXPECT_EQ(form.Memo1.bounds().width, plain.Memo1.bounds().width - 2);
    EXPECT_EQ(form.Memo1.bounds().height, plain.Memo1.bounds().height - 10 - 24);
    // The bottom bar keeps its distance from the bottom of the client area.
    const std::vector<const Control*> bar = bottomBar(form);
    const std::vector<const Control*> plainBar = bottomBar(plain);
    for (std::size_t i = 0; i < bar.size(); ++i) {
        EXPECT_EQ(bar[i]->bounds().left, plainBar[i]->bounds().left) << bar[i]->name();
        EXPECT_EQ(bar[i]->bounds().top, plainBar[i]->bounds().top - 10) << bar[i]->name();
    }
    expectFittingLayout(form, form.Form1.bounds().width - screen.frameWidth,
                        form.Form1.bounds().height - screen.frameHeight);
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
