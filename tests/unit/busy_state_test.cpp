// The busy state on a whole window: what a user sees while an operation
// runs (the controls that would start another one disabled, the hourglass
// over the working areas, a red CANCEL), that leaving it gives every control
// back the state it had, and how the memory type label interacts with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/form_fixture.h"

namespace qs::test {
namespace {

class BusyStateTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        for (Control* c : starters()) {
            c->observe([this, c](Property p) {
                if (p == Property::Enabled) enabledChanges.push_back(c->name());
            });
        }
        form->ReloadButton.observe([this](Property p) { reloadEvents.push_back(p); });
    }

    // What would start another operation: the buttons, the port label's
    // click and the menu items of that kind.
    std::vector<Control*> starters() {
        return {&form->LoadButton,
                &form->VerifyButton,
                &form->EraseButton,
                &form->DumpButton,
                &form->DisplayButton,
                &form->CRCButton,
                &form->WriteRegistersButton,
                &form->UpdateRegistersButton,
                &form->Label_PortSetting,
                &form->ClosePortButton,
                &form->LoadFile1,
                &form->Clearflash1,
                &form->Verifyfile1,
                &form->MemoryType1,
                &form->SelectPort1};
    }

    // Controls that have no part in it and must be left alone.
    std::vector<Control*> bystanders() {
        std::vector<Control*> v = {&form->Memo1,
                                   &form->LoaderButton,
                                   &form->RunButton,
                                   &form->Label_DTRSET,
                                   &form->Label_DTRCLR,
                                   &form->ClearButton,
                                   &form->Label_MemoryType,
                                   &form->Range_Begin,
                                   &form->Range_End,
                                   &form->OpenPortButton,
                                   &form->SendFiletoSerialPort1,
                                   &form->Capturelog1,
                                   &form->Stoplogging1,
                                   &form->DumpDisplaytoFile1,
                                   &form->Tracetofile1,
                                   &form->Stoptracing1,
                                   &form->Saveterminal1,
                                   &form->Addport1,
                                   &form->RemovePort1,
                                   &form->Sendline1,
                                   &form->Find1,
                                   &form->AutoScroll1};
        for (Control* c : form->registerEdits()) v.push_back(c);
        return v;
    }

    // The working areas, which show the hourglass while busy.
    std::vector<Control*> workingAreas() {
        std::vector<Control*> v = {&form->Form1, &form->Memo1, &form->Range_Begin, &form->Range_End};
        for (Control* c : form->registerEdits()) v.push_back(c);
        return v;
    }

    static std::vector<bool> statesOf(const std::vector<Control*>& controls) {
        std::vector<bool> v;
        for (Control* c : controls) v.push_back(c->enabled());
        return v;
    }
    std::vector<bool> starterStates() { return statesOf(starters()); }

    std::vector<std::string> sortedChanges() {
        std::vector<std::string> v = enabledChanges;
        std::sort(v.begin(), v.end());
        return v;
    }

    std::vector<std::string> enabledChanges;
    std::vector<Property> reloadEvents;
};

