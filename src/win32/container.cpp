/*
 * Runs a window that holds child controls and views painted straight onto its background. The
 * window procedure finds the Container through the window's user data and calls message, which
 * offers each message to the children's views first, then handles the window's own, and leaves the
 * rest to the system. Painting and mouse hits share the order of painted_, in opposite directions.
 * Hints are kept in a map from the start and handed to a tooltip window that is made later.
 */
#include "win32/container.h"

#include <windowsx.h>

#include <set>

#include "win32/look.h"
#include "win32/painted_query.h"

namespace qs::win32 {
namespace {

// The system gives the number for the name at run time, the same to each program that asks. It is
// therefore no constant, and message compares it under default instead of in a case.
UINT paintedQueryMessage() {
    static const UINT message = RegisterWindowMessageW(kPaintedQueryName);
    return message;
}

}  // namespace

Container::Container() : background_(GetSysColor(COLOR_BTNFACE)) {}

Container::~Container() = default;

// hwnd_ is set by proc while CreateWindowExW is still running, so the returned handle is not
// needed. The dpi can only be asked for once the window exists.
void Container::create(const wchar_t* className, DWORD style, DWORD exStyle, const RECT& outer, HWND owner, HMENU menu,
                       const std::string& title) {
    static std::set<std::wstring> registered;
    // A class name can be registered only once in the process, so further windows of the same
    // class skip this.
    if (registered.insert(className).second) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // Without CS_DBLCLKS the second of two quick presses would arrive as a plain
        // WM_LBUTTONDOWN, and a view would not learn of the double click.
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
    // The first message that carries the pointer given to CreateWindowExW. Messages that come
    // before it find no user data and go to DefWindowProcW. hwnd_ must be set before message runs,
    // which uses it.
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
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd_, &ps);
            paintViews(dc, ps.rcPaint);
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A press the view does not take goes on to the system like one on the bare
            // background.
            if (PaintedView* v = paintedAt({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}))
                if (v->press(msg == WM_LBUTTONDBLCLK)) return 0;
            break;
        case WM_SETCURSOR:
            // Sent for the children too, before their own cursor is set.
            makeTooltip();
            // wp is the window under the mouse, so a child's cursor is left to the child. The
            // message has no position, hence the question to the system.
            if (reinterpret_cast<HWND>(wp) == hwnd_ && LOWORD(lp) == HTCLIENT) {
                POINT p;
                GetCursorPos(&p);
                ScreenToClient(hwnd_, &p);
                if (PaintedView* v = paintedAt(p); v && v->model().cursor() == Cursor::Hourglass) {
                    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                    return TRUE;
                }
            }
            break;
        case WM_DPICHANGED: {
            const auto* r = reinterpret_cast<const RECT*>(lp);
            // lp holds the rectangle the system proposes for the new dpi. The window takes it
            // first, then setDpi scales the views.
            SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            setDpi(HIWORD(wp));
            return 0;
        }
        default:
            if (msg == paintedQueryMessage()) return answerPaintedQuery(wp, reinterpret_cast<HWND>(lp));
            break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

// Each in its own place and clipped to it, later ones over earlier ones;
// the child windows lie above them all.
void Container::paintViews(HDC dc, const RECT& area) const {
    for (const auto& v : painted_) {
        const RECT& r = v->place();
        RECT common;
        if (!v->model().visible() || !IntersectRect(&common, &r, &area)) continue;
        const int saved = SaveDC(dc);
        // The clip is set before the origin moves, because it is given in the window's
        // coordinates. After the move the view draws with its own corner at 0, 0; RestoreDC undoes
        // both for the next view.
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        SetViewportOrgEx(dc, r.left, r.top, nullptr);
        v->paint(dc, RECT{0, 0, r.right - r.left, r.bottom - r.top});
        RestoreDC(dc, saved);
    }
}

PaintedView* Container::paintedAt(POINT client) const {
    // From the last to the first, so that where views overlap the press goes to the one seen on
    // top.
    for (auto v = painted_.rbegin(); v != painted_.rend(); ++v)
        if ((*v)->model().visible() && PtInRect(&(*v)->place(), client)) return v->get();
    return nullptr;
}

// False for an index past the last view, so an asker can count up from 0 until it is refused. It
// is also false when the window to reply to is gone.
bool Container::answerPaintedQuery(std::size_t index, HWND reply) const {
    if (index >= painted_.size() || !IsWindow(reply)) return false;
    const PaintedView& v = *painted_[index];
    PaintedControl answer{};
    answer.place = v.place();
    answer.visible = v.model().visible();
    // lstrcpynW cuts a text that is too long and still ends it with a null.
    lstrcpynW(answer.name, wide(v.model().name()).c_str(), static_cast<int>(std::size(answer.name)));
    lstrcpynW(answer.text, wide(v.model().caption()).c_str(), static_cast<int>(std::size(answer.text)));
    // answer lives on the stack and the message carries only its address, so it has to be sent,
    // not posted.
    COPYDATASTRUCT data{kPaintedReply, sizeof answer, &answer};
    // Not held up by an asker that stopped answering.
    SendMessageTimeoutW(reply, WM_COPYDATA, reinterpret_cast<WPARAM>(hwnd_), reinterpret_cast<LPARAM>(&data),
                        SMTO_ABORTIFHUNG, 2000, nullptr);
    return true;
}

// True means the message is dealt with and result is what proc returns. It stays 0 for a command.
bool Container::childMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
        case WM_COMMAND:
            // A menu's command has no window handle, finds no view and is passed on.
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
                // The view sets the text colours on the device context and returns the brush for
                // the background. Without a brush, statics and buttons take the window's below,
                // while edits and list boxes keep the system's.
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
    // The children are redrawn too, since some of them show this background.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

namespace {

TTTOOLINFOW toolInfo(HWND window, UINT flags, UINT_PTR id, const RECT& place) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_SUBCLASS lets the tooltip watch the mouse messages of the tool's window itself, so
    // nothing has to be relayed to it.
    tool.uFlags = flags | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = id;
    tool.rect = place;
    return tool;
}

}  // namespace

