// A dialog of the window (port selection, add and remove port, send pacing,
// reset wiring): a modeless window with a fixed frame, of the Form's client
// size, holding a view of each of its controls. It is shown and hidden by
// its Form's visibility; at its first showing (showCount() == 1) it is
// centred on the main window's screen, later it goes where its bounds say:
// where the operator left it, which it writes back into the bounds whenever
// it moves (or what the preferences file gave). A Form that stays on top
// makes a window that stays on top of the others.
//
// Enter clicks the default button, Esc the cancel button where there is one
// (the message loop gives the dialog's keys to IsDialogMessage); the close
// box hides the dialog like the original platform's did.
#pragma once

#include <initializer_list>

#include "win32/container.h"

namespace qs::win32 {

class DialogWindow : public Container {
public:
    DialogWindow(Form& form, std::initializer_list<Control*> controls, HWND mainWindow);
    // Follows a change of the Form: caption, visibility, enabled, position.
    void follow(Property p);

protected:
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void followVisible();
    void recordBounds();
    static void clickIfEnabled(Control* button);
    Form& form_;
    HWND mainWindow_;
};

}  // namespace qs::win32
