// File, "Save terminal...": the terminal's text as shown (timestamps, HEX
// form and CR LF line ends included) into a file the operator chooses, which
// is created or emptied. The save dialog starts in LogDirectory, which then
// becomes the chosen file's folder. Main thread only.
#pragma once

#include "platform/shell.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

// A cancelled dialog changes nothing; a file that cannot be written shows
// a warning box (kSaveFailed) and whatever was written stays.
void saveTerminal(MainControls& ui, AppState& state, Shell& shell);
inline constexpr const char* kSaveFailed = "Failed to save the terminal text.";

}  // namespace qs
