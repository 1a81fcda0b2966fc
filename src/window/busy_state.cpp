/*
 * Moves the main window's controls into and out of the state of a running operation. depth_ counts
 * the entries still open, and saved_ holds the enabled flags the first of them found. The flags
 * are stored by position alone, so entering and leaving both go through savedControls() for the
 * same order.
 */
#include "window/busy_state.h"

#include <string>

namespace qs {

BusyState::BusyState(MainControls& ui, AppState& state) : ui_(ui), state_(state) {}

std::array<Control*, BusyState::kSavedControlCount> BusyState::savedControls() {
    return {&ui_.LoadButton,
            &ui_.VerifyButton,
            &ui_.EraseButton,
            &ui_.DumpButton,
            &ui_.DisplayButton,
            &ui_.CRCButton,
            &ui_.WriteRegistersButton,
            &ui_.UpdateRegistersButton,
            &ui_.Label_PortSetting,
            &ui_.ClosePortButton,
            &ui_.LoadFile1,
            &ui_.Clearflash1,
            &ui_.Verifyfile1,
            &ui_.MemoryType1,
            &ui_.SelectPort1};
}

std::array<Control*, BusyState::kHourglassControlCount> BusyState::hourglassControls() {
    // CKCON comes before ACON here, unlike the register panel's order.
    return {&ui_.Form1,         &ui_.Memo1,          &ui_.Register_LB, &ui_.Register_OCR, &ui_.Register_CKCON,
            &ui_.Register_ACON, &ui_.Register_PMR,   &ui_.Register_P0, &ui_.Register_P1,  &ui_.Register_P2,
            &ui_.Register_P3,   &ui_.Register_FCNTL, &ui_.Range_Begin, &ui_.Range_End};
}

void BusyState::setCursors(Cursor c) {
    for (Control* control : hourglassControls()) control->setCursor(c);
}

void BusyState::EnterBusyMode() {
    auto controls = savedControls();
    // Only the step from 0 to 1 saves. At a second entry most flags would already read false, and
    // saving them would lose the real ones.
    if (depth_++ == 0) {
        std::array<bool, kSavedControlCount> states{};
        for (std::size_t i = 0; i < controls.size(); ++i) states[i] = controls[i]->enabled();
        saved_ = states;
    }
    for (Control* c : controls) c->setEnabled(false);
    // ReloadButton is not among the saved controls; it has to be live here to serve as CANCEL.
    ui_.ReloadButton.setEnabled(true);
    state_.Busy = true;
    ui_.ReloadButton.setCaption("CANCEL");
    ui_.ReloadButton.setFontColour(colours::red);
    setCursors(Cursor::Hourglass);
    ui_.ReloadButton.repaint();
}

void BusyState::LeaveBusyMode() {
    if (depth_ > 1) {
        --depth_;
        return;
    }
    // Reached from depth 1 and from a stray call at 0; assigning 0 instead of decrementing keeps
    // the latter from giving -1.
    depth_ = 0;
    if (saved_) {
        auto controls = savedControls();
        for (std::size_t i = 0; i < controls.size(); ++i) controls[i]->setEnabled((*saved_)[i]);
    }
    ui_.ReloadButton.setCaption("RELOAD");
    ui_.ReloadButton.setFontColour(colours::black);
    ui_.ReloadButton.repaint();
    ui_.ReloadButton.setEnabled(!state_.LastHexFile.empty());
    state_.Busy = false;
    state_.DumpRunning = false;
    setCursors(Cursor::Default);
    saved_.reset();
    // Comes last, with depth_ at 0 and saved_ empty, so the callback may enter the busy state
    // again.
    if (onLeft) onLeft();
}

bool BusyState::operationUnderWay() const {
    // An empty std::function throws when called, so an unset workerRunning counts as no worker.
    return state_.Busy || state_.DumpRunning || (workerRunning && workerRunning());
}

}  // namespace qs
