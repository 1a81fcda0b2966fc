// The part of a local endpoint's name that stands for the port: a short,
// stable name for a device path of any length (FNV-1a), the same on every
// system, so Linux's socket and Windows's pipe are named alike. Windows's
// device names know no case: its key is the path upper-cased, so COM5, com5
// and \\.\COM5 are one port.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qs {

inline std::string portEndpointName(std::string_view deviceKey) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : deviceKey) h = (h ^ c) * 1099511628211ULL;
    char name[32];
    std::snprintf(name, sizeof name, "port-%016llx", static_cast<unsigned long long>(h));
    return name;
}

inline std::string caselessDeviceKey(std::string devicePath) {
    for (char& c : devicePath) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return devicePath;
}

}  // namespace qs
