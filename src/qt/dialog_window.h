// The port dialogs: modeless windows with a fixed frame, built from their
// control models. A dialog follows the changes of its Form that follow()
// is given (dialog_views.h passes them on). It is shown and hidden by its
// Form's visibility;
// at its first showing (showCount() == 1) it is centred on the screen,
// later it goes where its bounds say: where the operator left it, which the
// window writes back into the bounds whenever it moves (or what the
// preferences file gave). The port selection and add dialogs stay on top of
// other windows; the remove dialog does not.
//
// Enter clicks the default button (OKBtn), Esc the cancel button (CancelBtn)
// where there is one; the close box hides the dialog like the original
// platform's did.
#pragma once

#include <QDialog>
#include <QSize>
#include <unordered_map>

#include "qt/core.h"

class QPushButton;

namespace qs::qt {

class DialogWindow : public QDialog {
public:
    // `owner`: the window the dialog stays with; `decoration`: the frame's
    // size as measured, until the window system reports it.
    DialogWindow(Form& form, QWidget* owner, QSize decoration);

    QWidget* widgetFor(const Control& c) const;
    // Follows a change of the Form: caption, visibility, font, enabled,
    // position.
    void follow(Property p);

protected:
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

    void add(const Control& c, QWidget* w) { widgets_[&c] = w; }
    // Marks the form's default button; its cancel button answers Esc.
    void applyButtons();

private:
    void followVisible();
    void recordBounds();
    Form& form_;
    QSize decoration_;
    std::unordered_map<const Control*, QWidget*> widgets_;
};

class PortSelectionWindow : public DialogWindow {
public:
    PortSelectionWindow(TPortSelectionDialog& d, QWidget* owner, QSize decoration);
};

class NewPortNameWindow : public DialogWindow {
public:
    NewPortNameWindow(TNewPortNameDialog& d, QWidget* owner, QSize decoration);
};

class RemovePortNameWindow : public DialogWindow {
public:
    RemovePortNameWindow(TRemovePortNameDialog& d, QWidget* owner, QSize decoration);
};

}  // namespace qs::qt
