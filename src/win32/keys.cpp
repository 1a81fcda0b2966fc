#include "win32/keys.h"

namespace qs::win32 {
namespace {

bool held(int vk) { return GetKeyState(vk) < 0; }

}  // namespace

KeyDown keyDownOf(const MSG& msg) {
    const int vk = static_cast<int>(msg.wParam);
    KeyDown k;
    k.key = vk;
    const bool isCtrl = vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL;
    const bool isAlt = vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
    const bool isShift = vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT;
    k.ctrl = isCtrl || held(VK_CONTROL);
    k.alt = isAlt || held(VK_MENU) || (msg.message == WM_SYSKEYDOWN && (msg.lParam & (1 << 29)));
    k.shift = isShift || held(VK_SHIFT);
    k.modifierKey = isCtrl || isAlt || isShift || vk == VK_LWIN || vk == VK_RWIN;
    return k;
}

}  // namespace qs::win32
