// Finding text in the terminal (Ctrl+F or Options, "Find..."): a bar below
// the terminal with the text to find, Next, Previous, the case choice (any
// case at first) and Close. A search goes on from the last match and wraps
// around the text; the match is selected in Memo1. Nothing found: a beep and
// the field turns pink until the next search finds something. Enter in the
// field is Next, Esc closes the bar. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/shell.h"
#include "window/main_controls.h"

namespace qs {

// Where `needle` occurs in `text`: forward, the first occurrence starting at
// or after `from`, else the first of all (wrap); backward, the last one
// starting at or before `from`, else the last of all. Nothing when it does
// not occur or is empty. Any case: ASCII letters match either case.
std::optional<std::size_t> findInText(std::string_view text, std::string_view needle, std::size_t from, bool forward,
                                      bool matchCase);

class TerminalFind {
public:
    static constexpr Colour kNotFound = Colour::rgb(255, 200, 200);

    TerminalFind(MainControls& ui, Shell& shell);

    // Called when the bar is shown or hidden, so that the rows are laid out.
    std::function<void()> onRowsChanged;

    void Find1Click();  // shows the bar, focus in the field
    void FindNextButtonClick() { search(true); }
    void FindPreviousButtonClick() { search(false); }
    void FindCaseButtonClick();
    void FindCloseButtonClick();
    void FindEditKeyPress(char& key);

    bool shown() const { return ui_.FindEdit.visible(); }
    bool matchCase() const { return matchCase_; }
    std::optional<std::size_t> lastMatch() const { return lastMatch_; }

private:
    void search(bool forward);
    void setShown(bool on);

    MainControls& ui_;
    Shell& shell_;
    bool matchCase_ = false;
    std::optional<std::size_t> lastMatch_;
};

}  // namespace qs
