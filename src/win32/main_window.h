// The main window: every control of TForm1 at its model's bounds, in client
// coordinates below the menu bar, and the main menu; the dialogs' windows
// (dialog_views.h).
//
// Window events go to TForm1: a resize sets Form1's bounds to the outer
// frame and calls FormResize; a move sets its left and top; closing calls
// FormClose. Form1's bounds, caption, background colour, enabled state and
// cursor (Hourglass: the wait cursor over the whole window) are followed.
// Sizes are the design's (96 dpi) scaled to the window's dpi; the corner is
// where the screen has it.
//
// The frame: the window measures the frame and menu bar Windows puts
// around its client area (outer minus client size) and tells TForm1
// (FrameMeasured) when the window is made and whenever the frame changes
// (a menu bar that wraps, another dpi).
//
// Keys: the message loop shows every key-down for this window or its
// controls to FormKeyDown (preview) before the control gets it.
#pragma once

#include <memory>

#include "win32/container.h"
#include "win32/dialog_views.h"
#include "win32/main_thread_pump.h"
#include "win32/menu_view.h"

namespace qs::win32 {

class MainWindow : public Container {
public:
    static constexpr const wchar_t* kClassName = L"QuillstarForm1";
    static constexpr UINT kExitMessage = WM_APP + 2;

    MainWindow(TForm1& form, MainThreadPump& pump);

    // The window's share of a message the loop took from the queue: true
    // when it is handled (a key the window took, a dialog key).
    bool preview(MSG& msg);

protected:
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void buildControls();
    bool followFrame();
    void applyFormBounds();
    void recordBounds(bool resized);
    void applyCursor();

    TForm1& form_;
    MainThreadPump& pump_;
    MenuView menu_;
    SIZE frame_{0, 0};  // as told to TForm1, in design pixels
    bool applyingBounds_ = false;
    std::unique_ptr<DialogViews> dialogs_;
};

}  // namespace qs::win32
