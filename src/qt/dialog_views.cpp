/*
 * Holds one entry for each dialog Form, made of the Form, a builder and an empty window slot, and
 * fills the slot on demand. A Form's changes arrive through an observer and go to its window,
 * while lookups from the main window walk the same entries. Both paths build through built(), so a
 * window is made once and then kept.
 */
#include "qt/dialog_views.h"

#include "qt/dialog_window.h"
#include "qt/line_control_views.h"

namespace qs::qt {
namespace {

template <typename Window, typename Model>
std::function<std::unique_ptr<DialogWindow>()> builder(Model& model, QWidget* owner, std::function<QSize()> frame) {
    // The frame is asked for when the window is built, so a measurement made after start-up still
    // counts.
    return [&model, owner, frame] { return std::make_unique<Window>(model, owner, frame()); };
}

}  // namespace

DialogViews::DialogViews(TForm1& form, QWidget* owner, std::function<QSize()> frame) {
    dialogs_.push_back({&form.PortSelectionDialog.form,
                        builder<PortSelectionWindow>(form.PortSelectionDialog, owner, frame), nullptr});
    dialogs_.push_back(
        {&form.NewPortNameDialog.form, builder<NewPortNameWindow>(form.NewPortNameDialog, owner, frame), nullptr});
    dialogs_.push_back({&form.RemovePortNameDialog.form,
                        builder<RemovePortNameWindow>(form.RemovePortNameDialog, owner, frame), nullptr});
    dialogs_.push_back(
        {&form.lineControl.dialog.form, builder<ResetWiringWindow>(form.lineControl.dialog, owner, frame), nullptr});

    std::weak_ptr<bool> alive = alive_;
    for (std::size_t i = 0; i < dialogs_.size(); ++i) {
        dialogs_[i].form->observe([this, alive, i](Property p) {
            // Must come before dialogs_ is touched, because the captured this may be gone by then.
            if (alive.expired()) return;
            Dialog& d = dialogs_[i];
            if (d.window)
                d.window->follow(p);
            else if (p == Property::Visible && d.form->visible())
                built(d);
        });
    }
}

// alive_ is declared after dialogs_ and so is destroyed first: a Form change made while the
// windows are going is already ignored.
DialogViews::~DialogViews() = default;

DialogWindow* DialogViews::built(Dialog& d) {
    if (!d.window) {
        d.window = d.build();
        // The change to visible came before the window existed, so it is replayed here.
        if (d.form->visible()) d.window->follow(Property::Visible);
    }
    return d.window.get();
}

DialogWindow* DialogViews::dialogFor(const Form& form) {
    for (Dialog& d : dialogs_)
        if (d.form == &form) return built(d);
    return nullptr;
}

QWidget* DialogViews::widgetFor(const Control& c) {
    // Looking for a control that no dialog holds builds all the windows before giving nullptr.
    for (Dialog& d : dialogs_)
        if (QWidget* w = built(d)->widgetFor(c)) return w;
    return nullptr;
}

}  // namespace qs::qt
