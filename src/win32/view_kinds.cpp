#include "win32/view_kinds.h"

#include <stdexcept>

#include "win32/list_views.h"
#include "win32/memo_view.h"

namespace qs::win32 {

// The more derived kinds first (a ListBox is a ComboBox).
ControlView& addView(Container& window, Control& model) {
    if (auto* m = dynamic_cast<Memo*>(&model)) return window.add<MemoView>(*m);
    if (auto* l = dynamic_cast<ListBox*>(&model)) return window.add<ListBoxView>(*l);
    if (auto* c = dynamic_cast<ComboBox*>(&model)) return window.add<ComboView>(*c);
    if (auto* e = dynamic_cast<Edit*>(&model)) return window.add<EditView>(*e);
    if (auto* b = dynamic_cast<Button*>(&model)) return window.add<ButtonView>(*b);
    if (auto* l = dynamic_cast<Label*>(&model)) return window.add<LabelView>(*l);
    if (auto* s = dynamic_cast<Shape*>(&model)) return window.add<ShapeView>(*s);
    if (auto* b = dynamic_cast<Bevel*>(&model)) return window.add<BevelView>(*b);
    throw std::logic_error("no view for control " + model.name());
}

}  // namespace qs::win32
