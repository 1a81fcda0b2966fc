// Adding and removing port names.
#include <gtest/gtest.h>

#include "support/form_fixture.h"

namespace qs::test {
namespace {

using PortNamesScenario = FormFixture;

// Drives the dialogs that add and remove port names and compares the result with the names in the
// port selection box. Every test starts from the four default names COM1 to COM4. Names enter
// through the add dialog's OK handler, which applies a length limit, or directly through
// AddPortName. The remove dialog works on its own list, filled when it opens, and a removal there
// must show in both lists.
std::vector<std::string> names(TForm1& f) { return f.PortSelectionDialog.PortSelectionBox.items(); }

TEST_F(PortNamesScenario, AddAppendsEvenDuplicatesAndEmptyNames) {
    form->Addport1.onClick();
    EXPECT_TRUE(form->NewPortNameDialog.form.visible());
    auto& edit = form->NewPortNameDialog.PortNameEdit;
    // The dialog is opened once, so the second and third names go through the OK handler while it
    // is hidden.
    for (const char* name : {"COM1", "", "ttyUSB0"}) {
        edit.setText(name);
        form->NewPortNameDialog.OKBtn.onClick();
        EXPECT_FALSE(form->NewPortNameDialog.form.visible());
        EXPECT_EQ(edit.text(), name);  // the field keeps its text
    }
    EXPECT_EQ(names(*form), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM1", "", "ttyUSB0"}));
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.selectedText(), "COM1");
}

// "ttyUSB1234" has ten characters: it is refused with a warning, and the dialog stays open so that
// the name can be corrected.
TEST_F(PortNamesScenario, ANameLongerThanNineIsRefused) {
    form->Addport1.onClick();
    form->NewPortNameDialog.PortNameEdit.setText("ttyUSB1234");
    form->NewPortNameDialog.OKBtn.onClick();
    EXPECT_EQ(names(*form).size(), 4u);
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Warning);
    EXPECT_TRUE(form->NewPortNameDialog.form.visible());

    form->NewPortNameDialog.PortNameEdit.setText("ttyUSB123");  // nine fit
    form->NewPortNameDialog.OKBtn.onClick();
    EXPECT_EQ(names(*form).back(), "ttyUSB123");
}

// A leading slash selects the longer limit. The slash plus 254 characters makes 255 and fits; one
// more is refused. "serial/by-id/x" has 14 characters and no leading slash, so it fails.
TEST_F(PortNamesScenario, DevicePathsMayBeLongUpTo255) {
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    struct Case {
        std::string name;
        bool added;
    };
    const Case cases[] = {
        {byId, true},
        {"/" + std::string(254, 'x'), true},
        {"/" + std::string(255, 'x'), false},
        {"serial/by-id/x", false},  // not a path: the 9-character rule
    };
    for (const Case& c : cases) {
        shell.clear();
        // Accepted names stay in the list from case to case, so the size is read afresh: 4, then
        // 5, then 6.
        const std::size_t before = names(*form).size();
        form->Addport1.onClick();
        form->NewPortNameDialog.PortNameEdit.setText(c.name);
        form->NewPortNameDialog.OKBtn.onClick();
        EXPECT_EQ(names(*form).size(), before + (c.added ? 1 : 0)) << c.name;
        EXPECT_EQ(shell.boxes().size(), c.added ? 0u : 1u) << c.name;
        if (c.added) {
            EXPECT_EQ(names(*form).back(), c.name);
        }
    }
}

TEST_F(PortNamesScenario, RemoveTakesTheEntryFromBothListsAndStaysOpen) {
    form->RemovePort1.onClick();
    auto& box = form->RemovePortNameDialog.PortNameBox;
    EXPECT_EQ(box.items(), names(*form));
    EXPECT_EQ(box.itemIndex(), 0);
    // Index 2 is COM3, so COM4 moves up into its place in both lists.
    box.setItemIndex(2);
    form->RemovePortNameDialog.OKBtn.onClick();
    EXPECT_EQ(names(*form), (std::vector<std::string>{"COM1", "COM2", "COM4"}));
    EXPECT_EQ(box.items(), names(*form));
    EXPECT_TRUE(form->RemovePortNameDialog.form.visible());

    // Nothing selected: nothing removed.
    box.setItemIndex(-1);
    form->RemovePortNameDialog.OKBtn.onClick();
    EXPECT_EQ(names(*form).size(), 3u);

    form->RemovePortNameDialog.CancelBtn.onClick();
    EXPECT_FALSE(form->RemovePortNameDialog.form.visible());
}

TEST_F(PortNamesScenario, TheRemoveListIsTheListAsItWasWhenOpened) {
    form->RemovePort1.onClick();
    // This bypasses the add dialog while the remove dialog is open: the main list grows to five,
    // the open one keeps four.
    form->portNames.AddPortName("SIM");
    EXPECT_EQ(form->RemovePortNameDialog.PortNameBox.items().size(), 4u);
    EXPECT_EQ(names(*form).size(), 5u);
}

}  // namespace
}  // namespace qs::test
