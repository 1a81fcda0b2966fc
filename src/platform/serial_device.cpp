/*
 * Maps a port name to the path to open and picks the backend for it: the simulator for SIM, the
 * system's own for the rest.
 */
#include "platform/serial_device.h"

#include <string_view>

namespace qs {

std::string devicePathForPort(const std::string& portName) {
    if (portName == "SIM") return portName;
#ifdef _WIN32
    constexpr std::string_view kDeviceNamespace = "\\\\.\\";
    if (portName.starts_with(kDeviceNamespace)) return portName;
    return std::string(kDeviceNamespace) + portName;
#else
    // COM1 gives /dev/ttyS0 and COM9 /dev/ttyS8; COM10 does not match and becomes /dev/COM10.
    if (portName.size() == 4 && portName.compare(0, 3, "COM") == 0 && portName[3] >= '1' && portName[3] <= '9')
        return "/dev/ttyS" + std::to_string(portName[3] - '1');
    if (!portName.empty() && portName[0] == '/') return portName;
    return "/dev/" + portName;
#endif
}

std::unique_ptr<SerialDevice> openSerialDevice(const std::string& portName, OpenFailure* why,
                                               std::string* systemMessage) {
    // Cleared first, since the empty-name and SIM branches return without writing it.
    if (systemMessage) systemMessage->clear();
    if (portName.empty()) {
        if (why) *why = OpenFailure::NoSuchDevice;
        return nullptr;
    }
    std::string path = devicePathForPort(portName);
    if (path == "SIM") return openSimSerial(why);
    return openSystemSerial(path, why, systemMessage);
}

}  // namespace qs
