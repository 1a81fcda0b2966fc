#include "platform/device_access.h"

namespace qs {

// Windows grants a COM port to whoever opens it first; no group stands
// between a user and the device.
std::string deviceGroupName(const std::string&) { return {}; }

std::string currentUserName() { return "$USER"; }

}  // namespace qs
