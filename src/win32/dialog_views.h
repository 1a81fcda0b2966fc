// The windows of the dialogs, each built when its Form is first shown, not
// with the main window: most runs never open them. Every change of a
// dialog's Form goes to its window once it is built.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "win32/dialog_window.h"

namespace qs::win32 {

class DialogViews {
public:
    DialogViews(TForm1& form, HWND mainWindow);

    // The dialog's share of a message the loop took from the queue: true
    // when it was a dialog key (Tab, Enter, Esc) that is now handled.
    bool dialogMessage(MSG& msg);

private:
    struct Dialog {
        Form* form;
        std::function<std::unique_ptr<DialogWindow>()> build;
        std::unique_ptr<DialogWindow> window;
    };
    std::vector<std::unique_ptr<Dialog>> dialogs_;
};

}  // namespace qs::win32
