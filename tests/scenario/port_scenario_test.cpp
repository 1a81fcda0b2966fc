// Opening and closing the port, baud changes and the DTR indicator, on the
// simulated chip.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/open_failure_line.h"
#include "platform/serial_device.h"
#include "support/form_fixture.h"

namespace qs::test {
namespace {

using PortScenario = FormFixture;

constexpr const char* kOpenFailed = "Could not open Serial Port.\r\nMake sure no other application is using it";

void expectOperationControls(TForm1& f, bool enabled) {
    for (Control* c : {static_cast<Control*>(&f.Memo1), static_cast<Control*>(&f.LoaderButton),
                       static_cast<Control*>(&f.UpdateRegistersButton), static_cast<Control*>(&f.DumpButton),
                       static_cast<Control*>(&f.CRCButton), static_cast<Control*>(&f.DisplayButton),
                       static_cast<Control*>(&f.LoadButton), static_cast<Control*>(&f.VerifyButton),
                       static_cast<Control*>(&f.EraseButton), static_cast<Control*>(&f.Label_MemoryType),
                       static_cast<Control*>(&f.Verifyfile1), static_cast<Control*>(&f.LoadFile1),
                       static_cast<Control*>(&f.Clearflash1), static_cast<Control*>(&f.MemoryType1),
                       static_cast<Control*>(&f.SendFiletoSerialPort1), static_cast<Control*>(&f.Register_LB),
                       static_cast<Control*>(&f.Register_FCNTL), static_cast<Control*>(&f.RunButton),
                       static_cast<Control*>(&f.Label_DTRSET), static_cast<Control*>(&f.Label_DTRCLR)})
        EXPECT_EQ(c->enabled(), enabled) << c->name();
}

TEST_F(PortScenario, OpenAndClose) {
    ASSERT_TRUE(openPort("SIM", "115200"));
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port SIM at baudrate 115200");
    EXPECT_EQ(form->Label_PortSetting.font().colour, colours::green);
    EXPECT_FALSE(form->OpenPortButton.enabled());
    EXPECT_TRUE(form->ClosePortButton.enabled());
    EXPECT_FALSE(form->PortSelectionDialog.PortSelectionBox.enabled());
    expectOperationControls(*form, true);
    EXPECT_FALSE(form->ReloadButton.enabled());  // no hex file loaded yet
    // Opening raises DTR.
    EXPECT_TRUE(form->state.DtrIsSet);
    EXPECT_TRUE(pumpUntil([&] { return form->SETDTRBubble.colour() == colours::red; }));

    form->ClosePortButton.onClick();
    EXPECT_TRUE(pumpUntil([&] { return !form->serial.portOpen(); }));
    EXPECT_EQ(form->Label_PortSetting.font().colour, colours::red);
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port SIM at baudrate 115200");
    EXPECT_TRUE(form->OpenPortButton.enabled());
    EXPECT_FALSE(form->ClosePortButton.enabled());
    expectOperationControls(*form, false);
    // Closing leaves the indicator showing the last level driven.
    EXPECT_EQ(form->SETDTRBubble.colour(), colours::red);
}

TEST_F(PortScenario, CloseThenOpenAtOnceReopensTheDevice) {
    ASSERT_TRUE(openPort());
    for (int i = 0; i < 5; ++i) {
        form->ClosePortButton.onClick();
        form->OpenPortButton.onClick();
        ASSERT_TRUE(pumpUntil([&] { return form->serial.portOpen(); }));
    }
    EXPECT_TRUE(shell.boxes().empty());
    // The last thread takes the device and reads: the chip's answer to CR LF
    // arrives. (Until the old device is closed the line may still be the old
    // one, so ask again until an answer shows.)
    EXPECT_TRUE(pumpUntil([&] {
        form->serial.SendBlock("\r\n");
        pumpFor(std::chrono::milliseconds(50));
        return terminalText().find('>') != std::string::npos;
    }));
}

// A block still being written when the port is closed holds the device
// until it is through: the port opened again at once waits for it rather than
// find the device in use.
TEST_F(PortScenario, ReopenWaitsForAWriteThatStillHoldsTheDevice) {
    ASSERT_TRUE(openPort("SIM", "115200"));
    // 300 bytes more than the line's queue (4096) takes: the write waits for
    // room about 26 ms (longer on a busy machine), then the close drains the
    // queue for 0.36 s, well within the receive thread's wait for the close.
    std::thread writer([&] { form->serial.SendBlock(std::string(4096 + 300, ' ')); });
    ASSERT_TRUE(pumpUntil([&] { return !chip().log().received.empty(); }));
    form->ClosePortButton.onClick();
    form->OpenPortButton.onClick();
    writer.join();
    form->terminal.ClearTerminal();
    EXPECT_TRUE(pumpUntil([&] {
        form->serial.SendBlock("\r\n");
        pumpFor(std::chrono::milliseconds(50));
        return terminalText().find('>') != std::string::npos;
    })) << terminalText();
    EXPECT_TRUE(shell.boxes().empty());
}

TEST_F(PortScenario, MissingPortShowsTheBoxAndEndsClosed) {
    EXPECT_FALSE(openPort("ttyNOSUCH9"));
    EXPECT_TRUE(pumpUntil([&] { return form->OpenPortButton.enabled(); }));
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(shell.boxes()[0].text, kOpenFailed);
    // Each system's words for it (open_failure_line.h).
    EXPECT_NE(terminalText().find(openFailureLine("ttyNOSUCH9", OpenFailure::NoSuchDevice)), std::string::npos)
        << terminalText();
    EXPECT_EQ(form->Label_PortSetting.font().colour, colours::red);
    EXPECT_FALSE(form->ClosePortButton.enabled());
    expectOperationControls(*form, false);
}

TEST_F(PortScenario, OpenWhileTheDialogHoldsTheSamePortEndsClosed) {
    auto& dialog = form->PortSelectionDialog;
    dialog.PortSelectionBox.addItem("SIM");
    dialog.PortSelectionBox.setItemIndex(4);
    dialog.OpenportButton.onClick();
    ASSERT_TRUE(pumpUntil([&] { return form->serial.portOpen(); }));
    // The dialog's open leaves the main window's buttons alone.
    EXPECT_TRUE(form->OpenPortButton.enabled());
    EXPECT_FALSE(form->ClosePortButton.enabled());

    form->OpenPortButton.onClick();
    ASSERT_TRUE(pumpUntil([&] { return !shell.boxes().empty() && form->OpenPortButton.enabled(); }));
    EXPECT_EQ(shell.boxes()[0].text, kOpenFailed);
    EXPECT_NE(terminalText().find("Serial port SIM is in use"), std::string::npos) << terminalText();
    // The close path stopped both threads.
    EXPECT_TRUE(pumpUntil([&] { return !form->serial.portOpen(); }));
    EXPECT_TRUE(dialog.OpenportButton.enabled());
    EXPECT_EQ(form->Label_PortSetting.font().colour, colours::red);
}

TEST_F(PortScenario, BaudChangeShowsTheResultInTheStatusLabel) {
    auto& rates = form->PortSelectionDialog.BaudSelectionBox;
    rates.setItemIndex(9);  // "5236", port closed
    rates.onChange();
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port COM1 at baudrate -1");
    EXPECT_EQ(form->Label_PortSetting.font().colour, colours::red);

    ASSERT_TRUE(openPort("SIM", "5236"));
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port SIM at baudrate 5236");
    rates.setItemIndex(0);
    rates.onChange();
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port SIM at baudrate 115200");
    EXPECT_EQ(form->Label_PortSetting.font().colour, colours::green);
}

TEST_F(PortScenario, DtrIndicatorRows) {
    ASSERT_TRUE(openPort());
    struct Row {
        bool set;
        Colour setBubble, clrBubble;
        bool setBold, clrBold;
    };
    for (const Row& row : {Row{false, Colour::buttonFace(), colours::red, false, true},
                           Row{true, colours::red, Colour::buttonFace(), true, false}}) {
        if (row.set)
            form->serial.SetDtr();
        else
            form->serial.ClearDtr();
        EXPECT_EQ(form->state.DtrIsSet, row.set);
        EXPECT_EQ(form->SETDTRBubble.colour(), row.setBubble);
        EXPECT_EQ(form->CLRDTRBubble.colour(), row.clrBubble);
        EXPECT_EQ(form->Label_DTRSET.font().bold, row.setBold);
        EXPECT_EQ(form->Label_DTRCLR.font().bold, row.clrBold);
        EXPECT_EQ(chip().dtr(), row.set);
    }
}

TEST_F(PortScenario, OpeningEnablesDumpCrcAndDisplayOnlyOutsideEncryption) {
    struct Case {
        const char* name;
        void (MemoryRange::*choose)();
        bool enabledBefore, enabledAfter;
    } cases[] = {
        {"Flash", &MemoryRange::Flash1Click, false, true},
        {"External", &MemoryRange::External1Click, false, true},
        {"Encryption", &MemoryRange::Encryption1Click, false, false},
        // Leaving the busy state can give them back enabled under
        // Encryption; opening does not touch them then.
        {"EncryptionLeftEnabled", &MemoryRange::Encryption1Click, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (form->range.*c.choose)();
        for (Button* b : {&form->DumpButton, &form->CRCButton, &form->DisplayButton}) b->setEnabled(c.enabledBefore);
        form->ports.EnablePortControls();
        for (Button* b : {&form->DumpButton, &form->CRCButton, &form->DisplayButton})
            EXPECT_EQ(b->enabled(), c.enabledAfter) << b->name();
        form->ports.DisablePortControls();
        for (Button* b : {&form->DumpButton, &form->CRCButton, &form->DisplayButton})
            EXPECT_FALSE(b->enabled()) << b->name();
    }
}

TEST_F(PortScenario, WritesWithoutAPortDoNothing) {
    EXPECT_FALSE(form->serial.SendByte('x'));
    EXPECT_FALSE(form->serial.SendBlock("abc"));
    EXPECT_EQ(form->serial.ChangeBaudRate(9600), SerialLink::kBaudNoSettings);
    EXPECT_TRUE(chipReceived().empty());
}

}  // namespace
}  // namespace qs::test
