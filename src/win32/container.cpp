#include "win32/container.h"


#include <set>

#include "win32/look.h"

namespace qs::win32 {

Container::Container() : background_(GetSysColor(COLOR_BTNFACE)) {}

Container::~Container() = default;

void Container::create(const wchar_t* className, DWORD style, DWORD exStyle, const RECT& outer, HWND owner,
                       HMENU menu, const std::string& title) {
    static std::set<std::wstring> registered;
    if (registered.insert(className).second) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = className;
        RegisterClassExW(&wc);
    }
    CreateWindowExW(exStyle, className, wide(title).c_str(), style, outer.left, outer.top, outer.right - outer.left,
                    outer.bottom - outer.top, owner, menu, GetModuleHandleW(nullptr), this);
    dpi_ = static_cast<int>(GetDpiForWindow(hwnd_));
}

LRESULT CALLBACK Container::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<Container*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Container*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->message(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT Container::message(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    if (childMessage(msg, wp, lp, result)) return result;
    switch (msg) {
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd_, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, background());
            return 1;
        }
        case WM_DPICHANGED: {
            const auto* r = reinterpret_cast<const RECT*>(lp);
            SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            setDpi(HIWORD(wp));
            return 0;
        }
        default:
            return DefWindowProcW(hwnd_, msg, wp, lp);
    }
}

bool Container::childMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_COMMAND:
            if (ControlView* v = ControlView::of(reinterpret_cast<HWND>(lp))) {
                v->command(HIWORD(wp));
                return true;
            }
            return false;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lp);
            if (ControlView* v = ControlView::of(header->hwndFrom)) return v->notify(*header, result);
            return false;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            if (ControlView* v = ControlView::of(reinterpret_cast<HWND>(lp))) {
                if (HBRUSH b = v->colours(reinterpret_cast<HDC>(wp))) {
                    result = reinterpret_cast<LRESULT>(b);
                    return true;
                }
            }
            if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
                // Children without colours of their own show the window's.
                SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
                result = reinterpret_cast<LRESULT>(background());
                return true;
            }
            return false;
        default:
            return false;
    }
}

void Container::setBackground(COLORREF c) {
    background_ = c;
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

HWND Container::tooltip() {
    if (!tooltip_) {
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
    }
    return tooltip_;
}

ControlView* Container::viewFor(const Control& c) const {
    for (const auto& v : views_)
        if (&v->model() == &c) return v.get();
    return nullptr;
}

void Container::setDpi(int dpi) {
    dpi_ = dpi;
    for (const auto& v : views_) {
        v->follow(Property::Font);
        v->follow(Property::Bounds);
    }
}

}  // namespace qs::win32
