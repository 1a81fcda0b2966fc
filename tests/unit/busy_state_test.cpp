// The busy state on a whole window (no port): which controls it saves,
// disables and restores and in what order, the CANCEL face and the
// hourglass, and how the memory type label interacts with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/form_fixture.h"

namespace qs::test {
namespace {

const std::vector<std::string> kSavedOrder = {
    "LoadButton", "VerifyButton",         "EraseButton",           "DumpButton",        "DisplayButton",
    "CRCButton",  "WriteRegistersButton", "UpdateRegistersButton", "Label_PortSetting", "ClosePortButton",
    "LoadFile1",  "Clearflash1",          "Verifyfile1",           "MemoryType1",       "SelectPort1"};

const std::vector<std::string> kHourglass = {
    "Form1",       "Memo1",       "Register_LB", "Register_OCR", "Register_CKCON", "Register_ACON", "Register_PMR",
    "Register_P0", "Register_P1", "Register_P2", "Register_P3",  "Register_FCNTL", "Range_Begin",   "Range_End"};

class BusyStateTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        auto saved = form->busy.savedControls();
        for (Control* c : saved) {
            c->observe([this, c](Property p) {
                if (p == Property::Enabled) enabledChanges.push_back(c->name());
            });
        }
        form->ReloadButton.observe([this](Property p) { reloadEvents.push_back(p); });
    }

    std::vector<bool> savedStates() {
        std::vector<bool> v;
        for (Control* c : form->busy.savedControls()) v.push_back(c->enabled());
        return v;
    }

    // Every control of the window that is neither saved nor ReloadButton.
    std::vector<Control*> bystanders() {
        return {&form->Memo1,        &form->LoaderButton,      &form->RunButton,      &form->Label_DTRSET,
                &form->Label_DTRCLR, &form->ClearButton,       &form->Register_LB,    &form->Label_MemoryType,
                &form->Range_Begin,  &form->Range_End,         &form->OpenPortButton, &form->SendFiletoSerialPort1,
                &form->Capturelog1,  &form->DumpDisplaytoFile1};
    }

    std::vector<std::string> enabledChanges;
    std::vector<Property> reloadEvents;
};

TEST_F(BusyStateTest, SavedControlsAreTheFifteenInTheirOrder) {
    std::vector<std::string> names;
    for (Control* c : form->busy.savedControls()) names.push_back(c->name());
    EXPECT_EQ(names, kSavedOrder);
    names.clear();
    for (Control* c : form->busy.hourglassControls()) names.push_back(c->name());
    EXPECT_EQ(names, kHourglass);
}

TEST_F(BusyStateTest, EnterDisablesInOrderAndLeaveRestoresInOrder) {
    // A mixed pattern, so that restoring cannot be mistaken for enabling.
    std::vector<bool> before;
    for (std::size_t i = 0; i < kSavedOrder.size(); ++i) before.push_back(i % 3 != 1);
    auto saved = form->busy.savedControls();
    for (std::size_t i = 0; i < saved.size(); ++i) saved[i]->setEnabled(before[i]);
    for (Control* c : bystanders()) c->setEnabled(true);
    enabledChanges.clear();

    form->busy.EnterBusyMode();
    std::vector<std::string> expectedOff;
    for (std::size_t i = 0; i < kSavedOrder.size(); ++i)
        if (before[i]) expectedOff.push_back(kSavedOrder[i]);
    EXPECT_EQ(enabledChanges, expectedOff);
    EXPECT_EQ(savedStates(), std::vector<bool>(kSavedOrder.size(), false));
    for (Control* c : bystanders()) EXPECT_TRUE(c->enabled()) << c->name();
    EXPECT_TRUE(form->state.Busy.load());

    enabledChanges.clear();
    form->busy.LeaveBusyMode();
    EXPECT_EQ(enabledChanges, expectedOff);  // back on, in the same order
    EXPECT_EQ(savedStates(), before);
    for (Control* c : bystanders()) EXPECT_TRUE(c->enabled()) << c->name();
}

TEST_F(BusyStateTest, CancelFaceAndHourglassWhileBusy) {
    form->state.DumpRunning = true;
    ASSERT_FALSE(form->ReloadButton.enabled());
    reloadEvents.clear();

    form->busy.EnterBusyMode();
    EXPECT_TRUE(form->ReloadButton.enabled());
    EXPECT_EQ(form->ReloadButton.caption(), "CANCEL");
    EXPECT_EQ(form->ReloadButton.font().colour, colours::red);
    EXPECT_TRUE(form->ReloadButton.font().bold);
    ASSERT_FALSE(reloadEvents.empty());
    EXPECT_EQ(reloadEvents.back(), Property::Repaint);  // drawn after the change, not before
    for (Control* c : form->busy.hourglassControls()) EXPECT_EQ(c->cursor(), Cursor::Hourglass) << c->name();
    for (Control* c : {static_cast<Control*>(&form->LoaderButton), static_cast<Control*>(&form->ReloadButton),
                       static_cast<Control*>(&form->Label_MemoryType)})
        EXPECT_EQ(c->cursor(), Cursor::Default) << c->name();

    form->busy.LeaveBusyMode();
    EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
    EXPECT_EQ(form->ReloadButton.font().colour, colours::black);
    EXPECT_TRUE(form->ReloadButton.font().bold);
    EXPECT_FALSE(form->ReloadButton.enabled());  // no hex file known
    EXPECT_FALSE(form->state.Busy.load());
    EXPECT_FALSE(form->state.DumpRunning.load());
    for (Control* c : form->busy.hourglassControls()) EXPECT_EQ(c->cursor(), Cursor::Default) << c->name();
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
    for (Control* c : form->busy.savedControls()) c->setEnabled(true);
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
    EXPECT_EQ(savedStates(), std::vector<bool>(kSavedOrder.size(), true));
}

TEST_F(BusyStateTest, NestedEntryKeepsTheOuterSetUntilTheOutermostLeave) {
    auto saved = form->busy.savedControls();
    for (std::size_t i = 0; i < saved.size(); ++i) saved[i]->setEnabled(i % 2 == 0);
    const std::vector<bool> before = savedStates();

    form->busy.EnterBusyMode();
    form->Label_MemoryType.onClick();  // External re-enables Dump, Display, CRC
    form->busy.EnterBusyMode();        // a second operation starts from them
    EXPECT_EQ(savedStates(), std::vector<bool>(kSavedOrder.size(), false));

    form->busy.LeaveBusyMode();  // the inner one ends: still busy
    EXPECT_TRUE(form->state.Busy.load());
    EXPECT_EQ(form->ReloadButton.caption(), "CANCEL");
    EXPECT_EQ(savedStates(), std::vector<bool>(kSavedOrder.size(), false));
    EXPECT_EQ(form->Memo1.cursor(), Cursor::Hourglass);

    form->busy.LeaveBusyMode();
    EXPECT_FALSE(form->state.Busy.load());
    EXPECT_EQ(form->ReloadButton.caption(), "RELOAD");
    EXPECT_EQ(savedStates(), before);
    EXPECT_EQ(form->Memo1.cursor(), Cursor::Default);
}

TEST_F(BusyStateTest, StrayLeaveShowsReloadAndTouchesNoSavedControl) {
    for (Control* c : form->busy.savedControls()) c->setEnabled(true);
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
