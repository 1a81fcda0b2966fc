// What a serial terminal's users ask for of the modem lines besides DTR,
// and the wiring of the chip's reset: the line control row (RTS SET and RTS
// CLR as the DTR bubbles are, Break, and lamps for CTS, DSR, DCD and RI,
// live while the port is open), Options "Send break", and Options "Reset
// wiring...", whose choice LOADER, RELOAD, Run, CANCEL and the DTR labels
// follow and which the settings file keeps. Main thread only.
//
// A line the device lacks (a pseudo-terminal has none) is said once, in one
// terminal line, at the first command that needs it after the port opened;
// its lamps are grey.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "platform/serial_device.h"
#include "protocol/reset_wiring.h"
#include "serial/reset_wiring_dialog.h"
#include "window/main_controls.h"

namespace qs {

class LoaderEntry;
class SerialLink;
class Terminal;

// What Options, Reset wiring sets, as the settings file keeps it.
struct LineOptions {
    static constexpr std::chrono::milliseconds kLongestBreak{2000};
    ResetWiring wiring;
    std::chrono::milliseconds breakLength{250};
    bool operator==(const LineOptions&) const = default;
};

class LineControl {
public:
    LineControl(MainControls& ui, Terminal& terminal, SerialLink& serial, LoaderEntry& entry);
    LineControl(const LineControl&) = delete;
    LineControl& operator=(const LineControl&) = delete;

    const LineOptions& options() const { return options_; }
    // The options take effect at once (the lines and the loader entry's
    // pauses follow them); onOptionsChanged is told after a change made in
    // the dialog.
    void apply(const LineOptions& options);
    std::function<void(const LineOptions&)> onOptionsChanged;

    // Options, Line control: shows or hides the row; onRowsChanged lays the
    // window out again.
    void Linecontrol1Click();
    bool shown() const { return ui_.Linecontrol1.checked(); }
    std::function<void()> onRowsChanged;
    // Places the row's controls in one row of `height` at `left`, `top`,
    // `width`.
    void layOut(int left, int top, int width, int height);

    void Label_RTSSETClick();
    void Label_RTSCLRClick();
    // The Break button and Options, Send break: the line held in the break
    // state for the break length (the window waits meanwhile).
    void BreakButtonClick();
    void Sendbreak1Click() { BreakButtonClick(); }

    // Options, Reset wiring...: the dialog with the options as they are; OK
    // takes it when every field holds a number of milliseconds in range
    // (else a terminal line says which and the dialog stays).
    void Resetwiring1Click();
    void ResetWiringOKClick();
    void ResetWiringCancelClick() { dialog.form.hide(); }

    // A port is being opened: RTS starts raised, and a missing line is said
    // again at its next use.
    void portOpened();
    // The input lines as the receive thread last saw them; nothing: the
    // device has none.
    void showModemLines(const std::optional<ModemLines>& lines);

    TResetWiringDialog dialog;

private:
    void showRts(std::optional<bool> set);
    // True when the command reached a line; else, once per open, `missing`
    // in the terminal.
    bool reached(bool ok, bool& said, const char* missing);

    MainControls& ui_;
    Terminal& terminal_;
    SerialLink& serial_;
    LoaderEntry& entry_;
    LineOptions options_;
    bool rtsSaid_ = false;
    bool breakSaid_ = false;
};

}  // namespace qs
