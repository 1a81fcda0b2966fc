/*
 * Turns the open, close and baud rate clicks of the main window and the port dialog into calls on
 * the SerialLink, and sets the controls to match. The main window's OPEN and CLOSE run the
 * dialog's handlers first, then switch their own two buttons. Neither startReceiving nor
 * StopReceiving waits for the receive thread, so the label and buttons show what was asked for,
 * not what the device has done. The dialog's Open button doubles as a record of the port's state:
 * disabled means opened.
 */
#include "serial/port_selection.h"

#include "protocol/baud_rates.h"

namespace qs {

PortSelection::PortSelection(MainControls& ui, AppState& state, TPortSelectionDialog& dialog, SerialLink& link)
    : ui_(ui), state_(state), dialog_(dialog), link_(link) {}

void PortSelection::fillBaudRates() {
    dialog_.BaudSelectionBox.setItems({kBaudTexts.begin(), kBaudTexts.end()});
    // The index counts into the list just filled, so it is set after the items.
    dialog_.BaudSelectionBox.setItemIndex(kDefaultBaudIndex);
}

std::int32_t PortSelection::rateFromText(std::string_view text) { return baudRateFromText(text); }

std::int32_t PortSelection::selectedRate() const { return rateFromText(dialog_.BaudSelectionBox.selectedText()); }

std::string PortSelection::selectedPortName() const { return dialog_.PortSelectionBox.selectedText(); }

void PortSelection::ShowPortSetting(const std::string& name, std::int32_t rate) {
    ui_.Label_PortSetting.setCaption("Port " + name + " at baudrate " + std::to_string(rate));
}

void PortSelection::ColourPortSetting(bool open) {
    ui_.Label_PortSetting.setFontColour(open ? colours::green : colours::red);
}

void PortSelection::setPortControls(bool enable) {
    ui_.Memo1.setEnabled(enable);
    ui_.LoaderButton.setEnabled(enable);
    ui_.UpdateRegistersButton.setEnabled(enable);
    // Encryption memory can be neither dumped, displayed nor summed: opening
    // then leaves the three buttons as they are; closing always disables them.
    if (!enable || state_.memoryType != MemoryType::Encryption) {
        ui_.DumpButton.setEnabled(enable);
        ui_.CRCButton.setEnabled(enable);
        ui_.DisplayButton.setEnabled(enable);
    }
    for (Control* c : {static_cast<Control*>(&ui_.LoadButton), static_cast<Control*>(&ui_.VerifyButton),
                       static_cast<Control*>(&ui_.EraseButton), static_cast<Control*>(&ui_.Label_MemoryType)})
        c->setEnabled(enable);
    for (MenuItem* m :
         {&ui_.Verifyfile1, &ui_.LoadFile1, &ui_.Clearflash1, &ui_.MemoryType1, &ui_.SendFiletoSerialPort1})
        m->setEnabled(enable);
    for (Edit* e : ui_.registerEdits()) e->setEnabled(enable);
    ui_.RunButton.setEnabled(enable);
    ui_.Label_DTRSET.setEnabled(enable);
    ui_.Label_DTRCLR.setEnabled(enable);
    // Reload also needs an earlier file: with LastHexFile empty the button stays disabled even
    // when the port opens.
    ui_.ReloadButton.setEnabled(enable && !state_.LastHexFile.empty());
}

void PortSelection::EnablePortControls() { setPortControls(true); }

void PortSelection::DisablePortControls() { setPortControls(false); }

void PortSelection::OpenPortButtonClick() {
    OpenportButtonClick();
    ui_.OpenPortButton.setEnabled(false);
    ui_.ClosePortButton.setEnabled(true);
}

void PortSelection::ClosePortButtonClick() {
    CloseportButtonClick();
    ui_.ClosePortButton.setEnabled(false);
    ui_.OpenPortButton.setEnabled(true);
}

void PortSelection::SelectPort1Click() { dialog_.form.show(); }

void PortSelection::OpenportButtonClick() {
    std::string name = selectedPortName();
    std::int32_t rate = selectedRate();
    // Shown before the receive thread has tried the device; a failed open is reported later,
    // through the link's onOpenFailed.
    ShowPortSetting(name, rate);
    ColourPortSetting(true);
    link_.startReceiving(rate, name);
    EnablePortControls();
    dialog_.OpenportButton.setEnabled(false);
    dialog_.CloseportButton.setEnabled(true);
    dialog_.PortSelectionBox.setEnabled(false);
}

void PortSelection::CloseportButtonClick() {
    link_.StopReceiving();
    ColourPortSetting(false);
    DisablePortControls();
    dialog_.OpenportButton.setEnabled(true);
    dialog_.CloseportButton.setEnabled(false);
    dialog_.PortSelectionBox.setEnabled(true);
    // Runs after the dialog and operation controls have taken their closed state, so the callback
    // finds them that way.
    if (onClosed) onClosed();
}

void PortSelection::BaudSelectionBoxChange() {
    // The result is the rate read back from the device or a negative code, and the label shows it
    // as it is: with no port open it ends in -1.
    std::int32_t result = link_.ChangeBaudRate(selectedRate());
    ShowPortSetting(selectedPortName(), result);
    ColourPortSetting(!dialog_.OpenportButton.enabled());
}

void PortSelection::OKBtnClick() { dialog_.form.hide(); }

void PortSelection::Reconnectautomatically1Click() {
    ui_.Reconnectautomatically1.setChecked(!ui_.Reconnectautomatically1.checked());
    link_.setReconnectAutomatically(ui_.Reconnectautomatically1.checked());
}

void PortSelection::ReopenAfterUnplug(const std::string& portName) {
    // The dialog's handlers switch only the dialog's buttons, so both Open buttons are looked at
    // before the port counts as closed.
    if (!ui_.OpenPortButton.enabled() || !dialog_.OpenportButton.enabled() || selectedPortName() != portName) return;
    // Must come before the open: the new receive thread looks for the announced name once its
    // device is set up.
    link_.announceReconnect(portName);
    OpenPortButtonClick();
}

}  // namespace qs
