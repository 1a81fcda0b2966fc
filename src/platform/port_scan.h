// Which serial devices are present now: on Linux read from sysfs and /dev,
// on Windows from the system's own list of COM ports.
//
// What is listed on Linux:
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
//
// On Windows: every COM port of the registry's device map
// (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, which the port drivers keep to the
// ports present), with the friendly name SetupAPI gives its device where it
// gives one ("USB Serial Port"); the root plays no part. Under Wine that map
// holds what its mount manager made when it started (the /dev/ttyS* it
// found, HKLM\Software\Wine\Ports), not COM links made by hand in the
// prefix's dosdevices folder.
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
    std::string friendlyName;  // Windows: SetupAPI's name of the device, less its "(COMn)"

    // The name to open it by: the stable by-id path where there is one.
    const std::string& portName() const { return byId.empty() ? device : byId; }
    // One line for a list: "ttyUSB0  FTDI FT232R USB UART  serial A50285BI",
    // "COM5  USB Serial Port".
    std::string description() const;
};

// The serial devices present, ordered by device name (ttyACM0 before ttyS0
// before ttyUSB0). Empty when `root` has no sysfs to read.
// On Windows ordered by COM number.
std::vector<SerialPortInfo> scanSerialPorts(const std::string& root = "/");

// Windows' list from its two sources, apart from the system calls so that
// the rules hold on every system.
struct ComMapEntry {
    std::string device;  // \Device\Serial0
    std::string port;    // "COM1"
};
struct PortFriendlyName {
    std::string port;          // "COM5", the device's PortName
    std::string friendlyName;  // "USB Serial Port (COM5)"
};
// One row per port of the map (a port listed twice once, an empty name
// never), ordered by COM number (COM2 before COM10, other names after them),
// each with the friendly name given for the same port (letters in any case),
// less the " (COMn)" that names the port again.
std::vector<SerialPortInfo> mergeComPorts(const std::vector<ComMapEntry>& map,
                                          const std::vector<PortFriendlyName>& friendlyNames);

}  // namespace qs
