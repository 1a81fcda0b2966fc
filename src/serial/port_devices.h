// The serial devices present, listed in the port selection dialog beside
// the port-name list, and "Add device", which puts the chosen one into that
// list.
//
// What goes where, and on which thread:
//   - DeviceList holds one row per device that scanSerialPorts finds under
//     the scan root (platform/port_scan.h): its name, the name to open it by
//     (the by-id path where udev made one, else the /dev path) and the USB
//     manufacturer, product and serial number; on Windows the COM port and
//     its device's friendly name.
//   - The list is scanned when the dialog is shown, and again whenever a
//     node or link appears or goes in /dev, /dev/serial or /dev/serial/by-id
//     while it is visible: a FolderWatch thread sleeps on inotify (on
//     Windows on the system's COM port arrivals and removals) and hands
//     each rescan to the main thread. Hiding the dialog ends the watch.
//   - Everything else runs on the main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/folder_watch.h"
#include "platform/main_thread.h"
#include "platform/port_scan.h"
#include "serial/port_dialogs.h"
#include "serial/port_names.h"

namespace qs {

class PortDevices {
public:
    PortDevices(TPortSelectionDialog& dialog, PortNames& names, MainThread& main);

    // Where /sys and /dev are read ("/" unless a test gives a fake tree).
    // A visible dialog is scanned and watched again at once.
    void setScanRoot(std::string root);

    // Reads the devices again; the chosen row stays on the same device
    // while it is present, and none is chosen once it is gone.
    void rescan();
    const std::vector<SerialPortInfo>& devices() const { return devices_; }
    // One row: "ttyUSB0  /dev/serial/by-id/usb-FTDI...  FTDI FT232R USB UART  serial A50285BI",
    // "COM5  USB Serial Port".
    static std::string deviceLine(const SerialPortInfo& device);

    // Another row chosen: Add device follows it.
    void DeviceListChange() { updateAddButton(); }
    // Adds the chosen device's name to the port-name list (with the rules of
    // the add dialog) and selects it; a name the list already holds is
    // selected, not added again. Nothing happens with no row chosen or while
    // the port-name list is disabled (the port is open).
    void AddDeviceButtonClick();

private:
    void followVisible();
    void updateAddButton();

    TPortSelectionDialog& dialog_;
    PortNames& names_;
    std::string root_ = "/";
    std::vector<SerialPortInfo> devices_;
    FolderWatch watch_;
};

}  // namespace qs
