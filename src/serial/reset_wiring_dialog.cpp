/*
 * Lays out the dialog once, in its constructor, and fills its two lists; no values are chosen or
 * read here. Rows are 28 apart with each field 4 above its label, and lists and edits share the
 * right edge 285 (180 + 105, 220 + 65).
 */
#include "serial/reset_wiring_dialog.h"

#include "window/dialog_form.h"

namespace qs {

TResetWiringDialog::TResetWiringDialog() {
    setUpDialogForm(form, "Reset wiring", 300, 200);
    placeControl(LineLabel, "Line that resets the chip:", {12, 16, 0, 0});
    placeControl(LineBox, "", {180, 12, 105, 21});
    LineBox.setItems({kLineItems[0], kLineItems[1], kLineItems[2], kLineItems[3]});
    placeControl(PolarityLabel, "Polarity:", {12, 44, 0, 0});
    placeControl(PolarityBox, "", {180, 40, 105, 21});
    PolarityBox.setItems({kPolarityItems[0], kPolarityItems[1]});
    placeControl(PulseLabel, "Reset pulse (ms):", {12, 72, 0, 0});
    placeControl(PulseEdit, "", {220, 68, 65, 21});
    placeControl(WaitLabel, "Wait for the loader (ms):", {12, 100, 0, 0});
    placeControl(WaitEdit, "", {220, 96, 65, 21});
    placeControl(BreakLabel, "Break length (ms):", {12, 128, 0, 0});
    placeControl(BreakEdit, "", {220, 124, 65, 21});
    placeControl(OKBtn, "OK", {70, 164, 75, 25});
    placeControl(CancelBtn, "Cancel", {155, 164, 75, 25});
    // Four characters at most, so the largest number that can be typed is 9999 ms.
    for (Edit* e : {&PulseEdit, &WaitEdit, &BreakEdit}) e->maxLength = kMillisecondDigits;
    form.defaultButton = &OKBtn;
    form.cancelButton = &CancelBtn;
}

}  // namespace qs
