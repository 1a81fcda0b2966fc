// The controls of the "Send pacing" dialog (Options, "Send pacing..."):
// the character and line delays in milliseconds. Its behaviour is in
// PacedSending (paced_sending.h).
#pragma once

#include "platform/controls.h"

namespace qs {

struct TPacingDialog {
    static constexpr std::size_t kDelayDigits = 5;
    TPacingDialog();
    Form form{"PacingDialog"};
    Label Label1{"Label1"};
    Edit CharDelayEdit{"CharDelayEdit"};
    Label Label2{"Label2"};
    Edit LineDelayEdit{"LineDelayEdit"};
    Button OKBtn{"OKBtn"};
    Button CancelBtn{"CancelBtn"};
};

}  // namespace qs
