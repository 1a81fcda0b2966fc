// The terminal: a read-only multi-line EDIT that applies the Memo's edits
// one by one (append, replace the last line or lines, cut front, clear,
// caret to end, select), so that a received chunk costs one small change of
// the control's text however long the text is.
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

#include <string>
#include <string_view>

#include "win32/control_views.h"

namespace qs::win32 {

std::wstring shownText(std::string_view text);

class MemoView : public ControlView {
public:
    MemoView(Memo& model, Container& parent);
    HBRUSH colours(HDC dc) override;

protected:
    void followKind(Property p) override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void applyEdit(const Memo::Edit& edit);
    void replace(std::size_t from, std::size_t to, const std::wstring& text);
    std::size_t length() const;
    Memo& memo_;
};

}  // namespace qs::win32
