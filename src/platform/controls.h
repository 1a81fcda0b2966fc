// Control models: plain objects that hold what a user can see of one control
// and tell observers when it changes. The core decides every property; a view
// only mirrors them and forwards user events to the handler callbacks.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

// A colour is either an RGB value or one of the system colours, which a view
// maps to its palette.
struct Colour {
    enum class System : std::uint8_t { None, ButtonFace, WindowText };
    std::uint8_t r = 0, g = 0, b = 0;
    System system = System::None;

    friend bool operator==(const Colour&, const Colour&) = default;
    static constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, System::None}; }
    static constexpr Colour buttonFace() { return {0, 0, 0, System::ButtonFace}; }
    static constexpr Colour windowText() { return {0, 0, 0, System::WindowText}; }
};

namespace colours {
inline constexpr Colour black = Colour::rgb(0, 0, 0);
inline constexpr Colour red = Colour::rgb(255, 0, 0);
inline constexpr Colour green = Colour::rgb(0, 128, 0);
inline constexpr Colour lime = Colour::rgb(0, 255, 0);
inline constexpr Colour grey = Colour::rgb(160, 160, 160);
}  // namespace colours

struct Font {
    std::string name = "MS Sans Serif";
    int pixelHeight = 11;
    bool bold = false;
    Colour colour = Colour::windowText();
    friend bool operator==(const Font&, const Font&) = default;
};

struct Bounds {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

enum class Cursor { Default, Hourglass };

// What changed, so that a view can update only that.
enum class Property { Caption, Enabled, Visible, Font, Hint, Bounds, Colour, Cursor, Checked, Items, Selection, Focus, Repaint };

class Control {
public:
    using Observer = std::function<void(Property)>;

    explicit Control(std::string name) : name_(std::move(name)) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& name() const { return name_; }

    // Caption of buttons, labels, menu items and forms; the text of edits.
    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& text);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool visible() const { return visible_; }
    void setVisible(bool on);

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    void setFontColour(Colour colour);
    void setFontBold(bool bold);

    const std::string& hint() const { return hint_; }
    void setHint(const std::string& hint);
    bool showHint() const { return showHint_; }
    void setShowHint(bool on);

    const Bounds& bounds() const { return bounds_; }
    void setBounds(const Bounds& b);
    void setTop(int top);
    void setWidth(int width);
    void setHeight(int height);

    Colour colour() const { return colour_; }
    void setColour(Colour c);

    Cursor cursor() const { return cursor_; }
    void setCursor(Cursor c);

    // Asks the view to move the keyboard focus here. Only controls that can
    // take it (enabled and visible) should be asked; canFocus() tells.
    bool canFocus() const { return enabled_ && visible_; }
    void setFocus() { notify(Property::Focus); }
    // Asks the view to redraw now rather than at its next idle moment.
    void repaint() { notify(Property::Repaint); }

    // Observers are called on the main thread, after the change.
    void observe(Observer o) { observers_.push_back(std::move(o)); }

    // Handler callbacks; the view calls them for user events.
    std::function<void()> onClick;
    std::function<void()> onDblClick;

protected:
    void notify(Property p);

private:
    std::string name_;
    std::string caption_;
    bool enabled_ = true;
    bool visible_ = true;
    Font font_;
    std::string hint_;
    bool showHint_ = false;
    Bounds bounds_;
    Colour colour_ = Colour::buttonFace();
    Cursor cursor_ = Cursor::Default;
    std::deque<Observer> observers_;  // stays in place while one of them adds another
};

class Button : public Control { using Control::Control; };
class Label : public Control {
public:
    using Control::Control;
    bool centred = false;  // caption centred in its bounds
};
// A bevel is drawn as a frame or as one line along an edge.
class Bevel : public Control {
public:
    enum class Shape { Frame, RightLine, BottomLine };
    using Control::Control;
    Shape shape = Shape::Frame;
};

// A filled circle.
class Shape : public Control { using Control::Control; };

