#include "win32/control_views.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "win32/container.h"
#include "win32/look.h"

namespace qs::win32 {
namespace {

constexpr const wchar_t* kNameProperty = L"QuillstarName";

constexpr Property kAllProperties[] = {Property::Caption, Property::Enabled, Property::Visible,  Property::Font,
                                       Property::Hint,    Property::Bounds,  Property::Colour,   Property::Cursor,
                                       Property::Checked, Property::Items,   Property::Selection};

// The views by their windows, found without asking the system (a trip to
// the server under Wine, for every message a child sends).
std::unordered_map<HWND, ControlView*>& viewsByWindow() {
    static std::unordered_map<HWND, ControlView*> views;
    return views;
}

// A class of our own for each control class, the same but for its window
// procedure, which gives the view each message first: subclassing every
// window instead costs two trips to the server each under Wine.
struct Superclass {
    std::wstring base;
    std::wstring name;
    WNDPROC baseProc = nullptr;
};

const Superclass* making = nullptr;  // the class of the window being made

const Superclass& superclassOf(const wchar_t* base, WNDPROC proc) {
    static std::vector<std::unique_ptr<Superclass>> classes;
    for (const auto& c : classes)
        if (c->base == base) return *c;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(nullptr, base, &wc)) throw std::runtime_error("the system has no window class for a control");
    auto c = std::make_unique<Superclass>(Superclass{base, std::wstring(L"Quillstar") + base, wc.lpfnWndProc});
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = c->name.c_str();
    RegisterClassExW(&wc);
    classes.push_back(std::move(c));
    return *classes.back();
}

}  // namespace

ControlView::ControlView(Control& model, Container& parent, HWND hwnd)
    : parent_(parent), model_(model), hwnd_(hwnd), baseProc_(making->baseProc) {
    viewsByWindow()[hwnd_] = this;
    SetPropW(hwnd_, kNameProperty,
             reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(GlobalAddAtomW(wide(model.name()).c_str()))));
}

ControlView::~ControlView() { viewsByWindow().erase(hwnd_); }

LRESULT CALLBACK ControlView::superclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (ControlView* v = of(hwnd)) return v->message(msg, wp, lp);
    // Not a view yet: the messages of its making.
    return CallWindowProcW(making->baseProc, hwnd, msg, wp, lp);
}

ControlView* ControlView::of(HWND hwnd) {
    const auto& views = viewsByWindow();
    const auto v = views.find(hwnd);
    return v == views.end() ? nullptr : v->second;
}

HWND ControlView::makeChild(Control& model, Container& parent, const wchar_t* className, DWORD style, DWORD exStyle) {
    const RECT r = scaledRect(model.bounds(), parent.dpi());
    style |= WS_CHILD | WS_CLIPSIBLINGS | (model.visible() ? WS_VISIBLE : 0) | (model.enabled() ? 0 : WS_DISABLED);
    making = &superclassOf(className, superclassProc);
    // Made beneath the children before it, so that the tab order is the
    // order the controls are made in.
    return CreateWindowExW(exStyle, making->name.c_str(), wide(model.caption()).c_str(), style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent.hwnd(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent.nextChildId())),
                           GetModuleHandleW(nullptr), nullptr);
}

void ControlView::bind() {
    // The first showing of every property in as few calls as it takes: under
    // Wine each call on a window is a trip to its server, and fifty
    // children shown property by property double the window's start.
    // Nothing of the child has been drawn yet, so nothing is repainted.
    binding_ = true;
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
    if (const RECT r = placement(), made = scaledBounds(); !EqualRect(&r, &made))
        SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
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
    parent_.setHint(TTF_IDISHWND, reinterpret_cast<UINT_PTR>(hwnd_), RECT{},
                    model_.showHint() ? model_.hint() : std::string());
}

LRESULT ControlView::message(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETCURSOR && model_.cursor() == Cursor::Hourglass) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    }
    return original(msg, wp, lp);
}

LRESULT ControlView::original(UINT msg, WPARAM wp, LPARAM lp) { return CallWindowProcW(baseProc_, hwnd_, msg, wp, lp); }

RECT ControlView::placement() const { return scaledBounds(); }

RECT ControlView::scaledBounds() const { return scaledRect(model_.bounds(), parent_.dpi()); }

HFONT ControlView::font() const { return fontFor(model_.font(), parent_.dpi()); }

void ControlView::setText(const std::string& text) {
    // A child is made with its caption, so binding need not read it back.
    if (!binding_ && windowText(hwnd_) != text) SetWindowTextW(hwnd_, wide(text).c_str());
}

// ---- ButtonView ----

ButtonView::ButtonView(Button& model, Container& parent)
    : ControlView(model, parent, makeChild(model, parent, WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON)) {}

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
        const int state = disabled                       ? PBS_DISABLED
                          : pressed                      ? PBS_PRESSED
                          : (draw.uItemState & CDIS_HOT) ? PBS_HOT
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

// ---- EditView ----

EditView::EditView(Edit& model, Container& parent)
    : ControlView(model, parent, makeChild(model, parent, WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)),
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
    const COLORREF back = hasOwnColour(model()) ? colourRef(model().colour()) : GetSysColor(COLOR_WINDOW);
    SetBkColor(dc, back);
    return solidBrush(back);
}

}  // namespace qs::win32
