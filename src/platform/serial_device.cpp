#include "platform/serial_device.h"

namespace qs {

std::string devicePathForPort(const std::string& portName) {
    if (portName == "SIM") return portName;
    if (portName.size() == 4 && portName.compare(0, 3, "COM") == 0 && portName[3] >= '1' && portName[3] <= '9')
        return "/dev/ttyS" + std::to_string(portName[3] - '1');
    if (!portName.empty() && portName[0] == '/') return portName;
    return "/dev/" + portName;
}

std::unique_ptr<SerialDevice> openSerialDevice(const std::string& portName, OpenFailure* why) {
    if (portName.empty()) {
        if (why) *why = OpenFailure::NoSuchDevice;
        return nullptr;
    }
    std::string path = devicePathForPort(portName);
    if (path == "SIM") return openSimSerial(why);
    return openPosixSerial(path, why);
}

}  // namespace qs
