// The terminal line that says why a port did not open, in words a user can
// act on. It comes beside the error box of a failed open, which stays as it
// is; the same words serve every front end.
#pragma once

#include <string>

#include "platform/serial_device.h"

namespace qs {

// The reason for `failure` on `portName`, one line without its line end.
// Permission: the group that owns the device and that the user must join.
// In use: the programs /proc (under `procRoot`) shows holding the device.
// Empty for OpenFailure::None and OpenFailure::Other (nothing to act on).
std::string openFailureLine(const std::string& portName, OpenFailure failure, const std::string& procRoot = "/proc");

}  // namespace qs
