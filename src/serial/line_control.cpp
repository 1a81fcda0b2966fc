/*
 * Turns clicks in the line control row and the reset wiring dialog into calls on the serial link,
 * and paints the row from the results. New options go through apply(), which stores them and
 * passes the wiring to the link and the pauses to the loader entry, so that all three agree. A
 * click recolours the RTS bubbles only when the link reports success, while the lamps show
 * whatever showModemLines() is handed. rtsSaid_ and breakSaid_ hold back repeated messages until
 * portOpened() clears them.
 */
#include "serial/line_control.h"

#include "protocol/loader_entry.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"

namespace qs {
namespace {

constexpr char kNoRts[] = "The port has no RTS line.";
constexpr char kNoBreak[] = "The port cannot send a break.";
constexpr int kBubbleWidth = 17, kBubbleHeight = 12, kGap = 4, kLabelWidth = 47, kBreakWidth = 60;
constexpr int kLampLabelWidth = 26;

const Colour kLampOn = colours::lime;
const Colour kLampMissing = colours::grey;

}  // namespace

LineControl::LineControl(MainControls& ui, Terminal& terminal, SerialLink& serial, LoaderEntry& entry)
    : ui_(ui), terminal_(terminal), serial_(serial), entry_(entry) {
    // This already asks the link whether a port is open, so the link has to be usable before this
    // object is built.
    showModemLines(std::nullopt);
}

void LineControl::apply(const LineOptions& options) {
    options_ = options;
    serial_.setResetWiring(options.wiring);
    entry_.setPauses(options.wiring.pulse, options.wiring.loaderWait);
}

void LineControl::Linecontrol1Click() {
    // The check mark is the row's only record of being shown. It has to flip first, because
    // shown() reads it for every control below, and onRowsChanged comes last so that the new
    // layout sees the new state.
    ui_.Linecontrol1.setChecked(!ui_.Linecontrol1.checked());
    for (Control* c : std::initializer_list<Control*>{&ui_.SETRTSBubble, &ui_.CLRRTSBubble, &ui_.Label_RTSSET,
                                                      &ui_.Label_RTSCLR, &ui_.BreakButton})
        c->setVisible(shown());
    for (Shape* lamp : ui_.modemLamps()) lamp->setVisible(shown());
    for (Label* label : ui_.modemLabels()) label->setVisible(shown());
    if (onRowsChanged) onRowsChanged();
}

void LineControl::layOut(int left, int top, int width, int height) {
    // Centres the bubbles on the row: with a height of 25 they start (25 - 12) / 2 = 6 pixels
    // below its top.
    const int bubbleTop = top + (height - kBubbleHeight) / 2;
    int x = left;
    for (auto [bubble, label] :
         {std::pair{&ui_.SETRTSBubble, &ui_.Label_RTSSET}, std::pair{&ui_.CLRRTSBubble, &ui_.Label_RTSCLR}}) {
        bubble->setBounds({x, bubbleTop, kBubbleWidth, kBubbleHeight});
        label->setBounds({x + kBubbleWidth, bubbleTop, kLabelWidth, kBubbleHeight + 1});
        // Each pair takes 17 + 47 + 4 = 68 pixels, so after two pairs the Break button starts at
        // left + 136.
        x += kBubbleWidth + kLabelWidth + kGap;
    }
    ui_.BreakButton.setBounds({x, top, kBreakWidth, height});
    // The lamps from the right, in the order the lines are named.
    x = left + width;
    auto lamps = ui_.modemLamps();
    auto labels = ui_.modemLabels();
    // The index is unsigned, so it is tested before it is lowered and the loop ends after 0. Each
    // step takes 26 + 17 + 4 = 47 pixels: the last label starts 26 pixels from the right edge and
    // its lamp 43, the next label 73.
    for (std::size_t i = lamps.size(); i-- > 0;) {
        x -= kLampLabelWidth;
        labels[i]->setBounds({x, bubbleTop, kLampLabelWidth, kBubbleHeight + 1});
        x -= kBubbleWidth;
        lamps[i]->setBounds({x, bubbleTop, kBubbleWidth, kBubbleHeight});
        x -= kGap;
    }
}

// `said` is the caller's own flag, so a missing RTS and a missing break are each reported once.
// The result stays false on later failures, though nothing more is printed.
bool LineControl::reached(bool ok, bool& said, const char* missing) {
    if (ok) return true;
    if (!said) terminal_.AddTerminalLine(missing);
    said = true;
    return false;
}

void LineControl::Label_RTSSETClick() {
    if (reached(serial_.SetRtsLine(true), rtsSaid_, kNoRts)) showRts(true);
}

void LineControl::Label_RTSCLRClick() {
    if (reached(serial_.SetRtsLine(false), rtsSaid_, kNoRts)) showRts(false);
}

void LineControl::BreakButtonClick() { reached(serial_.SendBreak(options_.breakLength), breakSaid_, kNoBreak); }

// An empty optional equals neither true nor false, so nullopt clears both sides. Testing `set` by
// itself would instead ask whether it holds a value, and a held false would count as set.
void LineControl::showRts(std::optional<bool> set) {
    // Without a port neither level is lit, as the DTR bubbles are.
    ui_.SETRTSBubble.setColour(set == true ? colours::red : Colour::buttonFace());
    ui_.CLRRTSBubble.setColour(set == false ? colours::red : Colour::buttonFace());
    ui_.Label_RTSSET.setFontBold(set == true);
    ui_.Label_RTSCLR.setFontBold(set == false);
}

void LineControl::portOpened() {
    rtsSaid_ = breakSaid_ = false;
    // Every system raises RTS as it opens a port.
    showRts(true);
}

void LineControl::showModemLines(const std::optional<ModemLines>& lines) {
    // An open device without input lines also gives nothing here, and its RTS level must stay lit;
    // only a closed port clears it.
    if (!lines && !serial_.portOpen()) showRts(std::nullopt);
    // The order has to match modemLamps(), which is indexed in step with it below and may hold at
    // most these four. Testing `lines` first keeps an empty optional from being read.
    const bool levels[] = {lines && lines->cts, lines && lines->dsr, lines && lines->dcd, lines && lines->ri};
    auto lamps = ui_.modemLamps();
    for (std::size_t i = 0; i < lamps.size(); ++i)
        lamps[i]->setColour(!lines ? kLampMissing : levels[i] ? kLampOn : Colour::buttonFace());
}

void LineControl::Resetwiring1Click() {
    // Every field is filled again from options_, so edits left behind by Cancel are gone the next
    // time the dialog opens.
    const ResetWiring& w = options_.wiring;
    dialog.LineBox.setItemIndex(static_cast<int>(w.lines));
    dialog.PolarityBox.setItemIndex(w.inverted ? 1 : 0);
    dialog.PulseEdit.setText(std::to_string(w.pulse.count()));
    dialog.WaitEdit.setText(std::to_string(w.loaderWait.count()));
    dialog.BreakEdit.setText(std::to_string(options_.breakLength.count()));
    dialog.form.show();
}

void LineControl::ResetWiringOKClick() {
    const auto pulse = millisecondsIn(dialog.PulseEdit.text(), ResetWiring::kLongestPause);
    const auto wait = millisecondsIn(dialog.WaitEdit.text(), ResetWiring::kLongestPause);
    const auto breakLength = millisecondsIn(dialog.BreakEdit.text(), LineOptions::kLongestBreak);
    // All three fields are read before anything changes, so one bad value leaves the options in
    // force and the dialog open with the text as typed.
    if (!pulse || !wait || !breakLength) {
        terminal_.AddTerminalLine("Reset wiring: the pulse and the wait take 1 to " +
                                  std::to_string(ResetWiring::kLongestPause.count()) + " ms, the break 1 to " +
                                  std::to_string(LineOptions::kLongestBreak.count()) + " ms.");
        return;
    }
    LineOptions chosen = options_;
    // The row number is the enumerator's value, so LineBox has to list its rows in the order of
    // ResetLines. No selection (-1) becomes 0, the first row.
    chosen.wiring.lines = static_cast<ResetLines>(std::max(dialog.LineBox.itemIndex(), 0));
    chosen.wiring.inverted = dialog.PolarityBox.itemIndex() == 1;
    chosen.wiring.pulse = *pulse;
    chosen.wiring.loaderWait = *wait;
    chosen.breakLength = *breakLength;
    dialog.form.hide();
    apply(chosen);
    // Called here and not in apply(), so options applied from elsewhere are not reported back as a
    // change by the operator.
    if (onOptionsChanged) onOptionsChanged(options_);
}

}  // namespace qs
