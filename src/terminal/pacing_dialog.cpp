/*
 * Lays out the dialog once, at construction; the zeros stand only until
 * PacedSending::Sendpacing1Click writes the delays in force and shows the form.
 */
#include "terminal/pacing_dialog.h"

#include "window/dialog_form.h"

namespace qs {

TPacingDialog::TPacingDialog() {
    setUpDialogForm(form, "Send pacing", 300, 110);
    placeControl(Label1, "Delay after each character (ms):", {12, 16, 0, 0});
    placeControl(CharDelayEdit, "0", {220, 12, 65, 21});
    placeControl(Label2, "Delay after each line (ms):", {12, 46, 0, 0});
    placeControl(LineDelayEdit, "0", {220, 42, 65, 21});
    placeControl(OKBtn, "OK", {70, 76, 75, 25});
    placeControl(CancelBtn, "Cancel", {155, 76, 75, 25});
    // parseDelay refuses longer text, so both limits share kDelayDigits.
    CharDelayEdit.maxLength = kDelayDigits;
    LineDelayEdit.maxLength = kDelayDigits;
    form.defaultButton = &OKBtn;
    form.cancelButton = &CancelBtn;
}

}  // namespace qs
