// One view per kind of control with a window of its own (labels, shapes
// and bevels are painted: painted_views.h). Each child window mirrors its
// model and follows its changes; user events go to the model's handler
// callbacks and nowhere else.
//
//   ControlView  the properties every control has: enabled, visible, font,
//                hint (a tooltip only while showHint()), bounds (design
//                pixels scaled to the window's dpi), cursor, focus and
//                repaint requests. Every child carries its model's name in
//                the window property "QuillstarName" (a global atom), so
//                that a program that drives the window can find it.
//   ButtonView   BUTTON; a click calls onClick; a font colour other than
//                the system's button text is drawn by the view
//   EditView     EDIT; typed characters go through onKeyPress first, the
//                new text goes to Edit::setText, which fires onChange; Up
//                and Down go to onUpDown where it is set
#pragma once

#include <string>

#include "win32/core.h"

namespace qs::win32 {

class Container;

class ControlView {
public:
    ControlView(Control& model, Container& parent, HWND hwnd);
    virtual ~ControlView();
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;

    // The view of a child window, or nullptr.
    static ControlView* of(HWND hwnd);
    // Makes the child window of `model` in `parent` as it first shows: in
    // its place, with its caption, shown or hidden, enabled or not. Under
    // Wine every later call on it is a trip to the server.
    static HWND makeChild(Control& model, Container& parent, const wchar_t* className, DWORD style, DWORD exStyle = 0);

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
    // Where the child goes, in the window's pixels: its bounds, scaled, by
    // default.
    virtual RECT placement() const;
    RECT scaledBounds() const;
    HFONT font() const;
    void setText(const std::string& text);
    bool binding() const { return binding_; }
    Container& parent_;

private:
    static LRESULT CALLBACK superclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void followHint();
    Control& model_;
    HWND hwnd_;
    WNDPROC baseProc_;      // the control class's own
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

}  // namespace qs::win32
