// How a program that drives the window reads its painted controls (labels,
// shapes, bevels), which have no window to ask with WM_GETTEXT: it sends the
// window the registered message named kPaintedQueryName, with wParam the
// index of one (0, 1, ...) and lParam a window of its own. That window gets
// a WM_COPYDATA (dwData kPaintedReply) holding a PaintedControl before the
// answer, TRUE, returns; past the last one the answer is FALSE.
#pragma once

#include <windows.h>

namespace qs::win32 {

inline constexpr const wchar_t* kPaintedQueryName = L"QuillstarPaintedControl";
inline constexpr ULONG_PTR kPaintedReply = 0x51535043;

struct PaintedControl {
    RECT place;  // in the window's client area
    BOOL visible;
    wchar_t name[64];
    wchar_t text[256];
};

}  // namespace qs::win32