// Single-line edit: caption() is its text. onChange fires after every change
// of the text, typed or set by code.
class Edit : public Control {
public:
    using Control::Control;
    const std::string& text() const { return caption(); }
    void setText(const std::string& text);
    std::function<void()> onChange;
    std::size_t maxLength = 0;  // characters the field takes; 0: no limit
    // Key press: the handler may set the key to 0 to swallow it.
    std::function<void(char& key)> onKeyPress;
    // Up (-1) or Down (+1) pressed in the field; when set, the keys do
    // nothing else.
    std::function<void(int step)> onUpDown;
};

// Drop-down list with a selected position or none (-1).
class ComboBox : public Control {
public:
    using Control::Control;
    const std::vector<std::string>& items() const { return items_; }
    void setItems(std::vector<std::string> items);
    void addItem(const std::string& item);
    void deleteItem(int index);
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index);  // out of range selects nothing
    std::string selectedText() const;
    std::function<void()> onChange;  // the operator chose another entry

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

// A list shown open, several rows at once; the same model as the drop-down.
class ListBox : public ComboBox {
public:
    using ComboBox::ComboBox;
};

class MenuItem : public Control {
public:
    using Control::Control;
    bool checked() const { return checked_; }
    void setChecked(bool on);
    // Radio items of one group: checking one unchecks the others.
    int radioGroup = 0;
    std::vector<MenuItem*> children;
    // Its items are made at start by the feature that owns them, not by the
    // window's design (the firmware rates of "After a load: Run at").
    bool itemsMadeLater = false;

private:
    bool checked_ = false;
};

// Multi-line terminal text. Changes are reported as edits so that a view can
// apply them incrementally; every edit is made on the main thread.
class Memo : public Control {
public:
    struct Edit {
        enum class Kind { Append, ReplaceLastLine, CutFront, Clear, CaretToEnd, Select, ReplaceLastLines };
        Kind kind;
        std::string text;          // Append, ReplaceLastLine, ReplaceLastLines
        std::size_t count = 0;     // CutFront; Select: characters selected; ReplaceLastLines: lines (1 or more)
        std::size_t position = 0;  // Select: first character, as in text()
    };
    using EditObserver = std::function<void(const Edit&)>;

    using Control::Control;
    const std::string& text() const { return text_; }
    // Start of the last line: just after the last CR LF, or 0.
    std::size_t lastLineStart() const;
    std::string_view lastLine() const { return std::string_view(text_).substr(lastLineStart()); }
    // Start of the last `lines` lines (1 or more): just after the CR LF that
    // ends the line before them, or 0 when the text has no more lines.
    std::size_t lastLinesStart(std::size_t lines) const;

    void append(std::string_view s);
    void replaceLastLine(std::string_view s);
    // Replaces the last `lines` lines (1 or more; as many as there are when
    // fewer) by `s`: replaceLastLine when `lines` is 1.
    void replaceLastLines(std::size_t lines, std::string_view s);
    void cutFront(std::size_t n);
    void clear();
    void caretToEnd();
    // Selects `length` characters from `start` (positions in text(), a CR LF
    // counting two) and brings them into view.
    void select(std::size_t start, std::size_t length);

    void observeEdits(EditObserver o) { editObservers_.push_back(std::move(o)); }
    std::function<void(char& key)> onKeyPress;

private:
    void report(const Edit& e);
    std::string text_;
    std::vector<EditObserver> editObservers_;
};

// A window or dialog: caption is its title; bounds are its outer frame on the
// screen; clientWidth/Height the area inside frame, title and menu bars.
class Form : public Control {
public:
    using Control::Control;
    int clientWidth = 0;
    int clientHeight = 0;
    bool stayOnTop = false;
    // Dialogs start hidden and centre themselves at their first showing:
    // a view centres the form when showCount() is 1.
    int showCount() const { return showCount_; }
    // Enter clicks the default button, Esc the cancel button (none: nothing).
    Control* defaultButton = nullptr;
    Control* cancelButton = nullptr;
    void show();
    void hide() { setVisible(false); }

private:
    int showCount_ = 0;
};

}  // namespace qs
