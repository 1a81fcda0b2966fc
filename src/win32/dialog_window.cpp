/*
 * Keeps a Form and its popup window in step in both directions. The constructor makes the window
 * hidden, fills it with control views and then shows it through follow(). Form changes arrive in
 * follow(), while moves, the close box and the Enter and Esc commands arrive in message() and go
 * back to the Form or its buttons. Position is shared state: recordBounds writes it, and follow()
 * and followVisible() read it.
 */
#include "win32/dialog_window.h"

#include "win32/look.h"
#include "win32/view_kinds.h"

namespace qs::win32 {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

}  // namespace

DialogWindow::DialogWindow(Form& form, std::initializer_list<Control*> controls, HWND mainWindow)
    : form_(form), mainWindow_(mainWindow) {
    const DWORD exStyle = WS_EX_DLGMODALFRAME | (form.stayOnTop ? WS_EX_TOPMOST : 0);
    // The dialog has no window of its own yet, so the main window's dpi sizes it: a client width
    // of 300 becomes 450 at 144 dpi.
    const int dpi = static_cast<int>(GetDpiForWindow(mainWindow));
    RECT outer{0, 0, scaled(form.clientWidth, dpi), scaled(form.clientHeight, dpi)};
    AdjustWindowRectExForDpi(&outer, kStyle, FALSE, exStyle, static_cast<UINT>(dpi));
    // Adding the frame makes left and top negative; after this shift right and bottom are the
    // outer width and height.
    OffsetRect(&outer, -outer.left, -outer.top);
    create(L"QuillstarDialog", kStyle, exStyle, outer, form.stayOnTop ? mainWindow : nullptr, nullptr,
           form.caption());
    // Bevels come first in every list: they lie beneath the controls they frame.
    for (Control* c : controls) addView(*this, *c);
    if (form.defaultButton)
        if (ControlView* v = viewFor(*form.defaultButton)) SendMessageW(v->hwnd(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // The Visible change that caused the building has already passed, so it is replayed here,
    // last, once the controls are in place.
    follow(Property::Visible);
}

void DialogWindow::follow(Property p) {
    switch (p) {
        case Property::Caption:
            SetWindowTextW(hwnd(), wide(form_.caption()).c_str());
            break;
        case Property::Visible:
            followVisible();
            break;
        case Property::Enabled:
            EnableWindow(hwnd(), form_.enabled());
            break;
        case Property::Bounds: {
            RECT r;
            GetWindowRect(hwnd(), &r);
            const Bounds& b = form_.bounds();
            // A move by the operator is written to the bounds and may come back here as a change;
            // the corners then match and nothing moves, which ends the circle. A hidden window is
            // left alone, as followVisible places it when it shows.
            if (IsWindowVisible(hwnd()) && (r.left != b.left || r.top != b.top))
                SetWindowPos(hwnd(), nullptr, b.left, b.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        default:
            break;
    }
}

void DialogWindow::followVisible() {
    if (!form_.visible()) {
        ShowWindow(hwnd(), SW_HIDE);
        return;
    }
    if (!IsWindowVisible(hwnd())) {
        RECT r;
        GetWindowRect(hwnd(), &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        int left = form_.bounds().left, top = form_.bounds().top;
        // Centres on the whole monitor: a 400 pixel wide dialog on a screen from 1920 to 3840 gets
        // left = 1920 + (1920 - 400) / 2 = 2680.
        if (form_.showCount() <= 1) {
            MONITORINFO mi{};
            mi.cbSize = sizeof mi;
            GetMonitorInfoW(MonitorFromWindow(mainWindow_, MONITOR_DEFAULTTOPRIMARY), &mi);
            left = mi.rcMonitor.left + (mi.rcMonitor.right - mi.rcMonitor.left - w) / 2;
            top = mi.rcMonitor.top + (mi.rcMonitor.bottom - mi.rcMonitor.top - h) / 2;
        }
        SetWindowPos(hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(hwnd(), SW_SHOW);
        // The WM_MOVE of the placement came while the window was hidden and was not recorded, so
        // the corner is stored now.
        recordBounds();
    }
    SetForegroundWindow(hwnd());
}

// The corner as the screen has it, the size in design pixels.
void DialogWindow::recordBounds() {
    RECT r;
    GetWindowRect(hwnd(), &r);
    // The size is that of the outer window, frame included: 456 pixels at 144 dpi are stored as
    // 304. follow() applies only the corner.
    form_.setBounds({r.left, r.top, MulDiv(r.right - r.left, 96, dpi()), MulDiv(r.bottom - r.top, 96, dpi())});
}

// Enter and Esc do not pass through the button's own window, so its state is checked here; a Form
// without such a button passes null.
void DialogWindow::clickIfEnabled(Control* button) {
    if (button && button->enabled() && button->visible() && button->onClick) button->onClick();
}

LRESULT DialogWindow::message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_MOVE:
            // Moves of a hidden window, such as those during creation, must not overwrite the
            // stored corner before followVisible has read it.
            if (IsWindowVisible(hwnd())) recordBounds();
            return 0;
        case WM_CLOSE:
            // Returning 0 keeps the default handling from destroying the window; it is only hidden
            // and serves the next showing.
            form_.hide();
            return 0;
        case WM_COMMAND:
            // Enter and Esc, as IsDialogMessage turns them into commands.
            if (lp == 0 && LOWORD(wp) == IDOK) {
                clickIfEnabled(form_.defaultButton);
                return 0;
            }
            if (lp == 0 && LOWORD(wp) == IDCANCEL) {
                clickIfEnabled(form_.cancelButton);
                return 0;
            }
            break;
        default:
            break;
    }
    // Commands from child controls carry the child's handle in lp, so they fail the tests above
    // and reach the Container.
    return Container::message(msg, wp, lp);
}

}  // namespace qs::win32
