// The terminal line that says why a port did not open, in words a user can
// act on. It comes beside the error box of a failed open, which stays as it
// is; the same words serve every front end.
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial_device.h"

namespace qs {

// The reason for `failure` on `portName`, one line without its line end,
// "Serial port NAME (PATH)..." where the device path says more than the name
// (/dev/ttyS1 for COM2 on Linux; never \\.\COM2 on Windows).
// No such device: a Windows COM port is "no such port".
// Permission: the group that owns the device and that the user must join.
// In use: the programs /proc (under `procRoot`) shows holding the device;
// "another program" where none is seen (always on Windows).
// Other: the system's own words for it, `systemMessage`, where given.
// Empty for OpenFailure::None, and for Other without a message (nothing to
// act on).
std::string openFailureLine(const std::string& portName, OpenFailure failure, const std::string& systemMessage = {},
                            const std::string& procRoot = "/proc");
// The same for the device path `path` that the port name maps to, so that
// either system's lines can be tried on the other.
std::string openFailureLineAt(const std::string& portName, const std::string& path, OpenFailure failure,
                              const std::string& systemMessage, const std::string& procRoot);

// What a Windows error code of a failed open of a COM port means: the port
// is not there (ERROR_FILE_NOT_FOUND and kin), another program has it
// (ERROR_ACCESS_DENIED: COM ports open once; ERROR_SHARING_VIOLATION), or
// something else. Apart from the system calls, so that the table holds on
// every system.
OpenFailure openFailureOfWindowsError(std::uint32_t code);

}  // namespace qs
