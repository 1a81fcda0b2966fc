/*
 * Runs both list kinds through one body of code, with a table of message numbers standing for the
 * difference between them. Model changes enter by followKind and go to the window; a choice by the
 * operator enters by command, goes to the model and is then shown again from the model.
 */
#include "win32/list_views.h"

#include "win32/container.h"
#include "win32/look.h"

namespace qs::win32 {

ChoiceView::ChoiceView(ComboBox& model, Container& parent, HWND hwnd, Messages messages)
    : ControlView(model, parent, hwnd), list_(model), messages_(messages) {}

void ChoiceView::followKind(Property p) {
    if (p == Property::Items) {
        SendMessageW(hwnd(), messages_.reset, 0, 0);
        for (const std::string& item : list_.items())
            SendMessageW(hwnd(), messages_.add, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
        // The reset also cleared the window's selection, so it is set again once the rows exist.
        showSelection();
    }
    if (p == Property::Selection) showSelection();
}

void ChoiceView::showSelection() {
    // An index of -1 clears the selection. Setting it by message sends no change notification, so
    // this does not lead back into command().
    SendMessageW(hwnd(), messages_.setSelection, static_cast<WPARAM>(list_.itemIndex()), 0);
}

void ChoiceView::command(WORD code) {
    if (code != messages_.changed) return;
    const int index = static_cast<int>(SendMessageW(hwnd(), messages_.getSelection, 0, 0));
    // Choosing the row already selected does not run onChange. The index is stored first, so that
    // the handler sees the new choice.
    if (index != list_.itemIndex()) {
        list_.setItemIndex(index);
        if (list_.onChange) list_.onChange();
    }
    showSelection();
}

ComboView::ComboView(ComboBox& model, Container& parent)
    : ChoiceView(model, parent, makeChild(model, parent, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST),
                 {CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, CB_GETCURSEL, CBN_SELCHANGE}) {}

void ComboView::followKind(Property p) {
    ChoiceView::followKind(p);
    if (p == Property::Bounds || p == Property::Font) {
        // The closed box's height is its selection field's plus the edges.
        const RECT r = scaledBounds();
        // Item -1 means the selection field: a box 21 pixels high gets a field of 15.
        SendMessageW(hwnd(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), r.bottom - r.top - 6);
    }
}

RECT ComboView::placement() const {
    RECT r = scaledBounds();
    const auto row = static_cast<int>(SendMessageW(hwnd(), CB_GETITEMHEIGHT, 0, 0));
    // A combo box's window height includes its dropped list: with rows of 15 pixels, 12 * 15 + 2 =
    // 182 are added.
    r.bottom += kVisibleRows * row + 2;
    return r;
}

// Without LBS_NOTIFY the list would not report choices; LBS_NOINTEGRALHEIGHT keeps its height from
// being cut to whole rows.
ListBoxView::ListBoxView(ListBox& model, Container& parent)
    : ChoiceView(model, parent,
                 makeChild(model, parent, WC_LISTBOXW, WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                           WS_EX_CLIENTEDGE),
                 {LB_RESETCONTENT, LB_ADDSTRING, LB_SETCURSEL, LB_GETCURSEL, LBN_SELCHANGE}) {}

}  // namespace qs::win32
