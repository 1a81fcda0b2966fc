// The controls of the "Reset wiring" dialog (Options, "Reset wiring..."):
// the line that resets the chip, its polarity, the pulse, the wait for the
// loader after it, and the length of a break. Its behaviour is in
// LineControl (line_control.h).
#pragma once

#include "platform/controls.h"

namespace qs {

struct TResetWiringDialog {
    static constexpr std::size_t kMillisecondDigits = 4;
    // The lines' items, in ResetLines order; the polarity's, normal first.
    static constexpr const char* kLineItems[] = {"DTR", "RTS", "DTR and RTS", "None"};
    static constexpr const char* kPolarityItems[] = {"Normal", "Inverted"};

    TResetWiringDialog();
    Form form{"ResetWiringDialog"};
    Label LineLabel{"LineLabel"};
    ComboBox LineBox{"LineBox"};
    Label PolarityLabel{"PolarityLabel"};
    ComboBox PolarityBox{"PolarityBox"};
    Label PulseLabel{"PulseLabel"};
    Edit PulseEdit{"PulseEdit"};
    Label WaitLabel{"WaitLabel"};
    Edit WaitEdit{"WaitEdit"};
    Label BreakLabel{"BreakLabel"};
    Edit BreakEdit{"BreakEdit"};
    Button OKBtn{"OKBtn"};
    Button CancelBtn{"CancelBtn"};
};

}  // namespace qs
