/*
 * Keeps the native main window and the form model in step, in both directions. Changes of the
 * model come through the observer set in the constructor and are applied to the window; what
 * happens to the window comes through message() and is handed to the form. Both directions share
 * applyingBounds_, which keeps a size set by one side from echoing back from the other. Sizes are
 * converted between design and screen pixels on the way, while positions pass unchanged.
 */
#include "win32/main_window.h"

#include <cstdlib>

#include "win32/keys.h"
#include "win32/look.h"
#include "win32/view_kinds.h"

namespace qs::win32 {
namespace {

// WS_CLIPCHILDREN keeps the window's own painting out of the areas its child windows cover.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

}  // namespace

// The menu is built in the initialiser list because create() needs its finished bar. The dialogs
// must exist before the message loop first calls preview(), which uses them unchecked.
MainWindow::MainWindow(TForm1& form, MainThreadPump& pump) : form_(form), pump_(pump), menu_(form.menuBar()) {
    Form& f = form_.Form1;
    create(kClassName, kStyle, 0, RECT{f.bounds().left, f.bounds().top, f.bounds().left + f.bounds().width,
                                       f.bounds().top + f.bounds().height},
           nullptr, menu_.bar(), f.caption());
    menu_.setWindow(hwnd());
    setBackground(colourRef(f.colour()));
    // The frame first: the controls are then made where they stay, each
    // moved by nothing afterwards.
    if (!followFrame()) applyFormBounds();
    buildControls();
    dialogs_ = std::make_unique<DialogViews>(form_, hwnd());
    applyCursor();
    f.observe([this](Property p) {
        Form& f = form_.Form1;
        switch (p) {
            case Property::Caption:
                SetWindowTextW(hwnd(), wide(f.caption()).c_str());
                break;
            case Property::Bounds:
                // recordBounds sets the flag while it stores what it read from the window.
                // Applying that again could change the size by rounding: 802 pixels at 120 dpi are
                // stored as 642, which scale back to 802.5.
                if (!applyingBounds_) applyFormBounds();
                break;
            case Property::Colour:
                setBackground(colourRef(f.colour()));
                break;
            case Property::Cursor:
                applyCursor();
                break;
            case Property::Enabled:
                EnableWindow(hwnd(), f.enabled());
                break;
            case Property::Visible:
                ShowWindow(hwnd(), f.visible() ? SW_SHOW : SW_HIDE);
                break;
            default:
                break;
        }
    });
    pump_.setWindow(hwnd());
}

void MainWindow::buildControls() {
    TForm1& f = form_;
    // Lines first, then every control in the order of the Linux window.
    for (Control* c : std::initializer_list<Control*>{
             &f.Bevel6,       &f.Bevel5,        &f.ReloadButton,  &f.LoadButton,    &f.VerifyButton,
             &f.EraseButton,  &f.Label4,        &f.Label_MemoryType, &f.DumpButton, &f.DisplayButton,
             &f.CRCButton,    &f.Label3,        &f.Label1,        &f.Label2,        &f.Range_Begin,
             &f.Range_End})
        addView(*this, *c);
    for (Label* l : f.registerLabels()) addView(*this, *l);
    for (Edit* e : f.registerEdits()) addView(*this, *e);
    for (Control* c : std::initializer_list<Control*>{
             &f.WriteRegistersButton, &f.UpdateRegistersButton, &f.Memo1, &f.Label_PortSetting, &f.OpenPortButton,
             &f.ClosePortButton, &f.LoaderButton, &f.RunButton, &f.SETDTRBubble, &f.CLRDTRBubble, &f.Label_DTRSET,
             &f.Label_DTRCLR, &f.ClearButton,
             // The terminal's tool rows and the line control row, hidden until turned on.
             &f.SendLineModeBox, &f.SendLineEdit, &f.SendLineButton, &f.FindEdit, &f.FindNextButton,
             &f.FindPreviousButton, &f.FindCaseButton, &f.FindCloseButton, &f.SETRTSBubble, &f.CLRRTSBubble,
             &f.Label_RTSSET, &f.Label_RTSCLR, &f.BreakButton})
        addView(*this, *c);
    for (Shape* s : f.modemLamps()) addView(*this, *s);
    for (Label* l : f.modemLabels()) addView(*this, *l);
}

// A frame other than the one TForm1 has goes to TForm1, and the window is
// sized again so that its outer bounds stay Form1's. True when it changed.
bool MainWindow::followFrame() {
    RECT outer, client;
    GetWindowRect(hwnd(), &outer);
    GetClientRect(hwnd(), &client);
    // A client rectangle starts at 0,0, so its right and bottom are its size. At 144 dpi, an outer
    // width of 1224 around a client width of 1200 leaves 24 pixels, told to the form as 16.
    const SIZE frame{MulDiv(outer.right - outer.left - client.right, 96, dpi()),
                     MulDiv(outer.bottom - outer.top - client.bottom, 96, dpi())};
    // frame_ starts at 0,0, so the first call with a real frame counts as a change. Afterwards an
    // ordinary resize stops here and recordBounds goes on to store it.
    if (frame.cx == frame_.cx && frame.cy == frame_.cy) return false;
    frame_ = frame;
    form_.FrameMeasured(frame_.cx, frame_.cy);
    applyFormBounds();
    return true;
}

void MainWindow::applyFormBounds() {
    const Bounds& b = form_.Form1.bounds();
    // SetWindowPos sends its size and move messages before it returns, so the flag makes
    // recordBounds ignore them. FormResize is therefore not called for a size that came from the
    // model.
    applyingBounds_ = true;
    SetWindowPos(hwnd(), nullptr, b.left, b.top, scaled(b.width, dpi()), scaled(b.height, dpi()),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    applyingBounds_ = false;
}

void MainWindow::recordBounds(bool resized) {
    // Windows parks a minimised window at a place far off the screen, which must not replace the
    // real bounds.
    if (applyingBounds_ || IsIconic(hwnd())) return;
    // After a frame change followFrame has already sized the window from Form1, so there is no new
    // size to store.
    if (resized && followFrame()) return;
    RECT r;
    GetWindowRect(hwnd(), &r);
    applyingBounds_ = true;
    form_.Form1.setBounds({r.left, r.top, MulDiv(r.right - r.left, 96, dpi()), MulDiv(r.bottom - r.top, 96, dpi())});
    applyingBounds_ = false;
    // Called with the flag cleared, so bounds the form sets in answer do reach the window.
    if (resized) form_.FormResize();
}

void MainWindow::applyCursor() {
    if (form_.Form1.cursor() == Cursor::Hourglass) {
        // WM_SETCURSOR comes only with mouse activity, so the wait cursor is set directly to show
        // at once.
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return;
    }
    // Back to the arrow, or whatever the control under the pointer shows.
    POINT p;
    GetCursorPos(&p);
    // Putting the pointer where it already is makes Windows ask again which cursor to show.
    SetCursorPos(p.x, p.y);
}

bool MainWindow::preview(MSG& msg) {
    // Keys pressed with Alt, and F10, come as WM_SYSKEYDOWN.
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        // A key the window takes goes no further: not typed into an edit,
        // not sent from the terminal.
        if ((msg.hwnd == hwnd() || IsChild(hwnd(), msg.hwnd)) && form_.FormKeyDown(keyDownOf(msg))) return true;
    }
    return dialogs_->dialogMessage(msg);
}

LRESULT MainWindow::message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case MainThreadPump::kRunMessage:
            pump_.run();
            return 0;
        case WM_SIZE:
            recordBounds(true);
            return 0;
        case WM_MOVE:
            recordBounds(false);
            return 0;
        case WM_CLOSE:
            // Returning without the default handling, which would destroy the window, leaves the
            // closing to the form.
            form_.FormClose();
            return 0;
        case WM_SETCURSOR:
            if (form_.Form1.cursor() == Cursor::Hourglass) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                // A child's default handling asks its parent first, and TRUE ends the search, so
                // the wait cursor also holds over the controls.
                return TRUE;
            }
            break;
        case WM_COMMAND:
            // A menu choice has no control handle in lp; notifications from controls do, and so
            // are never looked up as menu commands.
            if (lp == 0 && menu_.choose(LOWORD(wp))) return 0;
            break;
        case WM_DPICHANGED: {
            // The base class goes first, so that the frame is measured on the window as it leaves
            // it.
            const LRESULT r = Container::message(msg, wp, lp);
            followFrame();
            return r;
        }
        case kExitMessage:
            // Ends the process at once with status 0, running no destructors or atexit handlers.
            std::_Exit(0);
        default:
            break;
    }
    return Container::message(msg, wp, lp);
}

}  // namespace qs::win32
