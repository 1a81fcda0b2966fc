#include "qt/line_control_views.h"

#include <QComboBox>
#include <QPushButton>

#include "qt/control_views.h"
#include "qt/dialog_window.h"

namespace qs::qt {
namespace {

class ResetWiringWindow : public DialogWindow {
public:
    ResetWiringWindow(TResetWiringDialog& d, QWidget* owner, QSize decoration)
        : DialogWindow(d.form, owner, decoration) {
        for (Label* l : {&d.LineLabel, &d.PolarityLabel, &d.PulseLabel, &d.WaitLabel, &d.BreakLabel})
            add(*l, new LabelView(*l, this));
        add(d.LineBox, makeComboBox(d.LineBox, this));
        add(d.PolarityBox, makeComboBox(d.PolarityBox, this));
        for (Edit* e : {&d.PulseEdit, &d.WaitEdit, &d.BreakEdit}) add(*e, new EditView(*e, this));
        add(d.OKBtn, makeButton(d.OKBtn, this));
        add(d.CancelBtn, makeButton(d.CancelBtn, this));
        applyButtons();
    }
};

}  // namespace

LineControlViews::LineControlViews(TForm1& form, QWidget* client, QWidget* owner,
                                   std::unordered_map<const Control*, QWidget*>& widgets, std::function<QSize()> frame)
    : QObject(owner), form_(form), owner_(owner), widgets_(widgets), frame_(std::move(frame)) {
    for (Shape* s : {&form.SETRTSBubble, &form.CLRRTSBubble}) widgets_[s] = new ShapeView(*s, client);
    for (Label* l : {&form.Label_RTSSET, &form.Label_RTSCLR}) widgets_[l] = new LabelView(*l, client);
    widgets_[&form.BreakButton] = makeButton(form.BreakButton, client);
    for (Shape* s : form.modemLamps()) widgets_[s] = new ShapeView(*s, client);
    for (Label* l : form.modemLabels()) widgets_[l] = new LabelView(*l, client);

    Form& dialogForm = form.lineControl.dialog.form;
    QPointer<LineControlViews> guard(this);
    dialogForm.observe([this, guard, &dialogForm](Property p) {
        if (!guard) return;
        if (dialog_)
            dialog_->follow(p);
        else if (p == Property::Visible && dialogForm.visible())
            buildDialog();
    });
}

void LineControlViews::buildDialog() {
    TResetWiringDialog& d = form_.lineControl.dialog;
    dialog_ = new ResetWiringWindow(d, owner_, frame_());
    for (Control* c : std::initializer_list<Control*>{&d.LineLabel, &d.LineBox, &d.PolarityLabel, &d.PolarityBox,
                                                      &d.PulseLabel, &d.PulseEdit, &d.WaitLabel, &d.WaitEdit,
                                                      &d.BreakLabel, &d.BreakEdit, &d.OKBtn, &d.CancelBtn})
        widgets_[c] = dialog_->widgetFor(*c);
    dialog_->follow(Property::Visible);
}

}  // namespace qs::qt
