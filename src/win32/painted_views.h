// Labels, shapes and bevels have no window of their own: the window they
// lie on paints them beneath its child windows, in the order they were made,
// and takes their clicks and hints, as the original platform's graphic
// controls were. They are half the main window's controls, and under Wine
// every child window takes a millisecond or more to make.
//
//   PaintedView  enabled, visible, font, hint (a tooltip over its place
//                while shown and showHint()), bounds, colour and repaint
//                requests, as a child window would show them
//   LabelView    its caption in its font colour, on its own colour or the
//                window's, sized to the caption at least; a click calls
//                onClick, a double click calls onClick once and onDblClick
//                once
//   ShapeView    a filled circle in the model's colour, black outline
//   BevelView    a lowered line at the right or bottom edge, or a frame;
//                clicks go through it
//
// A program that drives the window reads them with the message of
// win32/painted_query.h.
#pragma once

#include <string>

#include "win32/core.h"

namespace qs::win32 {

class Container;

class PaintedView {
public:
    PaintedView(Control& model, Container& parent);
    virtual ~PaintedView() = default;
    PaintedView(const PaintedView&) = delete;
    PaintedView& operator=(const PaintedView&) = delete;

    Control& model() const { return model_; }
    // Shows every property, then follows the model's changes.
    void bind();
    void follow(Property p);
    // Its place in the window's client area; drawn there while visible.
    const RECT& place() const { return place_; }
    // A press of the left button on it: true when it takes it.
    virtual bool press(bool doubleClick);
    // Draws it with the window's coordinates moved to its corner: `r` is
    // its own rectangle.
    virtual void paint(HDC dc, const RECT& r) const = 0;

protected:
    virtual RECT placement() const;
    Container& parent_;

private:
    void invalidate() const;
    void followHint();
    Control& model_;
    RECT place_{};
    UINT_PTR toolId_;
};

class LabelView : public PaintedView {
public:
    LabelView(Label& model, Container& parent) : PaintedView(model, parent), label_(model) {}
    bool press(bool doubleClick) override;
    void paint(HDC dc, const RECT& r) const override;

protected:
    RECT placement() const override;

private:
    Label& label_;
};

class ShapeView : public PaintedView {
public:
    using PaintedView::PaintedView;
    void paint(HDC dc, const RECT& r) const override;
};

class BevelView : public PaintedView {
public:
    BevelView(Bevel& model, Container& parent) : PaintedView(model, parent), bevel_(model) {}
    bool press(bool) override { return false; }
    void paint(HDC dc, const RECT& r) const override;

private:
    Bevel& bevel_;
};

}  // namespace qs::win32
