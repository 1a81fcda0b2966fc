// Who may open a device, for the line that says why an open was refused.
#pragma once

#include <string>

namespace qs {

// The name of the group that owns the device node at `path` (its number
// when the group has no name); empty where the system has no such owner or
// the node cannot be looked at.
std::string deviceGroupName(const std::string& path);

// The user we run as, by name ("$USER" when the system cannot say).
std::string currentUserName();

}  // namespace qs
