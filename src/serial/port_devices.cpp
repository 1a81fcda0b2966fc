/*
 * Lists the devices found by a scan and copies a chosen one's name into the port-name list.
 * Showing the form leads through followVisible() to a scan and a folder watch that scans again on
 * changes; hiding it cancels the watch. A row of DeviceList is used directly as an index into
 * devices_, so the two have to change together, as they do in rescan().
 */
#include "serial/port_devices.h"

#include <algorithm>
#include <filesystem>

namespace qs {

PortDevices::PortDevices(TPortSelectionDialog& dialog, PortNames& names, MainThread& main)
    : dialog_(dialog), names_(names), watch_(main) {
    dialog_.form.observe([this](Property p) {
        if (p == Property::Visible) followVisible();
    });
    // Add device changes the selected port, which the open port forbids.
    dialog_.PortSelectionBox.observe([this](Property p) {
        if (p == Property::Enabled) updateAddButton();
    });
    updateAddButton();
}

void PortDevices::setScanRoot(std::string root) {
    root_ = std::move(root);
    // Without this, followVisible() would return early on a running watch and the old root's
    // folders would stay watched.
    watch_.cancel();
    followVisible();
}

std::string PortDevices::deviceLine(const SerialPortInfo& device) {
    const std::string name = std::filesystem::path(device.device).filename().string();
    // description() starts with the same name; what follows it is the rest.
    // A Windows port is opened by the name it shows: no second name.
    const std::string openBy = device.portName() == name ? std::string() : "  " + device.portName();
    // For /dev/ttyUSB0 the name has 7 characters, so substr(7) keeps what follows it. A
    // description shorter than the name would make substr throw.
    return name + openBy + device.description().substr(name.size());
}

void PortDevices::rescan() {
    const int row = dialog_.DeviceList.itemIndex();
    // The device path is remembered, not the row, because rows shift: if ttyUSB0 appears above a
    // chosen ttyUSB1, the selection moves from row 0 to row 1.
    const std::string chosen = row >= 0 ? devices_[static_cast<std::size_t>(row)].device : std::string();
    devices_ = scanSerialPorts(root_);
    std::vector<std::string> lines;
    int again = -1;
    for (const SerialPortInfo& d : devices_) {
        if (d.device == chosen) again = static_cast<int>(lines.size());
        lines.push_back(deviceLine(d));
    }
    dialog_.DeviceList.setItems(std::move(lines));
    dialog_.DeviceList.setItemIndex(again);
    updateAddButton();
}

void PortDevices::followVisible() {
    if (!dialog_.form.visible()) {
        watch_.cancel();
        return;
    }
    if (watch_.watching()) return;
    rescan();
    const std::filesystem::path dev = std::filesystem::path(root_) / "dev";
    watch_.watch({dev.string(), (dev / "serial").string(), (dev / "serial/by-id").string()}, [this] { rescan(); });
}

void PortDevices::updateAddButton() {
    dialog_.AddDeviceButton.setEnabled(dialog_.DeviceList.itemIndex() >= 0 && dialog_.PortSelectionBox.enabled());
}

void PortDevices::AddDeviceButtonClick() {
    const int row = dialog_.DeviceList.itemIndex();
    ComboBox& ports = dialog_.PortSelectionBox;
    if (row < 0 || !ports.enabled()) return;
    const std::string name = devices_[static_cast<std::size_t>(row)].portName();
    const std::vector<std::string>& items = ports.items();
    auto at = std::find(items.begin(), items.end(), name);
    if (at == items.end()) {
        if (!names_.addFittingName(name)) return;
        // Adding may move the list's storage, so the earlier iterator cannot be used. Taking the
        // last item relies on addItem appending.
        at = items.end() - 1;
    }
    ports.setItemIndex(static_cast<int>(at - items.begin()));
}

}  // namespace qs
