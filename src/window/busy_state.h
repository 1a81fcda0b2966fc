// The busy state of the main window: while a long operation runs (erase,
// dump or display, load or verify, the first steps of a reload) the controls
// that would start another operation are disabled, the working areas show
// the hourglass, and ReloadButton turns from a black RELOAD into a red
// CANCEL.
//
// Main thread only: both operations change controls. A worker hands them to
// the main thread with MainThread::runOnMain and waits.
//
// Nesting. Every EnterBusyMode is meant to be followed by one LeaveBusyMode
// before the next EnterBusyMode, but the memory type label stays live while
// busy and re-enables Dump, Display and CRC, so a second operation can enter
// while the first still runs. Such a second EnterBusyMode nests: it disables
// the fifteen controls again and shows the CANCEL face, but keeps the saved
// set of the outer one. Only the LeaveBusyMode that matches the outermost
// EnterBusyMode restores that set and ends the busy state (Busy and
// DumpRunning off, RELOAD face); inner ones change nothing. So the window
// stays busy exactly as long as any operation that entered it is running,
// and it ends up with the states it had before the first one began.
// Refusing the second entry instead would let the first operation to finish
// end the busy state under the one still running; saving a second set would
// bring back the all-disabled window of the first operation at the end.
//
// A LeaveBusyMode without a matching EnterBusyMode restores nothing but
// still shows the RELOAD face and clears Busy and DumpRunning, so a stray
// call cannot leave the window showing CANCEL.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class BusyState {
public:
    static constexpr std::size_t kSavedControlCount = 15;
    static constexpr std::size_t kHourglassControlCount = 14;

    BusyState(MainControls& ui, AppState& state);
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

    // Outermost call: saves the enabled states of the fifteen controls (in
    // the order of savedControls()), disables them in that order, enables
    // ReloadButton, sets Busy, shows "CANCEL" in red, sets the hourglass on
    // the hourglass controls and repaints ReloadButton. A nested call does
    // the same without saving.
    void EnterBusyMode();

    // Matching the outermost EnterBusyMode: gives the fifteen controls their
    // saved states back in order, shows "RELOAD" in black and repaints,
    // enables ReloadButton if and only if LastHexFile is not empty, clears
    // Busy and DumpRunning, sets the normal pointer and drops the saved set.
    // Matching a nested EnterBusyMode: nothing.
    void LeaveBusyMode();

    // One operation talks to the loader at a time. Buttons are disabled
    // while busy, but the memory type label re-enables Dump, Display and
    // CRC, and a click can come before a started worker has entered the
    // busy state or in the gap after RELOAD has handed over. Such a request
    // is refused: two operations would share the command channel and take
    // each other's answers.
    static constexpr std::string_view kBusyRefusal = "Busy with another operation, cannot perform ";
    // Set by the window: called at the end of the LeaveBusyMode that ends
    // the busy state (what waits for an operation to end).
    std::function<void()> onLeft;
    // Set by the window: whether a dump or file-loader worker has been
    // started and has not ended.
    std::function<bool()> workerRunning;
    // Busy, a dump started, or a worker running.
    bool operationUnderWay() const;

    // Whether an EnterBusyMode is waiting for its LeaveBusyMode.
    bool entered() const { return depth_ > 0; }
    int depth() const { return depth_; }

    // The fifteen controls in the order they are saved, disabled and
    // restored, and the controls that show the hourglass, in their order.
    std::array<Control*, kSavedControlCount> savedControls();
    std::array<Control*, kHourglassControlCount> hourglassControls();

private:
    void setCursors(Cursor c);

    MainControls& ui_;
    AppState& state_;
    int depth_ = 0;
    std::optional<std::array<bool, kSavedControlCount>> saved_;  // SavedEnabledStates
};

}  // namespace qs
