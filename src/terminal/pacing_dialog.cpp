#include "terminal/pacing_dialog.h"

namespace qs {
namespace {

void place(Control& c, const char* caption, Bounds b) {
    c.setCaption(caption);
    c.setBounds(b);
}

}  // namespace

TPacingDialog::TPacingDialog() {
    // Hidden, fixed frame, bounds holding the client size until shown, like
    // the port dialogs.
    form.setCaption("Send pacing");
    form.clientWidth = 300;
    form.clientHeight = 110;
    form.setBounds({0, 0, 300, 110});
    form.setVisible(false);
    form.stayOnTop = true;  // with the main window, like the port selection
    place(Label1, "Delay after each character (ms):", {12, 16, 0, 0});
    place(CharDelayEdit, "0", {220, 12, 65, 21});
    place(Label2, "Delay after each line (ms):", {12, 46, 0, 0});
    place(LineDelayEdit, "0", {220, 42, 65, 21});
    place(OKBtn, "OK", {70, 76, 75, 25});
    place(CancelBtn, "Cancel", {155, 76, 75, 25});
    CharDelayEdit.maxLength = kDelayDigits;
    LineDelayEdit.maxLength = kDelayDigits;
    form.defaultButton = &OKBtn;
    form.cancelButton = &CancelBtn;
}

}  // namespace qs
