#include "win32/keys.h"

namespace qs::win32 {
namespace {

bool held(int vk) { return GetKeyState(vk) < 0; }

// AltGr (the right Alt, which Windows reports with Ctrl held) on a key that
// the keyboard layout turns into a character (or a dead key) types it.
bool altGrCharacter(const MSG& msg) {
    if (!held(VK_RMENU)) return false;
    BYTE state[256];
    if (!GetKeyboardState(state)) return false;
    wchar_t made[4] = {};
    constexpr UINT kKeepKeyboardState = 0x4;  // leaves a pending dead key for TranslateMessage
    const int n = ToUnicodeEx(static_cast<UINT>(msg.wParam), (static_cast<UINT>(msg.lParam) >> 16) & 0xFF, state, made,
                              4, kKeepKeyboardState, GetKeyboardLayout(0));
    return n < 0 || (n > 0 && made[0] >= 0x20);
}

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
    // A character, not a Ctrl+Alt chord: the key goes on to be typed.
    if (k.ctrl && k.alt && !k.modifierKey && altGrCharacter(msg)) k.ctrl = k.alt = false;
    return k;
}

}  // namespace qs::win32
