// One view per control kind. Each child window mirrors its model and follows
// its changes; user events go to the model's handler callbacks and nowhere
// else.
//
//   ControlView  the properties every control has: enabled, visible, font,
//                hint (a tooltip only while showHint()), bounds (design
//                pixels scaled to the window's dpi), cursor, focus and
//                repaint requests. Every child carries its model's name in
//                the window property "QuillstarName" (a global atom), so
//                that a program that drives the window can find it.
//   ButtonView   BUTTON; a click calls onClick; a font colour other than
//                the system's button text is drawn by the view
//   LabelView    STATIC sized to its caption at least, in its font colour,
//                on its own colour or the window's; a click calls onClick,
//                a double click calls onClick once and onDblClick once
//   EditView     EDIT; typed characters go through onKeyPress first, the
//                new text goes to Edit::setText, which fires onChange; Up
//                and Down go to onUpDown where it is set
//   ShapeView    a filled circle in the model's colour, black outline
//   BevelView    a lowered line at the right or bottom edge, or a frame;
//                clicks go through it
#pragma once

#include <string>

#include "win32/core.h"

namespace qs::win32 {

class Container;

class ControlView {
public:
    ControlView(Control& model, Container& parent, HWND hwnd);
    virtual ~ControlView() = default;
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;

    // The view of a child window, or nullptr.
    static ControlView* of(HWND hwnd);
    // Makes a child window of `parent` for a view, hidden and unplaced until bound.
    static HWND makeChild(Container& parent, const wchar_t* className, DWORD style, DWORD exStyle = 0);

    HWND hwnd() const { return hwnd_; }
    Control& model() const { return model_; }

    // Shows every property, then follows the model's changes.
    void bind();
    void follow(Property p);

    // What the child tells its parent: a WM_COMMAND notification code, a
    // WM_NOTIFY, the colours to draw with (nullptr: the window's).
    virtual void command(WORD) {}
    virtual bool notify(const NMHDR&, LRESULT&) { return false; }
    virtual HBRUSH colours(HDC) { return nullptr; }

protected:
    // The properties a kind shows in its own way; called for each property
    // at binding and for every change, after the common handling.
    virtual void followKind(Property) {}
    // The child's messages, before its own window procedure.
    virtual LRESULT message(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT original(UINT msg, WPARAM wp, LPARAM lp);
    // Where the child goes, in the window's pixels.
    virtual RECT placement() const;
    RECT scaledBounds() const;
    HFONT font() const;
    void setText(const std::string& text);
    bool binding() const { return binding_; }
    Container& parent_;

private:
    static LRESULT CALLBACK subclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self);
    void followHint();
    Control& model_;
    HWND hwnd_;
    bool hintShown_ = false;
    bool binding_ = false;  // bind() is showing the first state
};

class ButtonView : public ControlView {
public:
    ButtonView(Button& model, Container& parent);
    void command(WORD code) override;
    bool notify(const NMHDR& header, LRESULT& result) override;

protected:
    void followKind(Property p) override;
};

class LabelView : public ControlView {
public:
    LabelView(Label& model, Container& parent);
    void command(WORD code) override;
    HBRUSH colours(HDC dc) override;

protected:
    void followKind(Property p) override;
    RECT placement() const override;
};

class EditView : public ControlView {
public:
    EditView(Edit& model, Container& parent);
    void command(WORD code) override;
    HBRUSH colours(HDC dc) override;

protected:
    void followKind(Property p) override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    Edit& edit_;
    bool settingText_ = false;
};

// Shapes and bevels: windows of a class of their own that the view paints.
class PaintedView : public ControlView {
public:
    PaintedView(Control& model, Container& parent);

protected:
    void followKind(Property p) override;
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;
    virtual void paint(HDC dc, const RECT& r) = 0;
};

class ShapeView : public PaintedView {
public:
    ShapeView(Shape& model, Container& parent) : PaintedView(model, parent) {}

protected:
    void paint(HDC dc, const RECT& r) override;
};

class BevelView : public PaintedView {
public:
    BevelView(Bevel& model, Container& parent);

protected:
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) override;
    void paint(HDC dc, const RECT& r) override;

private:
    Bevel& bevel_;
};

}  // namespace qs::win32
