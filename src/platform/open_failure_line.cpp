#include "platform/open_failure_line.h"

#include "platform/device_access.h"
#include "platform/port_holder.h"

namespace qs {
namespace {

std::string holdersText(const std::string& path, const std::string& procRoot) {
    std::string text;
    for (const PortHolder& holder : portHolders(path, procRoot))
        text += (text.empty() ? "" : ", ") + describeHolder(holder);
    return text;
}

}  // namespace

std::string openFailureLine(const std::string& portName, OpenFailure failure, const std::string& procRoot) {
    const std::string path = devicePathForPort(portName);
    const std::string port = "Serial port " + portName + (path == portName ? "" : " (" + path + ")");
    switch (failure) {
        case OpenFailure::NoSuchDevice:
            return port + ": no such device.";
        case OpenFailure::PermissionDenied: {
            const std::string group = deviceGroupName(path);
            if (group.empty()) return port + ": permission denied.";
            return port + ": permission denied. The device belongs to group " + group + ": join it (sudo adduser " +
                   currentUserName() + " " + group + ") and log in again.";
        }
        case OpenFailure::InUse: {
            if (path == "SIM") return port + " is in use: the simulated chip takes one port at a time.";
            const std::string holders = holdersText(path, procRoot);
            return port + " is in use by " + (holders.empty() ? "another program" : holders) + ".";
        }
        case OpenFailure::NotSerial:
            return port + " is not a serial device.";
        case OpenFailure::None:
        case OpenFailure::Other:
            break;
    }
    return {};
}

}  // namespace qs
