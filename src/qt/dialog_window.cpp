/*
 * Mirrors a Form into a fixed-size dialog and writes the dialog's position back into the Form.
 * Changes come in through follow(); the close box and Esc go to the Form or its cancel button
 * instead of closing the window directly. Each derived constructor creates its widgets, registers
 * them with add(), and only then calls applyButtons(), which looks the default button up among
 * them. Showing places the window first and records its bounds afterwards.
 */
#include "qt/dialog_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "qt/control_views.h"
#include "qt/list_box_view.h"
#include "qt/look.h"
#include "qt/window_metrics.h"

namespace qs::qt {

// Only a dialog that stays on top gets the owner as its Qt parent; any other is a top-level window
// of its own, and followVisible() then centres it on the primary screen.
DialogWindow::DialogWindow(Form& form, QWidget* owner, QSize decoration)
    : QDialog(form.stayOnTop ? owner : nullptr), form_(form), decoration_(decoration) {
    setObjectName(QString::fromStdString(form.name()));
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (form.stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setModal(false);
    setFixedSize(form.clientWidth, form.clientHeight);
    setWindowTitle(fromLatin1(form.caption()));
    setFont(qtFont(form.font()));
}

void DialogWindow::follow(Property p) {
    switch (p) {
        case Property::Caption:
            setWindowTitle(fromLatin1(form_.caption()));
            break;
        case Property::Visible:
            followVisible();
            break;
        case Property::Font:
            setFont(qtFont(form_.font()));
            break;
        case Property::Enabled:
            setEnabled(form_.enabled());
            break;
        case Property::Bounds: {
            const Bounds& b = form_.bounds();
            // recordBounds() sets these same bounds, so the comparison keeps a move that the
            // window itself reported from being applied again. A hidden window is left alone,
            // since followVisible() places it when it is shown.
            if (isVisible() && pos() != QPoint(b.left, b.top)) move(b.left, b.top);
            break;
        }
        default:
            break;
    }
}

QWidget* DialogWindow::widgetFor(const Control& c) const {
    auto it = widgets_.find(&c);
    return it == widgets_.end() ? nullptr : it->second;
}

void DialogWindow::applyButtons() {
    // A Form without a default button, or one whose default button has no QPushButton registered
    // here, is left as it is.
    if (form_.defaultButton)
        if (auto* button = qobject_cast<QPushButton*>(widgetFor(*form_.defaultButton))) button->setDefault(true);
}

void DialogWindow::followVisible() {
    if (!form_.visible()) {
        hide();
        return;
    }
    // A window that is already showing keeps its place and is only raised and activated.
    if (!isVisible()) {
        const QSize outer = size() + decoration_;
        if (form_.showCount() <= 1) {
            QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
            const QRect area = screen->geometry();
            // Centres the outer frame, not just the client area: on a 1920 by 1080 screen at 0,0 a
            // frame of 320 by 200 goes to left (1920 - 320) / 2 = 800 and top (1080 - 200) / 2 =
            // 440.
            move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
        } else {
            move(form_.bounds().left, form_.bounds().top);
        }
        show();
        // moveEvent() records nothing while the window is hidden, so the place chosen above is
        // written to the Form here.
        recordBounds();
    }
    raise();
    activateWindow();
}

void DialogWindow::recordBounds() {
    // The Form's bounds are outer ones, while size() leaves out the frame, so the decoration is
    // added.
    const QSize outer = size() + decorationOf(this, decoration_);
    form_.setBounds({pos().x(), pos().y(), outer.width(), outer.height()});
}

void DialogWindow::moveEvent(QMoveEvent* e) {
    QDialog::moveEvent(e);
    if (isVisible()) recordBounds();
}

void DialogWindow::closeEvent(QCloseEvent* e) {
    // The event is refused so that Qt does not close the window itself; hiding the Form brings the
    // change back through follow(), which keeps model and window in step.
    e->ignore();
    form_.hide();
}

// QDialog calls this for Esc. The base version is not called, so the dialog stays open unless the
// cancel button's handler hides the Form; with no cancel button, or a disabled one, Esc does
// nothing.
void DialogWindow::reject() {
    Control* cancel = form_.cancelButton;
    if (cancel && cancel->enabled() && cancel->onClick) cancel->onClick();
}

PortSelectionWindow::PortSelectionWindow(TPortSelectionDialog& d, QWidget* owner, QSize decoration)
    : DialogWindow(d.form, owner, decoration) {
    // Creation order matters: later siblings lie above earlier ones, so the bevel comes first, and
    // Tab by default visits the controls in this order.
    add(d.Bevel1, new BevelView(d.Bevel1, this));
    add(d.Label1, new LabelView(d.Label1, this));
    add(d.Label2, new LabelView(d.Label2, this));
    add(d.PortSelectionBox, makeComboBox(d.PortSelectionBox, this));
    add(d.BaudSelectionBox, makeComboBox(d.BaudSelectionBox, this));
    add(d.OpenportButton, makeButton(d.OpenportButton, this));
    add(d.CloseportButton, makeButton(d.CloseportButton, this));
    add(d.OKBtn, makeButton(d.OKBtn, this));
    add(d.Label3, new LabelView(d.Label3, this));
    add(d.DeviceList, makeListBox(d.DeviceList, this));
    add(d.AddDeviceButton, makeButton(d.AddDeviceButton, this));
    applyButtons();
}

NewPortNameWindow::NewPortNameWindow(TNewPortNameDialog& d, QWidget* owner, QSize decoration)
    : DialogWindow(d.form, owner, decoration) {
    add(d.Bevel1, new BevelView(d.Bevel1, this));
    add(d.Label1, new LabelView(d.Label1, this));
    add(d.PortNameEdit, new EditView(d.PortNameEdit, this));
    add(d.OKBtn, makeButton(d.OKBtn, this));
    add(d.CancelBtn, makeButton(d.CancelBtn, this));
    applyButtons();
}

RemovePortNameWindow::RemovePortNameWindow(TRemovePortNameDialog& d, QWidget* owner, QSize decoration)
    : DialogWindow(d.form, owner, decoration) {
    add(d.Bevel1, new BevelView(d.Bevel1, this));
    add(d.Label1, new LabelView(d.Label1, this));
    add(d.PortNameBox, makeComboBox(d.PortNameBox, this));
    add(d.OKBtn, makeButton(d.OKBtn, this));
    add(d.CancelBtn, makeButton(d.CancelBtn, this));
    applyButtons();
}

}  // namespace qs::qt
