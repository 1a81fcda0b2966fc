// The list of port names that the port selection dialog offers, and the two
// small dialogs that add and remove names.
#pragma once

#include <cstddef>
#include <string>

#include "platform/shell.h"
#include "serial/port_dialogs.h"
#include "window/main_controls.h"

namespace qs {

class PortNames {
public:
    // Every path that opens a port or shows its name holds at most this many
    // characters; the Linux name mapping keeps real devices within it.
    static constexpr std::size_t kMaxPortName = 9;
    static constexpr const char* kNameTooLongText =
        "A port name can have at most 9 characters.\r\nThe name was not added.";
    // A name that is a device path ("/dev/serial/by-id/...") goes to the
    // system as it is, and stable names are long: PATH_MAX of a file name.
    static constexpr std::size_t kMaxDevicePathName = 255;
    static constexpr const char* kPathTooLongText =
        "A device path can have at most 255 characters.\r\nThe name was not added.";
    // Whether `name` keeps its rule: a path (starting with "/") up to
    // kMaxDevicePathName characters, any other name up to kMaxPortName.
    static bool nameFits(const std::string& name);

    PortNames(TPortSelectionDialog& selection, TNewPortNameDialog& add, TRemovePortNameDialog& remove, Shell& shell);

    void AddPortName(const std::string& name);
    // AddPortName for a name that keeps its rule (nameFits); any other name
    // is refused with a warning box. Returns whether it was added.
    bool addFittingName(const std::string& name);
    // A position outside the list deletes nothing.
    void DeletePortName(int position);
    void FillRemoveList();

    void Addport1Click();
    void RemovePort1Click();
    // Add dialog: a name longer than kMaxPortName is refused with a warning
    // and the dialog stays open so that it can be corrected.
    void AddOKBtnClick();
    void AddCancelBtnClick();
    // Remove dialog: removes the selected entry from both lists; stays open.
    void RemoveOKBtnClick();
    void RemoveCancelBtnClick();

private:
    TPortSelectionDialog& selection_;
    TNewPortNameDialog& add_;
    TRemovePortNameDialog& remove_;
    Shell& shell_;
};

}  // namespace qs
