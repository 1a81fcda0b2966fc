// A small fake /sys and /dev tree in a temporary folder, for the scan of the
// serial devices present: USB adapters with their by-id links, CDC-ACM
// boards, on-board UARTs real or ghost, and pseudo-terminals.
#pragma once

#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace qs::test {

class FakeDeviceTree {
public:
    static constexpr const char* kFtdiById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

    FakeDeviceTree() {
        root = makeTemporaryFolder("quillstar-devices-");
        std::filesystem::create_directories(root / "dev");
        std::filesystem::create_directories(root / "sys/class/tty");
    }
    ~FakeDeviceTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    FakeDeviceTree(const FakeDeviceTree&) = delete;
    FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

    void file(const std::filesystem::path& relative, const std::string& text = "") {
        std::filesystem::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    void link(const std::filesystem::path& relative, const std::filesystem::path& target) {
        std::filesystem::create_directories((root / relative).parent_path());
        std::filesystem::create_symlink(target, root / relative);
    }
    void remove(const std::filesystem::path& relative) { std::filesystem::remove(root / relative); }

    // A tty class device at sys/devices/`classDir`, listed under
    // /sys/class/tty; `device`: where its device link leads (empty: none).
    void tty(const std::string& name, const std::filesystem::path& classDir, const std::filesystem::path& device) {
        std::filesystem::create_directories(root / "sys/devices" / classDir);
        if (!device.empty()) std::filesystem::create_symlink(device, root / "sys/devices" / classDir / "device");
        link("sys/class/tty/" + name, std::filesystem::path("../../devices") / classDir);
    }
    void usbDevice(const std::filesystem::path& dir, const std::string& maker, const std::string& product,
                   const std::string& serial) {
        file("sys/devices" / dir / "idVendor", "0403\n");
        file("sys/devices" / dir / "manufacturer", maker + "\n");
        file("sys/devices" / dir / "product", product + "\n");
        file("sys/devices" / dir / "serial", serial + "\n");
    }

    // The sysfs side of an FTDI adapter (ttyUSB0); plugFtdiNode() then makes
    // its node and by-id link, as udev does after the kernel.
    void ftdiSysfs() {
        usbDevice("pci0000:00/usb1/1-1", "FTDI", "FT232R USB UART", "A50285BI");
        tty("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0", "../..");
    }
    void plugFtdiNode() {
        file("dev/ttyUSB0");
        link(std::string(kFtdiById).substr(1), "../../ttyUSB0");
    }
    void ftdiAdapter() {
        ftdiSysfs();
        plugFtdiNode();
    }
    // A CDC-ACM board (ttyACM0): no by-id link.
    void acmBoard() {
        usbDevice("pci0000:00/usb1/1-2", "Arduino", "Uno", "8573");
        tty("ttyACM0", "pci0000:00/usb1/1-2/1-2:1.0/tty/ttyACM0", "../..");
        file("dev/ttyACM0");
    }
    // An on-board UART; `real`: the driver found one (type not 0).
    void uart(const std::string& name, bool real) {
        tty(name, "platform/serial8250/tty/" + name, "../..");
        file("sys/devices/platform/serial8250/tty/" + name + "/type", real ? "4\n" : "0\n");
        file("dev/" + name);
    }
    // The pty master and one slave: no device behind them.
    void pty() {
        tty("ptmx", "virtual/tty/ptmx", "");
        file("dev/ptmx");
        file("dev/pts/0");
    }

    std::filesystem::path root;
};

}  // namespace qs::test
