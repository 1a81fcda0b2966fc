// The Windows list: the registry's device map of COM ports, with SetupAPI's
// friendly names.
#include <windows.h>
#include <setupapi.h>

#include "platform/com_port_guids_win32.h"
#include "platform/port_scan.h"

namespace qs {
namespace {

constexpr const wchar_t* kComMapKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr DWORD kLongestValue = 512;  // characters of a value's name or data

// The core's texts are single bytes, Latin-1.
std::string latin1(const wchar_t* text) {
    std::string out;
    for (; *text; ++text) out += *text <= 0xFF ? static_cast<char>(*text) : '?';
    return out;
}

std::vector<ComMapEntry> readComMap() {
    std::vector<ComMapEntry> map;
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kComMapKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return map;
    for (DWORD i = 0;; ++i) {
        wchar_t name[kLongestValue];
        wchar_t data[kLongestValue + 1] = {};
        DWORD nameLength = kLongestValue;
        DWORD dataBytes = kLongestValue * sizeof(wchar_t);  // one character left for the end
        DWORD type = 0;
        const LONG r = ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                       &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS) break;
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;  // too long, or not a name
        map.push_back({latin1(name), latin1(data)});
    }
    ::RegCloseKey(key);
    return map;
}

// The port name (its PortName value) and friendly name of each device of
// `set`.
void addFriendlyNames(HDEVINFO set, std::vector<PortFriendlyName>& names) {
    if (set == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        wchar_t port[kLongestValue + 1] = {};
        HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
        if (key == INVALID_HANDLE_VALUE) continue;
        DWORD type = 0;
        DWORD bytes = kLongestValue * sizeof(wchar_t);
        const LONG r = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port), &bytes);
        ::RegCloseKey(key);
        if (r != ERROR_SUCCESS || type != REG_SZ) continue;
        wchar_t friendly[kLongestValue + 1] = {};
        if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                 reinterpret_cast<BYTE*>(friendly),
                                                 kLongestValue * sizeof(wchar_t), nullptr))
            continue;
        names.push_back({latin1(port), latin1(friendly)});
    }
    ::SetupDiDestroyDeviceInfoList(set);
}

// Devices with the COM port interface, and those of the Ports class that
// have none (some virtual ports).
std::vector<PortFriendlyName> readFriendlyNames() {
    std::vector<PortFriendlyName> names;
    addFriendlyNames(::SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr,
                                            DIGCF_PRESENT | DIGCF_DEVICEINTERFACE),
                     names);
    addFriendlyNames(::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT), names);
    return names;
}

}  // namespace

std::vector<SerialPortInfo> scanSerialPorts(const std::string&) {
    return mergeComPorts(readComMap(), readFriendlyNames());
}

}  // namespace qs
