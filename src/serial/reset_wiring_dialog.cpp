#include "serial/reset_wiring_dialog.h"

namespace qs {
namespace {

void place(Control& c, const char* caption, Bounds b) {
    c.setCaption(caption);
    c.setBounds(b);
}

}  // namespace

TResetWiringDialog::TResetWiringDialog() {
    // Hidden, fixed frame, bounds holding the client size until shown, like
    // the other dialogs.
    form.setCaption("Reset wiring");
    form.clientWidth = 300;
    form.clientHeight = 200;
    form.setBounds({0, 0, 300, 200});
    form.setVisible(false);
    form.stayOnTop = true;
    place(LineLabel, "Line that resets the chip:", {12, 16, 0, 0});
    place(LineBox, "", {180, 12, 105, 21});
    LineBox.setItems({kLineItems[0], kLineItems[1], kLineItems[2], kLineItems[3]});
    place(PolarityLabel, "Polarity:", {12, 44, 0, 0});
    place(PolarityBox, "", {180, 40, 105, 21});
    PolarityBox.setItems({kPolarityItems[0], kPolarityItems[1]});
    place(PulseLabel, "Reset pulse (ms):", {12, 72, 0, 0});
    place(PulseEdit, "", {220, 68, 65, 21});
    place(WaitLabel, "Wait for the loader (ms):", {12, 100, 0, 0});
    place(WaitEdit, "", {220, 96, 65, 21});
    place(BreakLabel, "Break length (ms):", {12, 128, 0, 0});
    place(BreakEdit, "", {220, 124, 65, 21});
    place(OKBtn, "OK", {70, 164, 75, 25});
    place(CancelBtn, "Cancel", {155, 164, 75, 25});
    for (Edit* e : {&PulseEdit, &WaitEdit, &BreakEdit}) e->maxLength = kMillisecondDigits;
    form.defaultButton = &OKBtn;
    form.cancelButton = &CancelBtn;
}

}  // namespace qs
