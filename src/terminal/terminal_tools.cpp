/*
 * Builds the paced sender, the send line and the find bar, connects their controls' events to them
 * and places the rows they show. A row that opens or closes calls back into layOut, which works
 * from the remembered height without rows, so the terminal and the rows are placed again from one
 * number.
 */
#include "terminal/terminal_tools.h"

#include "serial/line_control.h"
#include "terminal/operator_input.h"
#include "terminal/terminal.h"
#include "terminal/terminal_save.h"

namespace qs {
namespace {

constexpr int kGap = 4;
constexpr int kModeWidth = 95;
constexpr int kSendWidth = 60;
constexpr int kNextWidth = 50, kPreviousWidth = 60, kCaseWidth = 80, kCloseWidth = 50;

}  // namespace

// The three tools are built from the parameter, not from links_, because links_ is declared after
// them and does not exist yet. Memo1's height at this moment is taken as the height without rows,
// so a row can open before the first layOut.
TerminalTools::TerminalTools(const TerminalToolLinks& links)
    : sending(links.main, links.shell, links.terminal, links.serial, links.busy),
      sendLine(links.ui, links.shell, sending),
      find(links.ui, links.shell),
      links_(links),
      terminalHeight_(links.ui.Memo1.bounds().height) {
    links_.input.usePacing(sending);
    wireEvents();
}

// The handlers keep a pointer to this object, so it has to live as long as the controls can raise
// events.
void TerminalTools::wireEvents() {
    MainControls& ui = links_.ui;
    // terminalHeight_ is read when a row changes, not here, so a later window size counts.
    auto relayout = [this] { layOut(terminalHeight_); };
    sendLine.onRowsChanged = relayout;
    find.onRowsChanged = relayout;
    ui.Timestamps1.onClick = [this] { links_.terminal.Timestamps1Click(); };
    ui.Sendline1.onClick = [this] { sendLine.Sendline1Click(); };
    ui.SendLineButton.onClick = [this] { sendLine.SendLineButtonClick(); };
    ui.SendLineEdit.onKeyPress = [this](char& key) { sendLine.SendLineEditKeyPress(key); };
    ui.SendLineEdit.onUpDown = [this](int step) { sendLine.SendLineEditUpDown(step); };
    ui.Sendpacing1.onClick = [this] { sending.Sendpacing1Click(); };
    ui.Find1.onClick = [this] { find.Find1Click(); };
    ui.FindNextButton.onClick = [this] { find.FindNextButtonClick(); };
    ui.FindPreviousButton.onClick = [this] { find.FindPreviousButtonClick(); };
    ui.FindCaseButton.onClick = [this] { find.FindCaseButtonClick(); };
    ui.FindCloseButton.onClick = [this] { find.FindCloseButtonClick(); };
    ui.FindEdit.onKeyPress = [this](char& key) { find.FindEditKeyPress(key); };
    ui.Saveterminal1.onClick = [this] { saveTerminal(links_.ui, links_.state, links_.shell); };
}

// With a height of 300 and two rows the terminal gets 300 - 2 * 25 = 250. The first row starts 2
// below it and the second 25 further down, ending at 298.
void TerminalTools::layOut(int terminalHeight) {
    MainControls& ui = links_.ui;
    terminalHeight_ = terminalHeight;
    const int rows = (sendLine.shown() ? 1 : 0) + (find.shown() ? 1 : 0) + (links_.lines.shown() ? 1 : 0);
    // Reckoned from the full height, not from Memo1's present one, so repeated calls do not shrink
    // it further. The bounds are read afterwards, as the rows hang from the new bottom.
    ui.Memo1.setHeight(terminalHeight - rows * kRowHeight);
    const Bounds memo = ui.Memo1.bounds();
    const int left = memo.left, right = memo.left + memo.width;
    int top = memo.top + memo.height + kGap / 2;
    if (sendLine.shown()) {
        ui.SendLineModeBox.setBounds({left, top, kModeWidth, kControlHeight});
        const int editLeft = left + kModeWidth + kGap;
        const int sendLeft = right - kSendWidth;
        // The field takes what the fixed widths leave: from 0 to 400 the box ends at 95, the field
        // runs from 99 to 336 and the button starts at 340.
        ui.SendLineEdit.setBounds({editLeft, top, sendLeft - kGap - editLeft, kControlHeight});
        ui.SendLineButton.setBounds({sendLeft, top, kSendWidth, kControlHeight});
        top += kRowHeight;
    }
    if (find.shown()) {
        // x is the right edge for the next control, and the buttons are placed from the last to
        // the first. With right at 400 they start at 350, 266, 202 and 148, and the field ends at
        // 144.
        int x = right;
        auto fromRight = [&](Control& c, int width) {
            x -= width;
            c.setBounds({x, top, width, kControlHeight});
            x -= kGap;
        };
        fromRight(ui.FindCloseButton, kCloseWidth);
        fromRight(ui.FindCaseButton, kCaseWidth);
        fromRight(ui.FindPreviousButton, kPreviousWidth);
        fromRight(ui.FindNextButton, kNextWidth);
        ui.FindEdit.setBounds({left, top, x - left, kControlHeight});
        top += kRowHeight;
    }
    if (links_.lines.shown()) links_.lines.layOut(left, top, right - left, kControlHeight);
}

}  // namespace qs
