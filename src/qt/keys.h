// Keys as the core sees them.
//
//   typedBytes  the bytes a key press types, as the original platform's
//               character messages gave them: printable characters
//               (Latin-1), Enter 0x0D, Backspace 0x08, Tab 0x09 (only where
//               the control takes Tab as text), Escape 0x1B, Ctrl+letter
//               0x01-0x1A, Ctrl+[ \ ] 0x1B-0x1D. Empty for keys that type
//               nothing (arrows, function keys, Delete, Alt+letter) and for
//               characters beyond Latin-1.
//   keyDownOf   the window's key-down event: letters upper-case, digits as
//               '0'..'9', other keys their Qt key code; a modifier key's own
//               event (Ctrl, Alt, AltGr, Shift, Meta) is marked as one and
//               counts that modifier as held.
#pragma once

#include <QKeyEvent>
#include <string>

#include "qt/core.h"

namespace qs::qt {

std::string typedBytes(const QKeyEvent& e, bool tabIsText);
KeyDown keyDownOf(const QKeyEvent& e);

}  // namespace qs::qt
