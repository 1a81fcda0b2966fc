/*
 * Implements the control models: setters store a value and then tell the observers which property
 * changed. Most property setters return early when the value is unchanged, so a view that writes
 * back what it was just told causes no further round. Memo works differently: it changes its text
 * first and then reports an edit that describes the change, so a view can repeat it on its own
 * copy.
 */
#include "platform/controls.h"

#include <algorithm>

namespace qs {

// An observer may add others (a view made when its control is first
// shown): they hear the changes after this one.
void Control::notify(Property p) {
    // The count is taken once, so observers added during the loop are not called for this change.
    // Indexing is deliberate, since adding to a deque invalidates iterators but not references to
    // its elements.
    for (std::size_t i = 0, n = observers_.size(); i < n; ++i) observers_[i](p);
}

void Control::setCaption(const std::string& text) {
    if (caption_ == text) return;
    caption_ = text;
    notify(Property::Caption);
}

void Control::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    notify(Property::Enabled);
}

void Control::setVisible(bool on) {
    if (visible_ == on) return;
    visible_ = on;
    notify(Property::Visible);
}

void Control::setFont(const Font& font) {
    if (font_ == font) return;
    font_ = font;
    notify(Property::Font);
}

void Control::setFontColour(Colour colour) {
    // Changes a copy and goes through setFont, so the comparison and the notification stay in one
    // place.
    Font f = font_;
    f.colour = colour;
    setFont(f);
}

void Control::setFontBold(bool bold) {
    Font f = font_;
    f.bold = bold;
    setFont(f);
}

void Control::setHint(const std::string& hint) {
    if (hint_ == hint) return;
    hint_ = hint;
    notify(Property::Hint);
}

void Control::setShowHint(bool on) {
    if (showHint_ == on) return;
    showHint_ = on;
    notify(Property::Hint);
}

void Control::setBounds(const Bounds& b) {
    if (bounds_ == b) return;
    bounds_ = b;
    notify(Property::Bounds);
}

void Control::setTop(int top) {
    Bounds b = bounds_;
    b.top = top;
    setBounds(b);
}

void Control::setWidth(int width) {
    Bounds b = bounds_;
    b.width = width;
    setBounds(b);
}

void Control::setHeight(int height) {
    Bounds b = bounds_;
    b.height = height;
    setBounds(b);
}

void Control::setColour(Colour c) {
    if (colour_ == c) return;
    colour_ = c;
    notify(Property::Colour);
}

void Control::setCursor(Cursor c) {
    if (cursor_ == c) return;
    cursor_ = c;
    notify(Property::Cursor);
}

void Edit::setText(const std::string& text) {
    // Tested here as well because setCaption does not say whether it changed anything, and
    // onChange must fire only on a change. Observers hear of the new text before onChange runs.
    if (text == caption()) return;
    setCaption(text);
    if (onChange) onChange();
}

void ComboBox::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    // The old position means nothing in the new list, so the selection is dropped; only Items is
    // notified.
    itemIndex_ = -1;
    notify(Property::Items);
}

void ComboBox::addItem(const std::string& item) {
    items_.push_back(item);
    notify(Property::Items);
}

void ComboBox::deleteItem(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    items_.erase(items_.begin() + index);
    // Keeps the same entry selected: with index 3 selected, deleting 1 moves the selection to 2,
    // while deleting 3 leaves none.
    if (itemIndex_ == index) itemIndex_ = -1;
    else if (itemIndex_ > index) --itemIndex_;
    notify(Property::Items);
}

void ComboBox::setItemIndex(int index) {
    // Notifies even when the index stays the same, unlike the property setters above.
    if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
    itemIndex_ = index;
    notify(Property::Selection);
}

std::string ComboBox::selectedText() const {
    return itemIndex_ >= 0 ? items_[static_cast<std::size_t>(itemIndex_)] : std::string();
}

void MenuItem::setChecked(bool on) {
    if (checked_ == on) return;
    checked_ = on;
    notify(Property::Checked);
}

std::size_t Memo::lastLineStart() const {
    auto pos = text_.rfind("\r\n");
    return pos == std::string::npos ? 0 : pos + 2;
}

std::size_t Memo::lastLinesStart(std::size_t lines) const {
    std::size_t start = lastLineStart();
    // For "a\r\nb\r\nc" and two lines, start goes from 6 to 3, the position of "b". A start of 2
    // means the text opens with CR LF, so the line before is empty and begins at 0; the test for 3
    // also keeps start - 3 from wrapping.
    for (std::size_t i = 1; i < lines && start > 0; ++i) {
        // text_[start - 2] is the CR of the pair that ends the line before.
        const auto pair = start >= 3 ? text_.rfind("\r\n", start - 3) : std::string::npos;
        start = pair == std::string::npos ? 0 : pair + 2;
    }
    return start;
}

void Memo::report(const Edit& e) {
    for (auto& o : editObservers_) o(e);
}

void Memo::append(std::string_view s) {
    if (s.empty()) return;
    text_.append(s);
    report({Edit::Kind::Append, std::string(s)});
}

void Memo::replaceLastLine(std::string_view s) {
    // Cuts just after the last CR LF, so the line break before the replaced line survives.
    text_.resize(lastLineStart());
    text_.append(s);
    report({Edit::Kind::ReplaceLastLine, std::string(s)});
}

void Memo::replaceLastLines(std::size_t lines, std::string_view s) {
    // Zero is treated as one, and the reported count is this adjusted value.
    lines = std::max<std::size_t>(lines, 1);
    text_.resize(lastLinesStart(lines));
    text_.append(s);
    report({Edit::Kind::ReplaceLastLines, std::string(s), lines});
}

void Memo::cutFront(std::size_t n) {
    // Limited first, so the edit reports the number of characters really removed.
    n = std::min(n, text_.size());
    text_.erase(0, n);
    report({Edit::Kind::CutFront, {}, n});
}

void Memo::clear() {
    text_.clear();
    report({Edit::Kind::Clear, {}});
}

void Memo::caretToEnd() { report({Edit::Kind::CaretToEnd, {}}); }

void Memo::select(std::size_t start, std::size_t length) { report({Edit::Kind::Select, {}, length, start}); }

void Form::show() {
    // Counted before notifying, so an observer already sees 1 at the first showing.
    ++showCount_;
    if (visible()) {
        notify(Property::Visible);  // already shown: bring it to the front
        return;
    }
    setVisible(true);
}

}  // namespace qs
