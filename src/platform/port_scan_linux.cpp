// The Linux list: sysfs and /dev.
#include "platform/port_scan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace qs {
namespace {

namespace fs = std::filesystem;

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// One line of a sysfs attribute, without its line end; empty when missing.
std::string attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The USB device above a tty's interface: the first folder upwards that has
// an idVendor attribute. Empty when there is none (not a USB device).
fs::path usbDeviceOf(const fs::path& ttyDevice) {
    std::error_code ec;
    for (fs::path at = ttyDevice; !at.empty() && at != at.root_path(); at = at.parent_path())
        if (fs::exists(at / "idVendor", ec)) return at;
    return {};
}

// /dev/serial/by-id links, by the device name they lead to ("ttyUSB0").
std::map<std::string, std::string> stableNames(const fs::path& root) {
    std::map<std::string, std::string> byDevice;
    std::error_code ec;
    for (fs::directory_iterator it(root / "dev/serial/by-id", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::canonical(it->path(), linkError);
        if (linkError) continue;  // a link left behind by an adapter that is gone
        byDevice.emplace(target.filename().string(), "/dev/serial/by-id/" + it->path().filename().string());
    }
    return byDevice;
}

// A UART the driver knows to be there: its type is not PORT_UNKNOWN (0).
bool realUart(const fs::path& classEntry) {
    const std::string type = attribute(classEntry / "type");
    return !type.empty() && type != "0";
}

}  // namespace

std::vector<SerialPortInfo> scanSerialPorts(const std::string& rootText) {
    const fs::path root(rootText);
    const std::map<std::string, std::string> byId = stableNames(root);
    std::vector<SerialPortInfo> found;
    std::error_code ec;
    for (fs::directory_iterator it(root / "sys/class/tty", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code deviceError;
        // Consoles, virtual terminals and pseudo-terminals have no device.
        const fs::path device = fs::canonical(it->path() / "device", deviceError);
        if (deviceError) continue;
        std::error_code nodeError;
        if (!fs::exists(root / "dev" / name, nodeError)) continue;

        SerialPortInfo info;
        info.device = "/dev/" + name;
        info.usb = startsWith(name, "ttyUSB") || startsWith(name, "ttyACM");
        if (!info.usb && !realUart(it->path())) continue;
        if (const fs::path usb = usbDeviceOf(device); !usb.empty()) {
            info.manufacturer = attribute(usb / "manufacturer");
            info.product = attribute(usb / "product");
            info.serialNumber = attribute(usb / "serial");
        }
        if (auto link = byId.find(name); link != byId.end()) info.byId = link->second;
        found.push_back(std::move(info));
    }
    std::sort(found.begin(), found.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.device < b.device; });
    return found;
}

}  // namespace qs
