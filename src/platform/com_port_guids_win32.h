// The GUIDs of COM ports, for SetupAPI and device notifications: defined
// here since ntddser.h (the interface) cannot be included alone with
// mingw-w64's headers, and devguid.h (the class) would need initguid.h.
#pragma once

#include <windows.h>

namespace qs {

// The interface that port drivers register for each COM port.
inline constexpr GUID kComPortInterface{0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
// The device setup class "Ports (COM & LPT)".
inline constexpr GUID kPortsClass{0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

}  // namespace qs
