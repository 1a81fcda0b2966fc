#include "win32/control_views.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

#include "win32/container.h"
#include "win32/look.h"

namespace qs::win32 {
namespace {

constexpr const wchar_t* kNameProperty = L"QuillstarName";
constexpr const wchar_t* kPaintedClass = L"QuillstarPainted";

constexpr Property kAllProperties[] = {Property::Caption, Property::Enabled, Property::Visible,  Property::Font,
                                       Property::Hint,    Property::Bounds,  Property::Colour,   Property::Cursor,
                                       Property::Checked, Property::Items,   Property::Selection};

bool ownColour(const Control& c) { return c.colour().system != Colour::System::ButtonFace; }

}  // namespace

ControlView::ControlView(Control& model, Container& parent, HWND hwnd) : parent_(parent), model_(model), hwnd_(hwnd) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetPropW(hwnd_, kNameProperty,
             reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(GlobalAddAtomW(wide(model.name()).c_str()))));
    SetWindowSubclass(hwnd_, subclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

ControlView* ControlView::of(HWND hwnd) {
    if (!hwnd || !GetPropW(hwnd, kNameProperty)) return nullptr;
    return reinterpret_cast<ControlView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

HWND ControlView::makeChild(Container& parent, const wchar_t* className, DWORD style, DWORD exStyle) {
    HWND child = CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0,
                                 parent.hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.nextChildId())),
                                 GetModuleHandleW(nullptr), nullptr);
    return child;
}

void ControlView::bind() {
    // The first showing of every property in as few calls as it takes: under
    // Wine each call on a window is a trip to its server, and seventy
    // children shown property by property double the window's start.
    // Nothing of the child has been drawn yet, so nothing is repainted.
    binding_ = true;
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
    const RECT r = placement();
    // Above the children made before it, as a later control lies above an
    // earlier one in the design (Windows puts a new child beneath them).
    SetWindowPos(hwnd_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | (model_.visible() ? SWP_SHOWWINDOW : 0));
    if (!model_.enabled()) EnableWindow(hwnd_, FALSE);
    followHint();
    for (Property p : kAllProperties) followKind(p);
    binding_ = false;
    model_.observe([this](Property p) { follow(p); });
}

void ControlView::follow(Property p) {
    switch (p) {
        case Property::Enabled:
            EnableWindow(hwnd_, model_.enabled());
            break;
        case Property::Visible:
            ShowWindow(hwnd_, model_.visible() ? SW_SHOWNA : SW_HIDE);
            break;
        case Property::Font:
            SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()), TRUE);
            break;
        case Property::Hint:
            followHint();
            break;
        case Property::Bounds: {
            const RECT r = placement();
            SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        case Property::Colour:
            InvalidateRect(hwnd_, nullptr, TRUE);
            break;
        case Property::Focus:
            if (IsWindowEnabled(hwnd_)) SetFocus(hwnd_);
            break;
        case Property::Repaint:
            RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            break;
        default:
            break;
    }
    followKind(p);
}

