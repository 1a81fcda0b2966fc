// The devices present in the port selection dialog's window: the list
// beside the original controls (which keep their places), a click on a row
// and on Add device, and the list following a plug while it is shown.
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "gui/gui_fixture.h"
#include "qt/dialog_window.h"
#include "support/fake_device_tree.h"

namespace qs::test {
namespace {

class PortDevicesGui : public GuiFixture {
protected:
    // Points the scan at the fake tree before the dialog opens, so the list does not depend on the
    // devices of the machine. The wait uses EXPECT because ASSERT needs a function that returns
    // void.
    QDialog* showDialog() {
        form->devices.setScanRoot(tree.root.string());
        window->actionFor(form->SelectPort1)->trigger();
        QDialog* dialog = window->dialogFor(form->PortSelectionDialog.form);
        EXPECT_TRUE(pumpQt([&] { return dialog->isVisible(); }));
        return dialog;
    }
    // Looked up at each call instead of being kept, since the dialog's window is not built until
    // it is first shown.
    QListWidget* list() const { return widgetAs<QListWidget>(form->PortSelectionDialog.DeviceList); }
    QStringList rows() const {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) texts << list()->item(i)->text();
        return texts;
    }
    void clickRow(int row) {
        QWidget* viewport = list()->viewport();
        // The rectangle of a row is given in the viewport's coordinates, so the mouse events go to
        // the viewport and not to the list around it.
        const QPoint at = list()->visualItemRect(list()->item(row)).center();
        mouseEvent(viewport, QEvent::MouseButtonPress, at);
        mouseEvent(viewport, QEvent::MouseButtonRelease, at);
    }

    FakeDeviceTree tree;
};

TEST_F(PortDevicesGui, TheListStandsBesideTheOriginalControls) {
    tree.ftdiAdapter();
    showDialog();
    auto& d = form->PortSelectionDialog;
    struct Place {
        const Control& control;
        QRect geometry;
    };
    // The list begins at 313, 32 pixels to the right of the original controls, whose right edge is
    // at 128 + 153 = 281.
    const Place places[] = {
        {d.PortSelectionBox, QRect(128, 24, 153, 21)},
        {d.BaudSelectionBox, QRect(128, 64, 153, 21)},
        {d.OpenportButton, QRect(24, 96, 121, 25)},
        {d.CloseportButton, QRect(160, 96, 121, 25)},
        {d.OKBtn, QRect(119, 196, 75, 25)},
        {d.DeviceList, QRect(313, 32, 320, 129)},
        {d.AddDeviceButton, QRect(313, 168, 121, 25)},
    };
    for (const Place& p : places) EXPECT_EQ(widget(p.control)->geometry(), p.geometry) << p.control.name();
    EXPECT_EQ(widgetAs<QPushButton>(d.AddDeviceButton)->text(), "Add device");
}

TEST_F(PortDevicesGui, ClickingARowAndAddDeviceAddsAndSelectsIt) {
    tree.acmBoard();
    tree.ftdiAdapter();
    showDialog();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(rows(), QStringList({"ttyACM0  /dev/ttyACM0  Arduino Uno  serial 8573",
                                   QString("ttyUSB0  ") + FakeDeviceTree::kFtdiById +
                                       "  FTDI FT232R USB UART  serial A50285BI"}));
    auto* add = widgetAs<QPushButton>(form->PortSelectionDialog.AddDeviceButton);
    // Devices are listed but no row is chosen yet, so there is nothing to add.
    EXPECT_FALSE(add->isEnabled());

    clickRow(1);
    EXPECT_EQ(form->PortSelectionDialog.DeviceList.itemIndex(), 1);
    ASSERT_TRUE(add->isEnabled());
    click(add);
    auto* ports = widgetAs<QComboBox>(form->PortSelectionDialog.PortSelectionBox);
    // The four ports from the start and the new one, which is also selected.
    EXPECT_EQ(ports->count(), 5);
    EXPECT_EQ(ports->currentText(), FakeDeviceTree::kFtdiById);

    // The same device again: selected, not added twice.
    ports->setCurrentIndex(0);
    // Widget and model are both put back to the first port, so the selection checked below has to
    // come from the second click on the button.
    form->PortSelectionDialog.PortSelectionBox.setItemIndex(0);
    click(add);
    EXPECT_EQ(ports->count(), 5);
    EXPECT_EQ(ports->currentText(), FakeDeviceTree::kFtdiById);

    // Keys move the choice too.
    list()->setFocus();
    // Moves from row 1 to row 0, the board, which is added under its plain device path.
    keyClick(list(), Qt::Key_Up);
    EXPECT_EQ(form->PortSelectionDialog.DeviceList.itemIndex(), 0);
    click(add);
    EXPECT_EQ(ports->currentText(), "/dev/ttyACM0");
}

TEST_F(PortDevicesGui, APluggedAdapterAppearsWhileTheDialogIsShown) {
    showDialog();
    // The tree is still empty, so a row seen later must come from the adapter plugged in below.
    EXPECT_EQ(list()->count(), 0);
    tree.ftdiAdapter();
    // Nothing asks for a new scan here; running events is enough. The count is tested first so
    // that rows()[0] is not read from an empty list.
    ASSERT_TRUE(pumpQt([&] { return list()->count() == 1 && rows()[0].contains("by-id"); }));
}

}  // namespace
}  // namespace qs::test
