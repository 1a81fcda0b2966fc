// The send line (Options, "Send line"): a row below the terminal with the
// mode list (text with no line ending, CR, LF or CR LF; hex), the field and
// Send. Enter in the field is Send; Up and Down walk the history of sent
// lines. The bytes go out through PacedSending, so as one block like typed
// text when no pacing is set, paced otherwise. A hex line that does not
// parse is reported in a warning box and stays in the field; a sent line
// goes into the history and leaves the field empty. Main thread only.
#pragma once

#include <functional>

#include "platform/shell.h"
#include "terminal/send_history.h"
#include "terminal/send_line_bytes.h"
#include "window/main_controls.h"

namespace qs {

class PacedSending;

class SendLine {
public:
    static constexpr SendLineMode kStartMode = SendLineMode::TextCr;

    SendLine(MainControls& ui, Shell& shell, PacedSending& sending);

    // Called when the row is shown or hidden, so that the rows are laid out.
    std::function<void()> onRowsChanged;

    // Flips the check mark of Sendline1 and shows or hides the row; shown,
    // the field takes the focus.
    void Sendline1Click();
    void SendLineButtonClick();
    void SendLineEditKeyPress(char& key);
    void SendLineEditUpDown(int step);

    bool shown() const { return ui_.SendLineEdit.visible(); }
    SendLineMode mode() const;
    const SendHistory& history() const { return history_; }

private:
    MainControls& ui_;
    Shell& shell_;
    PacedSending& sending_;
    SendHistory history_;
};

}  // namespace qs