void ControlView::followHint() {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = parent_.hwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    const bool show = model_.showHint() && !model_.hint().empty();
    if (hintShown_) SendMessageW(parent_.tooltip(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    hintShown_ = show;
    if (!show) return;
    std::wstring text = wide(model_.hint());
    tool.lpszText = text.data();
    SendMessageW(parent_.tooltip(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK ControlView::subclassProc(HWND, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    return reinterpret_cast<ControlView*>(self)->message(msg, wp, lp);
}

LRESULT ControlView::message(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETCURSOR && model_.cursor() == Cursor::Hourglass) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    }
    return original(msg, wp, lp);
}

LRESULT ControlView::original(UINT msg, WPARAM wp, LPARAM lp) { return DefSubclassProc(hwnd_, msg, wp, lp); }

RECT ControlView::scaledBounds() const {
    const Bounds& b = model_.bounds();
    const int dpi = parent_.dpi();
    const int left = scaled(b.left, dpi), top = scaled(b.top, dpi);
    return {left, top, left + scaled(b.width, dpi), top + scaled(b.height, dpi)};
}

RECT ControlView::placement() const { return scaledBounds(); }

HFONT ControlView::font() const { return fontFor(model_.font(), parent_.dpi()); }

void ControlView::setText(const std::string& text) {
    // A child is made without text, so binding need not read it back.
    if (binding_ ? !text.empty() : windowText(hwnd_) != text) SetWindowTextW(hwnd_, wide(text).c_str());
}

// ---- ButtonView ----

ButtonView::ButtonView(Button& model, Container& parent)
    : ControlView(model, parent, makeChild(parent, WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON)) {}

void ButtonView::followKind(Property p) {
    if (p == Property::Caption) setText(model().caption());
    if (p == Property::Font && !binding()) InvalidateRect(hwnd(), nullptr, TRUE);
}

void ButtonView::command(WORD code) {
    if (code == BN_CLICKED && model().enabled() && model().onClick) model().onClick();
}

// The styles' button face, with the caption in the model's colour on it (a
// button's own drawing knows only the system's text colour).
bool ButtonView::notify(const NMHDR& header, LRESULT& result) {
    if (header.code != NM_CUSTOMDRAW) return false;
    const auto& draw = reinterpret_cast<const NMCUSTOMDRAW&>(header);
    const COLORREF colour = colourRef(model().font().colour);
    if (draw.dwDrawStage != CDDS_PREPAINT || colour == GetSysColor(COLOR_BTNTEXT)) {
        result = CDRF_DODEFAULT;
        return true;
    }
    const bool disabled = draw.uItemState & CDIS_DISABLED;
    const bool pressed = draw.uItemState & CDIS_SELECTED;
    RECT r = draw.rc;
    if (HTHEME theme = OpenThemeData(hwnd(), L"BUTTON")) {
        const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : (draw.uItemState & CDIS_HOT) ? PBS_HOT
                                                                                                          : PBS_NORMAL;
        DrawThemeParentBackground(hwnd(), draw.hdc, &r);
        DrawThemeBackground(theme, draw.hdc, BP_PUSHBUTTON, state, &r, nullptr);
        CloseThemeData(theme);
    } else {
        DrawFrameControl(draw.hdc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }
    const std::wstring caption = wide(model().caption());
    HGDIOBJ old = SelectObject(draw.hdc, font());
    SetBkMode(draw.hdc, TRANSPARENT);
    SetTextColor(draw.hdc, disabled ? GetSysColor(COLOR_GRAYTEXT) : colour);
    DrawTextW(draw.hdc, caption.c_str(), static_cast<int>(caption.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(draw.hdc, old);
    if (draw.uItemState & CDIS_FOCUS) {
        InflateRect(&r, -3, -3);
        DrawFocusRect(draw.hdc, &r);
    }
    result = CDRF_SKIPDEFAULT;
    return true;
}

// ---- LabelView ----

LabelView::LabelView(Label& model, Container& parent)
    : ControlView(model, parent,
                  makeChild(parent, WC_STATICW, SS_NOTIFY | SS_NOPREFIX | (model.centred ? SS_CENTER : SS_LEFT))) {}

void LabelView::followKind(Property p) {
    if (p == Property::Caption) setText(model().caption());
    // The caption's size decides the label's (bind() placed it by both).
    if ((p == Property::Caption || p == Property::Font) && !binding()) follow(Property::Bounds);
}

// Labels size themselves to their caption as the original platform's did:
// a width or height of 0 takes the text's, and a longer caption ("External",
// a long port name) grows the label instead of being cut. The text is
// measured in the design's font at 96 dpi and scaled, so that a label keeps
// its proportions to its neighbours at every dpi: a font scaled to a whole
// pixel can be a pixel taller than the design's times the scale, which would
// push the label into the field below it ("Begin" onto its edit).
RECT LabelView::placement() const {
    RECT r = scaledBounds();
    RECT text{0, 0, 0, 0};
    HDC dc = GetDC(hwnd());
    HGDIOBJ old = SelectObject(dc, fontFor(model().font(), 96));
    const std::wstring caption = wide(model().caption().empty() ? std::string(" ") : model().caption());
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd(), dc);
    const int dpi = parent_.dpi();
    r.right = std::max(r.right, r.left + scaled(text.right, dpi));
    r.bottom = std::max(r.bottom, r.top + scaled(text.bottom, dpi));
    return r;
}

void LabelView::command(WORD code) {
    if (code == STN_CLICKED && model().onClick) model().onClick();
    if (code == STN_DBLCLK && model().onDblClick) model().onDblClick();
}

HBRUSH LabelView::colours(HDC dc) {
    SetTextColor(dc, colourRef(model().font().colour));
    if (!ownColour(model())) {
        SetBkMode(dc, TRANSPARENT);
        return parent_.background();
    }
    SetBkColor(dc, colourRef(model().colour()));
    return solidBrush(colourRef(model().colour()));
}

// ---- EditView ----

EditView::EditView(Edit& model, Container& parent)
    : ControlView(model, parent, makeChild(parent, WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)),
      edit_(model) {
    if (model.maxLength > 0) SendMessageW(hwnd(), EM_SETLIMITTEXT, model.maxLength, 0);
}

void EditView::followKind(Property p) {
    // A new font brings the font's own margins, which leave a design-width
    // field ("3FFF" in 35 pixels) too narrow for its text where the system's
    // font is wider than the design's: one pixel each side, scaled.
    if (p == Property::Font) {
        const int margin = scaled(1, parent_.dpi());
        SendMessageW(hwnd(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
    }
    if (p == Property::Caption) {
        settingText_ = true;
        setText(edit_.text());
        settingText_ = false;
    }
}

void EditView::command(WORD code) {
    if (code == EN_CHANGE && !settingText_) edit_.setText(windowText(hwnd()));
}

LRESULT EditView::message(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_KEYDOWN && (wp == VK_UP || wp == VK_DOWN) && edit_.onUpDown) {
        edit_.onUpDown(wp == VK_UP ? -1 : 1);
        return 0;
    }
    if (msg == WM_CHAR && wp <= 0xFF && edit_.onKeyPress) {
        char key = static_cast<char>(wp);
        edit_.onKeyPress(key);
        if (key == 0) return 0;  // swallowed
        return original(msg, static_cast<unsigned char>(key), lp);
    }
    return ControlView::message(msg, wp, lp);
}

HBRUSH EditView::colours(HDC dc) {
    SetTextColor(dc, colourRef(model().font().colour));
    const COLORREF back = ownColour(model()) ? colourRef(model().colour()) : GetSysColor(COLOR_WINDOW);
    SetBkColor(dc, back);
    return solidBrush(back);
}

// ---- Painted views ----

namespace {

HWND makePainted(Container& parent) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kPaintedClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return ControlView::makeChild(parent, kPaintedClass, 0);
}

}  // namespace

PaintedView::PaintedView(Control& model, Container& parent) : ControlView(model, parent, makePainted(parent)) {}

void PaintedView::followKind(Property p) {
    if (p == Property::Colour) InvalidateRect(hwnd(), nullptr, TRUE);
}

LRESULT PaintedView::message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd(), &ps);
            RECT r;
            GetClientRect(hwnd(), &r);
            FillRect(dc, &r, parent_.background());
            paint(dc, r);
            EndPaint(hwnd(), &ps);
            return 0;
        }
        default:
            return ControlView::message(msg, wp, lp);
    }
}

// A circle as wide as the shorter side, centred.
void ShapeView::paint(HDC dc, const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int d = std::min(w, h);
    const int left = (w - d) / 2, top = (h - d) / 2;
    HGDIOBJ oldBrush = SelectObject(dc, solidBrush(colourRef(model().colour())));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, left, top, left + d, top + d);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

BevelView::BevelView(Bevel& model, Container& parent) : PaintedView(model, parent), bevel_(model) {}

LRESULT BevelView::message(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCHITTEST) return HTTRANSPARENT;
    return PaintedView::message(msg, wp, lp);
}

// Lowered: a shadow line with a light line beside it.
void BevelView::paint(HDC dc, const RECT& r) {
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    const int right = r.right - 1, bottom = r.bottom - 1;
    auto line = [dc](HPEN pen, int x0, int y0, int x1, int y1) {
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        SelectObject(dc, old);
    };
    switch (bevel_.shape) {
        case Bevel::Shape::RightLine:
            line(shadow, right - 1, 0, right - 1, bottom + 1);
            line(light, right, 0, right, bottom + 1);
            break;
        case Bevel::Shape::BottomLine:
            line(shadow, 0, bottom - 1, right + 1, bottom - 1);
            line(light, 0, bottom, right + 1, bottom);
            break;
        case Bevel::Shape::Frame: {
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            HGDIOBJ oldPen = SelectObject(dc, shadow);
            Rectangle(dc, 0, 0, right, bottom);
            SelectObject(dc, light);
            Rectangle(dc, 1, 1, right + 1, bottom + 1);
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            break;
        }
    }
    DeleteObject(shadow);
    DeleteObject(light);
}

}  // namespace qs::win32
