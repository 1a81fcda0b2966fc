// The views of the two list kinds, which share one model (ComboBox): the
// drop-down list (COMBOBOX) and the list shown open (LISTBOX). Their rows
// are the model's items; the row the operator chooses becomes the model's
// selection and its onChange runs, after which the view shows the model's
// selection again (the handler may have chosen otherwise).
#pragma once

#include "win32/control_views.h"

namespace qs::win32 {

class ChoiceView : public ControlView {
public:
    // The messages of one list kind.
    struct Messages {
        UINT reset, add, setSelection, getSelection;
        WORD changed;  // the notification of a new choice
    };
    ChoiceView(ComboBox& model, Container& parent, HWND hwnd, Messages messages);
    void command(WORD code) override;

protected:
    void followKind(Property p) override;

private:
    void showSelection();
    ComboBox& list_;
    Messages messages_;
};

class ComboView : public ChoiceView {
public:
    static constexpr int kVisibleRows = 12;
    ComboView(ComboBox& model, Container& parent);

protected:
    void followKind(Property p) override;
    // The closed box at the model's bounds, with room below for the rows.
    RECT placement() const override;
};

class ListBoxView : public ChoiceView {
public:
    ListBoxView(ListBox& model, Container& parent);
};

}  // namespace qs::win32
