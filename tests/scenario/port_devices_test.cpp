// The devices present in the port selection dialog, on a fake /sys and /dev
// tree: which rows it shows, Add device, and the list following a plug and
// an unplug while the dialog is shown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_device_tree.h"
#include "support/form_fixture.h"
#include "support/linux_only.h"

namespace qs::test {
namespace {

// Runs the port selection dialog against a fake device tree and checks its device rows, its port
// names and the state of its Add button. A test fills a tree, points the form's device scan at the
// tree's root and then reads the rows back, either after a direct rescan or after opening the
// dialog. The scan root has to be set before either of these, or the rows would not come from the
// fake tree. Handlers are called directly, as a user's click or choice would, and changes made
// while the dialog is shown are awaited by pumping.
class PortDevicesScenario : public FormFixture {
protected:
    void showDialog() {
        form->devices.setScanRoot(tree.root.string());
        form->SelectPort1.onClick();
    }
    std::vector<std::string> rows() const { return form->PortSelectionDialog.DeviceList.items(); }
    std::vector<std::string> names() const { return form->PortSelectionDialog.PortSelectionBox.items(); }

    FakeDeviceTree tree;
};

// Fields are separated by two spaces: node name, path, description, serial. The path is the by-id
// name where one exists, otherwise the /dev path, as in the ttyACM0 rows.
const std::string kFtdiRow =
    std::string("ttyUSB0  ") + FakeDeviceTree::kFtdiById + "  FTDI FT232R USB UART  serial A50285BI";

TEST_F(PortDevicesScenario, ListsAdaptersBoardsAndRealUartsOnly) {
    SKIP_UNLESS_LINUX("devices are found in sysfs and /dev");
    struct Case {
        const char* what;
        std::function<void(FakeDeviceTree&)> make;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"USB adapter with by-id", [](FakeDeviceTree& t) { t.ftdiAdapter(); }, {kFtdiRow}},
        {"CDC-ACM board", [](FakeDeviceTree& t) { t.acmBoard(); }, {"ttyACM0  /dev/ttyACM0  Arduino Uno  serial 8573"}},
        {"real UART", [](FakeDeviceTree& t) { t.uart("ttyS0", true); }, {"ttyS0  /dev/ttyS0"}},
        {"ghost UART hidden", [](FakeDeviceTree& t) { t.uart("ttyS1", false); }, {}},
        {"pty never listed", [](FakeDeviceTree& t) { t.pty(); }, {}},
        {"adapter unplugged (no node)", [](FakeDeviceTree& t) { t.ftdiSysfs(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case keeps one case's devices out of the next one's rows. It is
        // gone when the iteration ends, so the root must be set again before the next rescan.
        FakeDeviceTree own;
        c.make(own);
        form->devices.setScanRoot(own.root.string());
        form->devices.rescan();
        EXPECT_EQ(rows(), c.rows);
        // A refilled list has no chosen row, and without one there is nothing to add.
        EXPECT_EQ(form->PortSelectionDialog.DeviceList.itemIndex(), -1);
        EXPECT_FALSE(form->PortSelectionDialog.AddDeviceButton.enabled());
    }
}

TEST_F(PortDevicesScenario, AddDeviceAddsItsStableNameOnceAndSelectsIt) {
    SKIP_UNLESS_LINUX("devices are found in sysfs and /dev");
    struct Case {
        const char* what;
        std::vector<std::string> namesBefore;
        int row;
        std::vector<std::string> namesAfter;
        std::string selected;
    };
    const std::string byId = FakeDeviceTree::kFtdiById;
    const std::vector<std::string> defaults = {"COM1", "COM2", "COM3", "COM4"};
    const Case cases[] = {
        // Rows: ttyACM0, ttyUSB0.
        {"add by by-id", defaults, 1, {"COM1", "COM2", "COM3", "COM4", byId}, byId},
        {"no by-id: the /dev path", defaults, 0, {"COM1", "COM2", "COM3", "COM4", "/dev/ttyACM0"}, "/dev/ttyACM0"},
        {"already listed: selected, not added", {"COM1", byId, "COM3"}, 1, {"COM1", byId, "COM3"}, byId},
        {"no row chosen: nothing", defaults, -1, defaults, "COM1"},
    };
    tree.ftdiAdapter();
    tree.acmBoard();
    showDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& ports = form->PortSelectionDialog.PortSelectionBox;
        // Resetting names and selection makes the cases independent. In the already listed case
        // the selection moves from index 0 to 1 while the list stays three long.
        ports.setItems(c.namesBefore);
        ports.setItemIndex(0);
        form->PortSelectionDialog.DeviceList.setItemIndex(c.row);
        form->PortSelectionDialog.DeviceList.onChange();
        EXPECT_EQ(form->PortSelectionDialog.AddDeviceButton.enabled(), c.row >= 0);
        // The handler is called even when the button is disabled, so with row -1 it must itself
        // leave names and selection alone.
        form->PortSelectionDialog.AddDeviceButton.onClick();
        EXPECT_EQ(names(), c.namesAfter);
        EXPECT_EQ(ports.selectedText(), c.selected);
        EXPECT_TRUE(shell.boxes().empty());
    }
}

// The row is chosen before the port opens, so the open port alone accounts for the disabled
// button. The chosen row outlasts the open and close, which is why closing enables the button
// again.
TEST_F(PortDevicesScenario, AddDeviceWaitsWhileThePortIsOpen) {
    SKIP_UNLESS_LINUX("devices are found in sysfs and /dev");
    tree.acmBoard();
    showDialog();
    form->PortSelectionDialog.DeviceList.setItemIndex(0);
    form->PortSelectionDialog.DeviceList.onChange();
    ASSERT_TRUE(openPort("SIM"));
    form->SelectPort1.onClick();
    EXPECT_FALSE(form->PortSelectionDialog.AddDeviceButton.enabled());
    form->PortSelectionDialog.AddDeviceButton.onClick();
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.selectedText(), "SIM");

    form->ClosePortButton.onClick();
    EXPECT_TRUE(form->PortSelectionDialog.AddDeviceButton.enabled());
}

TEST_F(PortDevicesScenario, FollowsPlugAndUnplugWhileShownKeepingTheChosenRow) {
    SKIP_UNLESS_LINUX("devices are found in sysfs and /dev");
    tree.acmBoard();
    showDialog();
    auto& list = form->PortSelectionDialog.DeviceList;
    ASSERT_EQ(rows().size(), 1u);
    list.setItemIndex(0);
    list.onChange();

    // The sysfs entry comes first; an adapter without its node is not listed, so the row can only
    // appear after the next step.
    tree.ftdiSysfs();
    tree.plugFtdiNode();
    // The size test guards the index, and comparing the whole row keeps the wait going until its
    // text is complete.
    ASSERT_TRUE(pumpUntil([&] { return rows().size() == 2 && rows()[1] == kFtdiRow; }));
    EXPECT_EQ(list.selectedText(), "ttyACM0  /dev/ttyACM0  Arduino Uno  serial 8573");

    tree.remove("dev/ttyACM0");
    ASSERT_TRUE(pumpUntil([&] { return rows() == std::vector<std::string>{kFtdiRow}; }));
    // The FTDI row moves from index 1 to 0 here; the selection must clear rather than pass to it.
    EXPECT_EQ(list.itemIndex(), -1);  // the chosen device is gone
    EXPECT_FALSE(form->PortSelectionDialog.AddDeviceButton.enabled());
}

}  // namespace
}  // namespace qs::test
