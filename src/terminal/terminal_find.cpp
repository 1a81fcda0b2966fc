/*
 * Finds the text of FindEdit in the terminal's text, in either direction with wrap-around, and
 * selects the hit in Memo1. search() derives the starting offset from lastMatch_, lets findInText
 * look from there and stores the result for the next step. A miss or closing the find controls
 * clears lastMatch_, so the following search starts afresh.
 */
#include "terminal/terminal_find.h"

#include <algorithm>

namespace qs {
namespace {

constexpr char kEnter = '\r';
constexpr char kEscape = 0x1B;
constexpr const char* kAnyCaseCaption = "Any case";
constexpr const char* kMatchCaseCaption = "Match case";

// Folds ASCII letters only; other bytes, such as those of accented letters, must match exactly.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::size_t> findInText(std::string_view text, std::string_view needle, std::size_t from, bool forward,
                                      bool matchCase) {
    // The size test also keeps the unsigned subtraction for lastStart from wrapping.
    if (needle.empty() || needle.size() > text.size()) return std::nullopt;
    auto same = [matchCase](char a, char b) { return matchCase ? a == b : folded(a) == folded(b); };
    const std::size_t lastStart = text.size() - needle.size();
    auto at = [&](auto first, auto last) -> std::optional<std::size_t> {
        const auto hit = std::search(first, last, needle.begin(), needle.end(), same);
        if (hit == last) return std::nullopt;
        return static_cast<std::size_t>(hit - text.begin());
    };
    auto lastIn = [&](std::size_t end) -> std::optional<std::size_t> {
        const auto last = text.begin() + static_cast<std::ptrdiff_t>(end);
        const auto hit = std::find_end(text.begin(), last, needle.begin(), needle.end(), same);
        if (hit == last) return std::nullopt;
        return static_cast<std::size_t>(hit - text.begin());
    };
    if (forward) {
        // An offset past lastStart, as after a match at the very end or when the text has shrunk,
        // goes straight to the search from the top. That second pass covers the whole text, so a
        // sole match is found again.
        if (from <= lastStart)
            if (auto hit = at(text.begin() + static_cast<std::ptrdiff_t>(from), text.end())) return hit;
        return at(text.begin(), text.end());
    }
    // A match may start at `from` but not after it, hence the needle's length on top. For "abc" in
    // "abcabc", from = 2 searches the first 5 characters and finds 0; from = 6 is capped to 3 and
    // finds 3.
    if (auto hit = lastIn(std::min(from, lastStart) + needle.size())) return hit;
    return lastIn(text.size());
}

TerminalFind::TerminalFind(MainControls& ui, Shell& shell) : ui_(ui), shell_(shell) {
    ui_.FindCaseButton.setCaption(kAnyCaseCaption);
}

void TerminalFind::setShown(bool on) {
    for (Control* c : std::initializer_list<Control*>{&ui_.FindEdit, &ui_.FindNextButton, &ui_.FindPreviousButton,
                                                      &ui_.FindCaseButton, &ui_.FindCloseButton})
        c->setVisible(on);
    if (onRowsChanged) onRowsChanged();
}

void TerminalFind::Find1Click() {
    if (!shown()) setShown(true);
    ui_.FindEdit.setFocus();
}

void TerminalFind::FindCloseButtonClick() {
    setShown(false);
    lastMatch_.reset();
    if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
}

void TerminalFind::FindCaseButtonClick() {
    matchCase_ = !matchCase_;
    ui_.FindCaseButton.setCaption(matchCase_ ? kMatchCaseCaption : kAnyCaseCaption);
}

void TerminalFind::FindEditKeyPress(char& key) {
    if (key == kEnter) {
        key = 0;
        search(true);
    } else if (key == kEscape) {
        key = 0;
        FindCloseButtonClick();
    }
}

void TerminalFind::search(bool forward) {
    const std::string& text = ui_.Memo1.text();
    const std::string& needle = ui_.FindEdit.text();
    // Next goes on after the last match, Previous before it; the first
    // search starts at the top (Next) or the end (Previous).
    std::size_t from = forward ? 0 : text.size();
    // One character's step, not the needle's length, lets overlapping matches be found: "aa" in
    // "aaa" gives 0, then 1. Previous from a match at 0 goes on from the end, as 0 - 1 would wrap.
    if (lastMatch_) from = forward ? *lastMatch_ + 1 : (*lastMatch_ == 0 ? text.size() : *lastMatch_ - 1);
    const auto hit = findInText(text, needle, from, forward, matchCase_);
    lastMatch_ = hit;
    if (!hit) {
        ui_.FindEdit.setColour(kNotFound);
        shell_.beep();
        return;
    }
    ui_.FindEdit.setColour(Colour::buttonFace());
    ui_.Memo1.select(*hit, needle.size());
}

}  // namespace qs
