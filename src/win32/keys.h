// The window's key-down event as the core sees it (KeyDown): letters as
// their upper-case letter and digits as '0'..'9' (their virtual-key codes
// are those), other keys their virtual-key code; Ctrl, Alt and Shift as held
// when the key went down (Alt also from the message itself, as a system key
// says); a modifier key's own event is marked as one and counts that
// modifier as held. AltGr with a key that makes a character under the
// keyboard layout ('@' on a German keyboard) is that character: neither
// Ctrl nor Alt counts as held, so it is typed and never taken as a chord.
#pragma once

#include "win32/core.h"

namespace qs::win32 {

// For WM_KEYDOWN and WM_SYSKEYDOWN.
KeyDown keyDownOf(const MSG& msg);

}  // namespace qs::win32
