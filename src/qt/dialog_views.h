// The windows of the three port dialogs and the reset wiring dialog, each built when its Form is first
// shown (or first asked for), not with the main window: most runs never
// open them, and a start-up that builds them pays for three windows, their
// lists and their buttons before the main window can show.
//
// Every change of a dialog's Form goes to its window once it is built; a
// Form shown before its window exists builds it and shows it at once.
#pragma once

#include <QSize>
#include <functional>
#include <memory>
#include <vector>

#include "qt/core.h"

class QWidget;

namespace qs::qt {

class DialogWindow;

class DialogViews {
public:
    // `owner`: the main window, which the dialogs that stay on top belong
    // to; `frame`: the main window's frame, the dialogs' own until the
    // window system reports theirs.
    DialogViews(TForm1& form, QWidget* owner, std::function<QSize()> frame);
    ~DialogViews();

    // The window of a dialog's Form, built now if it was not; nullptr for a
    // Form that is none of these dialogs.
    DialogWindow* dialogFor(const Form& form);
    // The widget of a dialog's control, building dialogs until one holds
    // it; nullptr when none does.
    QWidget* widgetFor(const Control& c);

private:
    struct Dialog {
        Form* form;
        std::function<std::unique_ptr<DialogWindow>()> build;
        std::unique_ptr<DialogWindow> window;
    };
    DialogWindow* built(Dialog& d);

    std::vector<Dialog> dialogs_;
    // Observers of the Forms outlive this object; they look here first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qs::qt
