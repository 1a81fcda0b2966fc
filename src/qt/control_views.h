// One view per control kind. Each widget mirrors its model and follows its
// changes; user events go to the model's handler callbacks and nowhere else.
//
//   bindControl   the properties every control has: enabled, visible, font
//                 and font colour, hint (a tooltip only while showHint()),
//                 bounds, cursor, focus and repaint requests
//   ButtonView    QPushButton; a click calls onClick
//   LabelView     QLabel sized to its caption at least; a click calls onClick,
//                 a double click calls onClick once and onDblClick once
//   EditView      QLineEdit; typed characters go through onKeyPress first,
//                 the new text goes to Edit::setText, which fires onChange;
//                 Up and Down go to onUpDown where it is set
//   ComboView     QComboBox; choosing another entry sets the model's
//                 selection, then calls onChange
//   ShapeView     a filled circle in the model's colour
//   BevelView     a lowered line at the right or bottom edge, or a frame
//
// Each make... function creates the widget as a child of `parent`; a model
// change after the widget is gone is ignored.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "qt/core.h"

class QPushButton;
class QComboBox;

namespace qs::qt {

// Extra work for the properties a kind shows in its own way (caption,
// colour, items...). Called once for every property at binding, then for
// each change.
using PropertyHook = std::function<void(Property)>;
void bindControl(Control& model, QWidget* widget, PropertyHook hook = {});

QPushButton* makeButton(Button& model, QWidget* parent);

class LabelView : public QLabel {
public:
    LabelView(Label& model, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void fitToCaption();
    Label& model_;
    bool pressed_ = false;
};

class EditView : public QLineEdit {
public:
    EditView(Edit& model, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    Edit& model_;
};

QComboBox* makeComboBox(ComboBox& model, QWidget* parent);

class ShapeView : public QWidget {
public:
    ShapeView(Shape& model, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Shape& model_;
};

class BevelView : public QWidget {
public:
    BevelView(Bevel& model, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Bevel& model_;
};

}  // namespace qs::qt
