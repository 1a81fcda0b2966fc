/*
 * Creates the widgets for the line control's row and for its dialog, and enters each under its
 * model's address so that it can be found later. The row goes into the map passed in by the
 * caller, the dialog into the one it inherits from DialogWindow.
 */
#include "qt/line_control_views.h"

#include <QComboBox>
#include <QPushButton>

#include "qt/control_views.h"

namespace qs::qt {

// The client area owns the widgets as their Qt parent; the map only points to them.
void buildLineControlRow(TForm1& form, QWidget* client, std::unordered_map<const Control*, QWidget*>& widgets) {
    for (Shape* s : {&form.SETRTSBubble, &form.CLRRTSBubble}) widgets[s] = new ShapeView(*s, client);
    for (Label* l : {&form.Label_RTSSET, &form.Label_RTSCLR}) widgets[l] = new LabelView(*l, client);
    widgets[&form.BreakButton] = makeButton(form.BreakButton, client);
    for (Shape* s : form.modemLamps()) widgets[s] = new ShapeView(*s, client);
    for (Label* l : form.modemLabels()) widgets[l] = new LabelView(*l, client);
}

ResetWiringWindow::ResetWiringWindow(TResetWiringDialog& d, QWidget* owner, QSize decoration)
    : DialogWindow(d.form, owner, decoration) {
    for (Label* l : {&d.LineLabel, &d.PolarityLabel, &d.PulseLabel, &d.WaitLabel, &d.BreakLabel})
        add(*l, new LabelView(*l, this));
    add(d.LineBox, makeComboBox(d.LineBox, this));
    add(d.PolarityBox, makeComboBox(d.PolarityBox, this));
    for (Edit* e : {&d.PulseEdit, &d.WaitEdit, &d.BreakEdit}) add(*e, new EditView(*e, this));
    add(d.OKBtn, makeButton(d.OKBtn, this));
    add(d.CancelBtn, makeButton(d.CancelBtn, this));
    // Must follow the add() calls, since the default button is looked up among the registered
    // widgets.
    applyButtons();
}

}  // namespace qs::qt
