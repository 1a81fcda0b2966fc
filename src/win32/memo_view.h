// The terminal: a read-only multi-line EDIT that follows the Memo's text.
//
// Coalesced edits: the Memo's edits (append, replace the last line or
// lines, cut front, clear, caret to end) are noted, not applied one by one;
// the control catches up with the text at most every kRepaintInterval (at
// once when an edit comes after a quiet interval, else on a timer), in one
// change of its tail, one cut of its front and one scroll. A fast line (a
// dump at full speed) then costs a few control changes and repaints per
// interval however many chunks came, and what is shown is never older than
// one interval. Every change of an EDIT lays out its whole text again
// (under Wine some 20 ms for a full terminal), so the interval grows to
// twice the time the last catch-up took: text that comes faster than the
// control can follow leaves the window two thirds of its time for the
// operator. Reading the control's text (WM_GETTEXT) and a selection
// (Find) bring it up to date first.
//
// What the single-byte text looks like (shownText): a CR LF pair ends a
// line; Tab is a Tab; every other control code, a lone CR or LF among them,
// shows as the letter of its caret notation (0x01 as A for ^A, CR as M, LF
// as J, ESC as [, DEL as ?); bytes 0xA0-0xFF are Latin-1; bytes 0x80-0x9F,
// control codes in Latin-1, show as U+FFFD. Every byte is one character of
// the control, a CR LF pair two, so positions in the core's text are
// positions in the control.
//
// The view stays where the operator scrolled it; only the core's
// caretToEnd (auto-scroll) and select (find) move it.
//
// Typing: the text belongs to the core. Every character typed (Tab, Enter
// and Ctrl+letter included) goes to Memo::onKeyPress as one byte and is
// never inserted; keys that type nothing move the caret as usual.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "win32/control_views.h"

namespace qs::win32 {

std::wstring shownText(std::string_view text);

class MemoView : public ControlView {
public:
    static constexpr std::chrono::milliseconds kRepaintInterval{20};

    MemoView(Memo& model, Container& parent);
    HBRUSH colours(HDC dc) override;
    // Brings the control up to the Memo's text now.
    void catchUp();

protected:
    void followKind(Property p) override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void note(const Memo::Edit& edit);
    void replace(std::size_t from, std::size_t to, const std::wstring& text);
    void cutFront(std::size_t count);
    void followTail();
    Memo& memo_;
    std::string shown_;  // the Memo's text as the control shows it
    bool behind_ = false;
    std::size_t cut_ = 0;  // characters cut from the front since the last catch-up
    bool cleared_ = false;
    bool caretToEnd_ = false;
    bool timerSet_ = false;
    bool catchingUp_ = false;
    std::chrono::steady_clock::time_point lastCatchUp_{};
    std::chrono::steady_clock::duration lastCatchUpTook_{};
};

}  // namespace qs::win32
