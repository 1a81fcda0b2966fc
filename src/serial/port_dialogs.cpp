/*
 * Gives the controls of the three port dialogs their captions, bounds and fonts. Each constructor
 * sets up its hidden form through dialog(), places the controls in client coordinates and then
 * names the form's default button, and its cancel button where there is one. What the buttons do
 * is attached elsewhere.
 */
#include "serial/port_dialogs.h"

namespace qs {
namespace {

// The font is set on every call, so a control placed without one gets a default Font, not the one
// it had.
void place(Control& c, const char* caption, Bounds b, Font f = Font{}) {
    c.setCaption(caption);
    c.setBounds(b);
    c.setFont(f);
}

const Font kBold16{"MS Sans Serif", 16, true, Colour::windowText()};

// Dialogs start hidden, with a fixed frame; bounds hold the client size until
// the view knows where the dialog sits on the screen.
void dialog(Form& f, const char* caption, int clientWidth, int clientHeight, bool onTop) {
    f.setCaption(caption);
    f.clientWidth = clientWidth;
    f.clientHeight = clientHeight;
    f.setBounds({0, 0, clientWidth, clientHeight});
    f.stayOnTop = onTop;
    f.setVisible(false);
}

}  // namespace

TPortSelectionDialog::TPortSelectionDialog() {
    dialog(form, "Select Port and Baudrate", kClientWidth, kClientHeight, true);
    place(Bevel1, "", {8, 8, 297, 185});
    place(Label1, "Port Name:", {24, 24, 0, 0}, kBold16);
    place(Label2, "Baud Rate:", {24, 64, 0, 0}, kBold16);
    place(PortSelectionBox, "", {128, 24, 153, 21});
    place(BaudSelectionBox, "", {128, 64, 153, 21});
    place(OpenportButton, "Open Port", {24, 96, 121, 25});
    place(CloseportButton, "Close Port", {160, 96, 121, 25});
    place(OKBtn, "OK", {119, 196, 75, 25});
    // The right-hand column starts 8 pixels after the bevel, which ends at 8 + 297 = 305. The list
    // ends at 313 + 320 = 633, which leaves 8 pixels of the client width.
    place(Label3, "Devices present:", {313, 8, 0, 0}, kBold16);
    place(DeviceList, "", {313, 32, 320, 129});
    place(AddDeviceButton, "Add device", {313, 168, 121, 25});
    form.defaultButton = &OKBtn;
}

TNewPortNameDialog::TNewPortNameDialog() {
    dialog(form, "Add a port name", 313, 172, true);
    place(Bevel1, "", {8, 8, 297, 105});
    place(Label1, "New Port Name:", {16, 48, 0, 0}, kBold16);
    place(PortNameEdit, "", {152, 48, 145, 21});
    // This is the longer limit, for device paths; PortNames::nameFits() still holds other names to
    // theirs when Add is pressed.
    PortNameEdit.maxLength = kPortNameEditLength;
    place(OKBtn, "Add", {79, 124, 75, 25});
    place(CancelBtn, "Cancel", {159, 124, 75, 25});
    form.defaultButton = &OKBtn;
    form.cancelButton = &CancelBtn;
}

TRemovePortNameDialog::TRemovePortNameDialog() {
    // Unlike the other two dialogs, this one is not kept on top.
    dialog(form, "Remove a port name", 335, 154, false);
    place(Bevel1, "", {8, 8, 321, 97});
    place(Label1, "Select Port Name:", {16, 40, 0, 0}, kBold16);
    place(PortNameBox, "", {168, 40, 153, 21});
    place(OKBtn, "Remove", {95, 116, 75, 25});
    place(CancelBtn, "Cancel", {175, 116, 75, 25});
    form.defaultButton = &OKBtn;
    form.cancelButton = &CancelBtn;
}

}  // namespace qs
