/*
 * Edits the port names, which live in the selection dialog's PortSelectionBox and not in this
 * class. The remove dialog shows a copy that is made each time it is opened. addFittingName()
 * checks a name's length before it is added, while AddPortName() adds without a check.
 */
#include "serial/port_names.h"

namespace qs {

PortNames::PortNames(TPortSelectionDialog& selection, TNewPortNameDialog& add, TRemovePortNameDialog& remove,
                     Shell& shell)
    : selection_(selection), add_(add), remove_(remove), shell_(shell) {}

void PortNames::AddPortName(const std::string& name) {
    // Keep the operator's selection: ComboBox::addItem leaves it alone.
    selection_.PortSelectionBox.addItem(name);
}

void PortNames::DeletePortName(int position) { selection_.PortSelectionBox.deleteItem(position); }

void PortNames::FillRemoveList() {
    remove_.PortNameBox.setItems(selection_.PortSelectionBox.items());
    remove_.PortNameBox.setItemIndex(0);
}

bool PortNames::nameFits(const std::string& name) {
    // The first character picks the limit: ttyUSB1000 has 10 characters and is refused, while
    // /dev/ttyUSB1000 counts as a path and fits.
    return name.size() <= (name.starts_with('/') ? kMaxDevicePathName : kMaxPortName);
}

void PortNames::Addport1Click() { add_.form.show(); }

void PortNames::RemovePort1Click() {
    FillRemoveList();
    remove_.form.show();
}

bool PortNames::addFittingName(const std::string& name) {
    if (!nameFits(name)) {
        shell_.messageBox(BoxKind::Warning, name.starts_with('/') ? kPathTooLongText : kNameTooLongText);
        return false;
    }
    AddPortName(name);
    return true;
}

void PortNames::AddOKBtnClick() {
    if (addFittingName(add_.PortNameEdit.text())) add_.form.hide();
}

void PortNames::AddCancelBtnClick() { add_.form.hide(); }

void PortNames::RemoveOKBtnClick() {
    int position = remove_.PortNameBox.itemIndex();
    if (position < 0) return;
    DeletePortName(position);
    // One position serves both lists, so the copy has to keep the order of the original; deleting
    // from both keeps later positions matched.
    remove_.PortNameBox.deleteItem(position);
}

void PortNames::RemoveCancelBtnClick() { remove_.form.hide(); }

}  // namespace qs
