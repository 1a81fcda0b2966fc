/*
 * Builds the rows of a port list from text already gathered, and words them. mergeComPorts takes
 * the map entries in turn, drops unnamed and repeated ports, attaches a friendly name and sorts
 * the rows; description puts one row into a line. Ports are matched without regard to letter case.
 */
#include "platform/port_scan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace qs {
namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts keep characters above 127 from reaching toupper as negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// "COM12" -> 12; 0 for a name that is not COM and a number.
unsigned comNumber(std::string_view name) {
    if (name.size() < 4 || !sameLetters(name.substr(0, 3), "COM")) return 0;
    unsigned n = 0;
    for (char c : name.substr(3)) {
        // Tested before the multiplication, so n stays at or below 1000009 and cannot overflow.
        // COM0 also yields 0 and sorts with the names that are no COM number.
        if (c < '0' || c > '9' || n > 100000) return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

// A friendly name ends with the port it names, "USB Serial Port (COM5)":
// the row shows the port already, so that part goes.
std::string withoutOwnPort(std::string friendlyName, const std::string& port) {
    const std::string suffix = " (" + port + ")";
    // Strictly longer, so a name that is only " (COM5)" stays whole and never becomes empty. "USB
    // Serial Port (COM5)" loses 7 of its 22 characters.
    if (friendlyName.size() > suffix.size() &&
        sameLetters(std::string_view(friendlyName).substr(friendlyName.size() - suffix.size()), suffix))
        friendlyName.resize(friendlyName.size() - suffix.size());
    return friendlyName;
}

}  // namespace

std::string SerialPortInfo::description() const {
    std::string text = std::filesystem::path(device).filename().string();
    // A friendly name stands in for both manufacturer and product.
    std::string what = friendlyName.empty() ? manufacturer : friendlyName;
    if (friendlyName.empty() && !product.empty()) what += (what.empty() ? "" : " ") + product;
    if (!what.empty()) text += "  " + what;
    if (!serialNumber.empty()) text += "  serial " + serialNumber;
    return text;
}

std::vector<SerialPortInfo> mergeComPorts(const std::vector<ComMapEntry>& map,
                                          const std::vector<PortFriendlyName>& friendlyNames) {
    std::vector<SerialPortInfo> ports;
    for (const ComMapEntry& entry : map) {
        if (entry.port.empty()) continue;
        // The first entry of a port wins.
        const bool listed = std::any_of(ports.begin(), ports.end(),
                                        [&](const SerialPortInfo& p) { return sameLetters(p.device, entry.port); });
        if (listed) continue;
        SerialPortInfo info;
        info.device = entry.port;
        for (const PortFriendlyName& f : friendlyNames)
            if (sameLetters(f.port, entry.port) && !f.friendlyName.empty()) {
                info.friendlyName = withoutOwnPort(f.friendlyName, entry.port);
                break;
            }
        ports.push_back(std::move(info));
    }
    // COM2 before COM10; names that are no COM number after them, by text.
    std::stable_sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
        const unsigned na = comNumber(a.device), nb = comNumber(b.device);
        if ((na == 0) != (nb == 0)) return na != 0;
        if (na != nb) return na < nb;
        // Equal numbers, such as COM5 and COM05, compare as equal and keep the map's order.
        return na == 0 && a.device < b.device;
    });
    return ports;
}

}  // namespace qs
