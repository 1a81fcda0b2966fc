// The controls of the three port dialogs. Each exists once, created with the
// main window; their behaviour is in PortSelection and PortNames.
#pragma once

#include <cstddef>

#include "platform/controls.h"

namespace qs {

struct TPortSelectionDialog {
    // The devices present stand to the right of the original controls,
    // which keep their places.
    static constexpr int kClientWidth = 641;
    static constexpr int kClientHeight = 232;
    TPortSelectionDialog();
    Form form{"PortSelectionDialog"};
    Bevel Bevel1{"Bevel1"};
    Label Label1{"Label1"};
    Label Label2{"Label2"};
    ComboBox PortSelectionBox{"PortSelectionBox"};
    ComboBox BaudSelectionBox{"BaudSelectionBox"};
    Button OpenportButton{"OpenportButton"};
    Button CloseportButton{"CloseportButton"};
    Button OKBtn{"OKBtn"};
    Label Label3{"Label3"};
    ListBox DeviceList{"DeviceList"};
    Button AddDeviceButton{"AddDeviceButton"};
};

struct TNewPortNameDialog {
    // What the name field takes: room for a stable device path.
    static constexpr std::size_t kPortNameEditLength = 255;
    TNewPortNameDialog();
    Form form{"NewPortNameDialog"};
    Bevel Bevel1{"Bevel1"};
    Label Label1{"Label1"};
    Edit PortNameEdit{"PortNameEdit"};
    Button OKBtn{"OKBtn"};
    Button CancelBtn{"CancelBtn"};
};

struct TRemovePortNameDialog {
    TRemovePortNameDialog();
    Form form{"RemovePortNameDialog"};
    Bevel Bevel1{"Bevel1"};
    Label Label1{"Label1"};
    ComboBox PortNameBox{"PortNameBox"};
    Button OKBtn{"OKBtn"};
    Button CancelBtn{"CancelBtn"};
};

}  // namespace qs
