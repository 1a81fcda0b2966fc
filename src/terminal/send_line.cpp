/*
 * Turns the send line's text into bytes by the chosen mode and passes them to PacedSending,
 * keeping sent lines for recall. Enter and the button share one path through SendLineButtonClick,
 * which changes the history and the field only after the send is accepted.
 */
#include "terminal/send_line.h"

#include "terminal/paced_sending.h"

namespace qs {
namespace {

constexpr char kEnter = '\r';

}  // namespace

SendLine::SendLine(MainControls& ui, Shell& shell, PacedSending& sending) : ui_(ui), shell_(shell), sending_(sending) {
    std::vector<std::string> names(kSendLineModeNames.begin(), kSendLineModeNames.end());
    ui_.SendLineModeBox.setItems(std::move(names));
    ui_.SendLineModeBox.setItemIndex(static_cast<int>(kStartMode));
}

SendLineMode SendLine::mode() const {
    const int index = ui_.SendLineModeBox.itemIndex();
    // An index outside the list, such as -1, falls back to kStartMode. The cast below relies on
    // the names standing in enum order.
    if (index < 0 || index >= static_cast<int>(kSendLineModeNames.size())) return kStartMode;
    return static_cast<SendLineMode>(index);
}

void SendLine::Sendline1Click() {
    const bool on = !ui_.Sendline1.checked();
    ui_.Sendline1.setChecked(on);
    for (Control* c : std::initializer_list<Control*>{&ui_.SendLineModeBox, &ui_.SendLineEdit, &ui_.SendLineButton})
        c->setVisible(on);
    if (onRowsChanged) onRowsChanged();
    if (on) ui_.SendLineEdit.setFocus();
}

void SendLine::SendLineButtonClick() {
    const std::string text = ui_.SendLineEdit.text();
    SendLineBytes line = sendLineBytes(text, mode());
    if (!line.ok) {
        shell_.messageBox(BoxKind::Warning, line.error);
        return;
    }
    if (!sending_.send(std::move(line.bytes), "Send line", false)) return;
    // Keeps the text as typed, without the line ending, so a recalled line takes the ending of the
    // mode chosen then.
    history_.add(text);
    ui_.SendLineEdit.setText("");
    if (ui_.SendLineEdit.canFocus()) ui_.SendLineEdit.setFocus();
}

void SendLine::SendLineEditKeyPress(char& key) {
    if (key != kEnter) return;
    // Cleared so that the field does not handle the Enter as well.
    key = 0;
    SendLineButtonClick();
}

void SendLine::SendLineEditUpDown(int step) {
    const auto text = step < 0 ? history_.older(ui_.SendLineEdit.text()) : history_.newer();
    if (text) ui_.SendLineEdit.setText(*text);
}

}  // namespace qs
