// Which serial devices are present now, read from sysfs and /dev.
//
// What is listed:
//   - USB adapters (ttyUSB*) and CDC-ACM boards (ttyACM*), with the USB
//     device's manufacturer, product and serial number, and their stable
//     name under /dev/serial/by-id where udev made one;
//   - other UARTs (ttyS*, ttyAMA*, ...) only where the driver reports a real
//     one: its "type" attribute is not 0 (PORT_UNKNOWN, the ghost ttyS1..3
//     of a PC that has one UART or none);
//   - never pseudo-terminals or virtual consoles (no device behind them).
// A device is listed only when its node exists under /dev.
//
// Everything is read under `root` ("/" on a real system), so that tests run
// on a small fake tree; the names returned are those the system opens
// ("/dev/ttyUSB0", "/dev/serial/by-id/..."), whatever the root.
#pragma once

#include <string>
#include <vector>

namespace qs {

struct SerialPortInfo {
    std::string device;  // "/dev/ttyUSB0"
    std::string byId;    // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", or empty
    bool usb = false;
    std::string manufacturer;  // empty where sysfs has none
    std::string product;
    std::string serialNumber;

    // The name to open it by: the stable by-id path where there is one.
    const std::string& portName() const { return byId.empty() ? device : byId; }
    // One line for a list: "ttyUSB0  FTDI FT232R USB UART  serial A50285BI".
    std::string description() const;
};

// The serial devices present, ordered by device name (ttyACM0 before ttyS0
// before ttyUSB0). Empty when `root` has no sysfs to read.
std::vector<SerialPortInfo> scanSerialPorts(const std::string& root = "/");

}  // namespace qs
