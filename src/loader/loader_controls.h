// The operator's controls of the DTR line: LOADER (reset the chip into its
// ROM loader and show what the loader answers), DTR SET, DTR CLR and Run.
// All run on the main thread and block it for their pauses and waits; the
// window takes no input meanwhile.
//
//   Control  DTR at start  Sequence                                      DTR at end
//   Loader   set           clear, 200 ms, set, 200 ms, CR LF (up to 2x)  set
//   Loader   clear         set, 200 ms, CR LF (up to 2x)                 set
//   DTR SET  set           clear, 200 ms, set                            set
//   DTR SET  clear         200 ms, set                                   set
//   DTR CLR  set           200 ms, clear                                 clear
//   DTR CLR  clear         set, 200 ms, clear                            clear
//   Run      set           clear                                         clear
//   Run      clear         set, 200 ms, clear                            clear
#pragma once

#include <array>
#include <string_view>

#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class CommandChannel;
class LoaderEntry;
class SerialLink;
class Terminal;

class LoaderControls {
public:
    LoaderControls(MainControls& ui, AppState& state, SerialLink& link, Terminal& terminal, LoaderEntry& entry);
    LoaderControls(const LoaderControls&) = delete;
    LoaderControls& operator=(const LoaderControls&) = delete;

    // Resets the chip into its loader and sends CR LF (a second time when the
    // first brings no prompt), taking late prompts after it (LoaderEntry).
    // On a prompt the loader's answer is shown in the terminal as if just
    // received and Memo1 gets the focus; without one the terminal gets three
    // help lines. DTR is left set either way. Returns whether the prompt came.
    bool LoaderButtonClick();
    void Label_DTRSETClick();
    void Label_DTRCLRClick();
    void RunButtonClick();

private:
    MainControls& ui_;
    AppState& state_;
    SerialLink& link_;
    Terminal& terminal_;
    LoaderEntry& entry_;
};

}  // namespace qs