// A changed hint is removed and added anew, and an empty text only removes. While there is no
// tooltip window, just the map changes, and makeTooltip adds what it then holds.
void Container::setHint(UINT flags, UINT_PTR id, const RECT& place, const std::string& text) {
    if (const auto old = hints_.find(id); old != hints_.end()) {
        if (tooltip_) {
            TTTOOLINFOW tool = toolInfo(hwnd_, old->second.flags, id, old->second.place);
            SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
        hints_.erase(old);
    }
    if (text.empty()) return;
    Hint& hint = hints_[id] = {flags, place, wide(text)};
    if (tooltip_) addTool(id, hint);
}

void Container::addTool(UINT_PTR id, Hint& hint) {
    TTTOOLINFOW tool = toolInfo(hwnd_, hint.flags, id, hint.place);
    tool.lpszText = hint.text.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// When the mouse first comes over the window rather than with it: no hint
// shows before that, and under Wine the tooltip window takes as long to
// make as half a dozen controls.
void Container::makeTooltip() {
    // Called for each WM_SETCURSOR that gets here, so it must return at once when the tooltip
    // exists. A window without hints makes none.
    if (tooltip_ || hints_.empty()) return;
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    // A maximum width also makes the tooltip wrap long hints and honour line breaks.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
    for (auto& [id, hint] : hints_) addTool(id, hint);
}

// Compares addresses, so c must be the very model the view was built with, not a copy.
ControlView* Container::viewFor(const Control& c) const {
    for (const auto& v : views_)
        if (&v->model() == &c) return v.get();
    return nullptr;
}

void Container::setDpi(int dpi) {
    // Set before the views follow, as they ask their container for the dpi when they scale. A
    // control not shown yet has no view here and takes the dpi of the moment when its window is
    // made.
    dpi_ = dpi;
    for (const auto& v : views_) {
        v->follow(Property::Font);
        v->follow(Property::Bounds);
    }
    for (const auto& v : painted_) v->follow(Property::Bounds);
}

}  // namespace qs::win32
