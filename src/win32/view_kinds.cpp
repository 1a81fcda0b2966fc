/*
 * Picks the view class for a model by trying dynamic casts in a fixed order and adds that view to
 * the window.
 */
#include "win32/view_kinds.h"

#include <stdexcept>

#include "win32/list_views.h"
#include "win32/memo_view.h"
#include "win32/painted_views.h"

namespace qs::win32 {

namespace {

template <typename View, typename Model>
bool addAs(Container& window, Control& model) {
    auto* m = dynamic_cast<Model*>(&model);
    if (m) window.add<View>(*m);
    return m != nullptr;
}

}  // namespace

// The more derived kinds first (a ListBox is a ComboBox).
void addView(Container& window, Control& model) {
    // || stops at the first success, so one model never gets two views.
    if (addAs<MemoView, Memo>(window, model) || addAs<ListBoxView, ListBox>(window, model) ||
        addAs<ComboView, ComboBox>(window, model) || addAs<EditView, Edit>(window, model) ||
        addAs<ButtonView, Button>(window, model) || addAs<LabelView, Label>(window, model) ||
        addAs<ShapeView, Shape>(window, model) || addAs<BevelView, Bevel>(window, model))
        return;
    // Reached by a model of none of the eight kinds, before any view was added.
    throw std::logic_error("no view for control " + model.name());
}

}  // namespace qs::win32