// From several start states: entering disables every starter and touches
// nothing else, leaving gives each control exactly its state of before.
TEST_F(BusyStateTest, EnterDisablesTheStartersAndLeaveRestoresEveryState) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"fresh window, port closed", [] {}},
        {"port closed, a register edited (WRITE on)",
         [this] {
             form->Register_ACON.setText("12");
             EXPECT_TRUE(form->WriteRegistersButton.enabled());
         }},
        {"port open", [this] { ASSERT_TRUE(openPort()); }},
        {"port open, a register edited (WRITE on)",
         [this] {
             ASSERT_TRUE(openPort());
             form->Register_P1.setText("FF");
             EXPECT_TRUE(form->WriteRegistersButton.enabled());
         }},
        {"port open, External memory type",
         [this] {
             ASSERT_TRUE(openPort());
             form->Label_MemoryType.onClick();
         }},
        // Some starters and bystanders off that are on in a fresh window, so
        // that restoring cannot pass for enabling everything.
        {"mixed by hand",
         [this] {
             auto s = starters();
             for (std::size_t i = 0; i < s.size(); ++i) s[i]->setEnabled(i % 3 != 1);
             auto b = bystanders();
             for (std::size_t i = 0; i < b.size(); ++i) b[i]->setEnabled(i % 2 == 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();  // a fresh window for each case
        SetUp();
        c.prepare();
        if (HasFatalFailure()) return;
        const std::vector<bool> starterBefore = starterStates();
        const std::vector<bool> bystanderBefore = statesOf(bystanders());
        std::vector<std::string> wereOn;
        for (Control* s : starters())
            if (s->enabled()) wereOn.push_back(s->name());
        std::sort(wereOn.begin(), wereOn.end());
        enabledChanges.clear();

        form->busy.EnterBusyMode();
        for (Control* s : starters()) EXPECT_FALSE(s->enabled()) << s->name();
        EXPECT_EQ(statesOf(bystanders()), bystanderBefore);
        EXPECT_TRUE(form->ReloadButton.enabled());
        EXPECT_TRUE(form->state.Busy.load());
        EXPECT_EQ(form->ReloadButton.caption(), "CANCEL");
        EXPECT_EQ(form->ReloadButton.font().colour, colours::red);
        // One change each for a view to mirror, none for those already off.
        EXPECT_EQ(sortedChanges(), wereOn);

        enabledChanges.clear();
        form->busy.LeaveBusyMode();
        EXPECT_EQ(starterStates(), starterBefore);
        EXPECT_EQ(statesOf(bystanders()), bystanderBefore);
        EXPECT_EQ(sortedChanges(), wereOn);
        EXPECT_FALSE(form->state.Busy.load());
        EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
    }
}

TEST_F(BusyStateTest, CancelFaceAndHourglassWhileBusy) {
    form->state.DumpRunning = true;
    ASSERT_FALSE(form->ReloadButton.enabled());
    reloadEvents.clear();
    const std::vector<Control*> pointerKept = {
        &form->LoaderButton, &form->ReloadButton, &form->Label_MemoryType, &form->Label_PortSetting,
        &form->ClearButton,  &form->LoadButton,   &form->OpenPortButton,   &form->WriteRegistersButton};

    form->busy.EnterBusyMode();
    EXPECT_TRUE(form->ReloadButton.enabled());
    EXPECT_EQ(form->ReloadButton.caption(), "CANCEL");
    EXPECT_EQ(form->ReloadButton.font().colour, colours::red);
    EXPECT_TRUE(form->ReloadButton.font().bold);
    ASSERT_FALSE(reloadEvents.empty());
    EXPECT_EQ(reloadEvents.back(), Property::Repaint);  // drawn after the change, not before
    for (Control* c : workingAreas()) EXPECT_EQ(c->cursor(), Cursor::Hourglass) << c->name();
    for (Control* c : pointerKept) EXPECT_EQ(c->cursor(), Cursor::Default) << c->name();

    form->busy.LeaveBusyMode();
    EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
    EXPECT_EQ(form->ReloadButton.font().colour, colours::black);
    EXPECT_TRUE(form->ReloadButton.font().bold);
    EXPECT_FALSE(form->ReloadButton.enabled());  // no hex file known
    EXPECT_FALSE(form->state.Busy.load());
    EXPECT_FALSE(form->state.DumpRunning.load());
    for (Control* c : workingAreas()) EXPECT_EQ(c->cursor(), Cursor::Default) << c->name();
}

TEST_F(BusyStateTest, LeaveEnablesReloadOnlyWithALastHexFile) {
    form->state.LastHexFile = "/tmp/x.hex";
    form->busy.EnterBusyMode();
    form->busy.LeaveBusyMode();
    EXPECT_TRUE(form->ReloadButton.enabled());
    EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");

    form->state.LastHexFile.clear();
    form->busy.EnterBusyMode();
    form->busy.LeaveBusyMode();
    EXPECT_FALSE(form->ReloadButton.enabled());
}

TEST_F(BusyStateTest, MemoryTypeLabelStaysLiveAndLeaveRestoresTheSavedButtons) {
    for (Control* c : starters()) c->setEnabled(true);
    form->Label_MemoryType.setEnabled(true);
    form->busy.EnterBusyMode();
    EXPECT_FALSE(form->MemoryType1.enabled());
    EXPECT_TRUE(form->Label_MemoryType.enabled());

    form->Label_MemoryType.onClick();  // External: the three buttons come back at once
    EXPECT_EQ(form->Label_MemoryType.caption(), "External");
    EXPECT_TRUE(form->External1.checked());
    EXPECT_TRUE(form->DumpButton.enabled());
    EXPECT_TRUE(form->DisplayButton.enabled());
    EXPECT_TRUE(form->CRCButton.enabled());
    form->Label_MemoryType.onClick();  // Encryption
    EXPECT_FALSE(form->CRCButton.enabled());

    form->busy.LeaveBusyMode();  // the states of before, not of the type now shown
    EXPECT_EQ(form->state.memoryType.load(), MemoryType::Encryption);
    EXPECT_EQ(starterStates(), std::vector<bool>(starters().size(), true));
}

TEST_F(BusyStateTest, NestedEntryKeepsTheOuterSetUntilTheOutermostLeave) {
    auto saved = starters();
    for (std::size_t i = 0; i < saved.size(); ++i) saved[i]->setEnabled(i % 2 == 0);
    const std::vector<bool> before = starterStates();

    form->busy.EnterBusyMode();
    form->Label_MemoryType.onClick();  // External re-enables Dump, Display, CRC
    form->busy.EnterBusyMode();        // a second operation starts from them
    EXPECT_EQ(starterStates(), std::vector<bool>(starters().size(), false));

    form->busy.LeaveBusyMode();  // the inner one ends: still busy
    EXPECT_TRUE(form->state.Busy.load());
    EXPECT_EQ(form->ReloadButton.caption(), "CANCEL");
    EXPECT_EQ(starterStates(), std::vector<bool>(starters().size(), false));
    EXPECT_EQ(form->Memo1.cursor(), Cursor::Hourglass);

    form->busy.LeaveBusyMode();
    EXPECT_FALSE(form->state.Busy.load());
    EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
    EXPECT_EQ(starterStates(), before);
    EXPECT_EQ(form->Memo1.cursor(), Cursor::Default);
}

TEST_F(BusyStateTest, StrayLeaveShowsReloadAndTouchesNoSavedControl) {
    for (Control* c : starters()) c->setEnabled(true);
    form->state.Busy = true;  // a reload that handed over, say
    form->ReloadButton.setCaption("CANCEL");
    enabledChanges.clear();
    form->busy.LeaveBusyMode();
    EXPECT_TRUE(enabledChanges.empty());
    EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
    EXPECT_FALSE(form->state.Busy.load());
}

}  // namespace
}  // namespace qs::test
