// How the core's texts, fonts, colours and design pixels look in Win32.
//
//   wide / latin1   the core's single-byte texts <-> the wide texts of the
//                   W functions (Latin-1 maps one to one onto UTF-16; a
//                   character beyond it becomes '?')
//   colourRef       an RGB colour as it is; a system colour from the
//                   system's own (ButtonFace -> COLOR_BTNFACE, WindowText ->
//                   COLOR_WINDOWTEXT)
//   solidBrush      a brush of that colour, made once and kept
//   fontFor         the HFONT of a model font at a dpi: the model's height
//                   is the character height in design pixels (96 dpi),
//                   bold as given; made once per font and dpi and kept
//   scaled          design pixels (96 dpi) at a dpi; scaledRect a
//                   control's bounds so
//   hasOwnColour    a control that shows a background of its own, not the
//                   window's
#pragma once

#include <string>
#include <string_view>

#include "win32/core.h"

namespace qs::win32 {

std::wstring wide(std::string_view s);
std::string latin1(std::wstring_view s);

COLORREF colourRef(Colour c);
HBRUSH solidBrush(COLORREF c);
HFONT fontFor(const Font& font, int dpi);

inline int scaled(int designPixels, int dpi) { return MulDiv(designPixels, dpi, 96); }
RECT scaledRect(const Bounds& b, int dpi);
inline bool hasOwnColour(const Control& c) { return c.colour().system != Colour::System::ButtonFace; }

// The text of a window, as the core's single bytes.
std::string windowText(HWND hwnd);

}  // namespace qs::win32
