// What every small dialog of the window does alike: its form starts hidden
// with a fixed frame, its bounds holding the client size until it is shown,
// on top of other windows like the port selection; its controls are placed
// with their captions.
#pragma once

#include "platform/controls.h"

namespace qs {

inline void setUpDialogForm(Form& form, const char* caption, int clientWidth, int clientHeight) {
    form.setCaption(caption);
    form.clientWidth = clientWidth;
    form.clientHeight = clientHeight;
    form.setBounds({0, 0, clientWidth, clientHeight});
    form.setVisible(false);
    form.stayOnTop = true;
}

inline void placeControl(Control& c, const char* caption, Bounds b) {
    c.setCaption(caption);
    c.setBounds(b);
}

}  // namespace qs
