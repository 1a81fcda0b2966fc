/*
 * Creates the widgets for the send-line and find controls at once, and the pacing dialog's window
 * only when its form first becomes visible. Both sets are entered in the widget map passed in by
 * reference, which must therefore outlive this object. Until the window exists the form's observer
 * only waits for that first show; afterwards it forwards every property change to the window.
 */
#include "qt/terminal_tool_views.h"

#include <QComboBox>
#include <QPushButton>

#include "qt/control_views.h"
#include "qt/dialog_window.h"

namespace qs::qt {
namespace {

class PacingWindow : public DialogWindow {
public:
    PacingWindow(TPacingDialog& d, QWidget* owner, QSize decoration) : DialogWindow(d.form, owner, decoration) {
        add(d.Label1, new LabelView(d.Label1, this));
        add(d.CharDelayEdit, new EditView(d.CharDelayEdit, this));
        add(d.Label2, new LabelView(d.Label2, this));
        add(d.LineDelayEdit, new EditView(d.LineDelayEdit, this));
        add(d.OKBtn, makeButton(d.OKBtn, this));
        add(d.CancelBtn, makeButton(d.CancelBtn, this));
        applyButtons();
    }
};

}  // namespace

TerminalToolViews::TerminalToolViews(TForm1& form, QWidget* client, QWidget* owner,
                                     std::unordered_map<const Control*, QWidget*>& widgets,
                                     std::function<QSize()> frame)
    : QObject(owner), form_(form), owner_(owner), widgets_(widgets), frame_(std::move(frame)) {
    widgets_[&form.SendLineModeBox] = makeComboBox(form.SendLineModeBox, client);
    widgets_[&form.SendLineEdit] = new EditView(form.SendLineEdit, client);
    widgets_[&form.SendLineButton] = makeButton(form.SendLineButton, client);
    widgets_[&form.FindEdit] = new EditView(form.FindEdit, client);
    for (Button* b : {&form.FindNextButton, &form.FindPreviousButton, &form.FindCaseButton, &form.FindCloseButton})
        widgets_[b] = makeButton(*b, client);

    Form& dialogForm = form.tools.sending.dialog.form;
    // The form keeps this callback, so the guard is tested before any member is touched, in case
    // this object has gone.
    QPointer<TerminalToolViews> guard(this);
    dialogForm.observe([this, guard, &dialogForm](Property p) {
        if (!guard) return;
        if (dialog_)
            dialog_->follow(p);
        else if (p == Property::Visible && dialogForm.visible())
            buildDialog();
    });
}

void TerminalToolViews::buildDialog() {
    TPacingDialog& d = form_.tools.sending.dialog;
    // The frame is asked for here, not in the constructor, so the window gets the decoration size
    // known at the first show.
    dialog_ = new PacingWindow(d, owner_, frame_());
    for (Control* c : std::initializer_list<Control*>{&d.Label1, &d.CharDelayEdit, &d.Label2, &d.LineDelayEdit,
                                                      &d.OKBtn, &d.CancelBtn})
        widgets_[c] = dialog_->widgetFor(*c);
    // The Visible change that led here arrived before the window existed, so it is passed on now;
    // without this the first show would be lost.
    dialog_->follow(Property::Visible);
}

}  // namespace qs::qt
