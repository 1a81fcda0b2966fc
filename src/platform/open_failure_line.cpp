/*
 * Turns the reason a serial port did not open into one sentence for the user. openFailureLine maps
 * the port name to its device path and hands over to openFailureLineAt, which builds the "Serial
 * port ..." opening once and lets each reason add its own ending. For a port in use it looks up
 * who holds the device, for a refused one which group owns it. openFailureOfWindowsError stands
 * apart and reduces a Windows error code to one of those reasons.
 */
#include "platform/open_failure_line.h"

#include <string_view>

#include "platform/device_access.h"
#include "platform/port_holder.h"

namespace qs {
namespace {

constexpr std::string_view kDeviceNamespace = "\\\\.\\";

// Windows' error codes (winerror.h), by number: the table is read on
// every system.
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorPathNotFound = 3;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorBadUnit = 20;
constexpr std::uint32_t kErrorSharingViolation = 32;
constexpr std::uint32_t kErrorDevNotExist = 55;

// Two holders give "a (pid 7), b (pid 12)". None gives an empty text, which the caller replaces by
// "another program".
std::string holdersText(const std::string& path, const std::string& procRoot) {
    std::string text;
    for (const PortHolder& holder : portHolders(path, procRoot))
        text += (text.empty() ? "" : ", ") + describeHolder(holder);
    return text;
}

// A system's message as one sentence: without the line end Windows puts
// after it, with a full stop.
std::string sentence(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // A message of nothing but line ends and spaces is empty by now and stays empty, so no lone
    // full stop is shown.
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

}  // namespace

std::string openFailureLine(const std::string& portName, OpenFailure failure, const std::string& systemMessage,
                            const std::string& procRoot) {
    return openFailureLineAt(portName, devicePathForPort(portName), failure, systemMessage, procRoot);
}

std::string openFailureLineAt(const std::string& portName, const std::string& path, OpenFailure failure,
                              const std::string& systemMessage, const std::string& procRoot) {
    // Judged by the path and not by the system we run on, so the Windows wording comes out the
    // same on Linux.
    const bool windowsPort = path.starts_with(kDeviceNamespace);
    // COM2 at /dev/ttyS1 shows its path; COM2 at \\.\COM2 does not, nor does SIM, which maps to
    // itself.
    const bool pathSaysMore = path != portName && path != std::string(kDeviceNamespace) + portName;
    const std::string port = "Serial port " + portName + (pathSaysMore ? " (" + path + ")" : "");
    switch (failure) {
        case OpenFailure::NoSuchDevice:
            return port + (windowsPort ? ": no such port." : ": no such device.");
        case OpenFailure::PermissionDenied: {
            const std::string group = deviceGroupName(path);
            // Without a group name there is nothing to join, so the advice is left out.
            if (group.empty()) return port + ": permission denied.";
            return port + ": permission denied. The device belongs to group " + group + ": join it (sudo adduser " +
                   currentUserName() + " " + group + ") and log in again.";
        }
        case OpenFailure::InUse: {
            // The simulator has no device file, so there is no holder to search for.
            if (path == "SIM") return port + " is in use: the simulated chip takes one port at a time.";
            // No /proc tells who holds a Windows port.
            const std::string holders = windowsPort ? std::string() : holdersText(path, procRoot);
            return port + " is in use by " + (holders.empty() ? "another program" : holders) + ".";
        }
        case OpenFailure::NotSerial:
            return port + " is not a serial device.";
        case OpenFailure::Other:
            if (const std::string said = sentence(systemMessage); !said.empty()) return port + ": " + said;
            break;
        case OpenFailure::None:
            break;
    }
    // Reached for None, and for Other when the system gave no usable message.
    return {};
}

OpenFailure openFailureOfWindowsError(std::uint32_t code) {
    switch (code) {
        case kErrorFileNotFound:
        case kErrorPathNotFound:
        case kErrorBadUnit:
        case kErrorDevNotExist:
            return OpenFailure::NoSuchDevice;
        case kErrorAccessDenied:  // another program has the port: COM ports open once
        case kErrorSharingViolation:
            return OpenFailure::InUse;
        default:
            return OpenFailure::Other;
    }
}

}  // namespace qs
