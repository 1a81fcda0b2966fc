// Which serial devices are present: a small fake /sys and /dev tree with a
// USB adapter, a CDC-ACM board, a real and a ghost ttyS, a virtual console,
// a by-id link and one left behind; then the real tree.
#include "platform/port_scan.h"

#include <gtest/gtest.h>
#include "support/temp_folder.h"
#include "support/linux_only.h"

#include <filesystem>
#include <fstream>

namespace qs {
namespace {

namespace fs = std::filesystem;

class FakeTree {
public:
    FakeTree() {
        root = makeTemporaryFolder("quillstar-scan-");
    }
    ~FakeTree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void file(const fs::path& relative, const std::string& text = "") {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    void link(const fs::path& relative, const fs::path& target) {
        fs::create_directories((root / relative).parent_path());
        fs::create_symlink(target, root / relative);
    }
    // A tty class device at `classDir` (under sys/devices), listed under
    // /sys/class/tty; `device` is where its device link leads, relative to it.
    void tty(const std::string& name, const fs::path& classDir, const fs::path& device) {
        fs::create_directories(root / "sys/devices" / classDir);
        if (!device.empty()) fs::create_symlink(device, root / "sys/devices" / classDir / "device");
        link("sys/class/tty/" + name, fs::path("../../devices") / classDir);
    }
    void usbDevice(const fs::path& dir, const std::string& maker, const std::string& product,
                   const std::string& serial) {
        file("sys/devices" / dir / "idVendor", "0403\n");
        file("sys/devices" / dir / "manufacturer", maker + "\n");
        file("sys/devices" / dir / "product", product + "\n");
        file("sys/devices" / dir / "serial", serial + "\n");
    }

    fs::path root;
};

TEST(PortScan, ListsAdaptersAndRealUartsWithTheirNames) {
    SKIP_UNLESS_LINUX("devices are found in sysfs and /dev");
    FakeTree t;
    ASSERT_FALSE(t.root.empty());
    // FTDI adapter: usb-serial port device below the interface.
    t.usbDevice("pci0000:00/usb1/1-1", "FTDI", "FT232R USB UART", "A50285BI");
    t.tty("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0", "../..");
    t.file("dev/ttyUSB0");
    t.link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
    // CDC-ACM board: the tty hangs off the interface itself.
    t.usbDevice("pci0000:00/usb1/1-2", "Arduino (www.arduino.cc)", "Uno", "8573");
    t.tty("ttyACM0", "pci0000:00/usb1/1-2/1-2:1.0/tty/ttyACM0", "../..");
    t.file("dev/ttyACM0");
    // On-board UARTs: one real, one ghost (PORT_UNKNOWN).
    t.tty("ttyS0", "platform/serial8250/tty/ttyS0", "../..");
    t.file("sys/devices/platform/serial8250/tty/ttyS0/type", "4\n");
    t.file("dev/ttyS0");
    t.tty("ttyS1", "platform/serial8250/tty/ttyS1", "../..");
    t.file("sys/devices/platform/serial8250/tty/ttyS1/type", "0\n");
    t.file("dev/ttyS1");
    // A virtual console has no device; an adapter whose node is gone; a
    // by-id link left behind.
    t.tty("tty1", "virtual/tty/tty1", "");
    t.file("dev/tty1");
    t.usbDevice("pci0000:00/usb1/1-3", "Silicon Labs", "CP2102", "0001");
    t.tty("ttyUSB1", "pci0000:00/usb1/1-3/1-3:1.0/ttyUSB1/tty/ttyUSB1", "../..");
    t.link("dev/serial/by-id/usb-gone-if00-port0", "../../ttyUSB9");

    struct Expected {
        std::string device, byId, manufacturer, product, serial, description;
        bool usb;
    };
    const Expected expected[] = {
        {"/dev/ttyACM0", "", "Arduino (www.arduino.cc)", "Uno", "8573",
         "ttyACM0  Arduino (www.arduino.cc) Uno  serial 8573", true},
        {"/dev/ttyS0", "", "", "", "", "ttyS0", false},
        {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI", "FT232R USB UART",
         "A50285BI", "ttyUSB0  FTDI FT232R USB UART  serial A50285BI", true},
    };
    const std::vector<SerialPortInfo> found = scanSerialPorts(t.root.string());
    ASSERT_EQ(found.size(), std::size(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(found[i].device, e.device);
        EXPECT_EQ(found[i].byId, e.byId) << e.device;
        EXPECT_EQ(found[i].usb, e.usb) << e.device;
        EXPECT_EQ(found[i].manufacturer, e.manufacturer) << e.device;
        EXPECT_EQ(found[i].product, e.product) << e.device;
        EXPECT_EQ(found[i].serialNumber, e.serial) << e.device;
        EXPECT_EQ(found[i].description(), e.description);
        EXPECT_EQ(found[i].portName(), e.byId.empty() ? e.device : e.byId);
    }
    EXPECT_TRUE(scanSerialPorts((t.root / "nothing").string()).empty());
}

TEST(PortScan, RealTreeListsNoPseudoTerminalsAndOnlyNodesThatExist) {
    SKIP_UNLESS_LINUX("devices are found in sysfs and /dev");
    for (const SerialPortInfo& port : scanSerialPorts()) {
        EXPECT_EQ(port.device.find("/dev/pts"), std::string::npos) << port.device;
        EXPECT_TRUE(fs::exists(port.device)) << port.device;
    }
}

}  // namespace
}  // namespace qs
