// Choosing, opening and closing the port: the port selection dialog's
// handlers, the main window's OPEN and CLOSE, the status label, and the
// operation controls that follow the port's state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "serial/port_dialogs.h"
#include "serial/serial_link.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class PortSelection {
public:
    static constexpr int kDefaultBaudIndex = 6;  // "9600"

    PortSelection(MainControls& ui, AppState& state, TPortSelectionDialog& dialog, SerialLink& link);

    // The 32 rates of the list, as texts; fills BaudSelectionBox.
    void fillBaudRates();
    // A rate from a list text: its leading decimal digits (no digits: 0).
    static std::int32_t rateFromText(std::string_view text);
    std::int32_t selectedRate() const;
    std::string selectedPortName() const;

    void ShowPortSetting(const std::string& name, std::int32_t rate);
    void ColourPortSetting(bool open);
    void EnablePortControls();
    void DisablePortControls();

    // Main window
    void OpenPortButtonClick();
    void ClosePortButtonClick();
    void SelectPort1Click();
    void Click_PortSettingLabel() { SelectPort1Click(); }
    // Options, Reconnect automatically: toggles the option.
    void Reconnectautomatically1Click();
    // The device of the disconnected port `portName` is back: opens it again
    // as OPEN does, when the window still shows it closed with that name
    // chosen (otherwise the user has moved on and nothing happens).
    void ReopenAfterUnplug(const std::string& portName);

    // Dialog
    void OpenportButtonClick();
    void CloseportButtonClick();
    // Called on the main thread once every close has stopped the port.
    std::function<void()> onClosed;
    void BaudSelectionBoxChange();
    void PortSelectionBoxChange() {}  // the choice counts at the next Open Port
    void OKBtnClick();

private:
    void setPortControls(bool enable);

    MainControls& ui_;
    AppState& state_;
    TPortSelectionDialog& dialog_;
    SerialLink& link_;
};

}  // namespace qs
