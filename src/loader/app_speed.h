// Options, "After a load: Run at": "off" (the default) or one of the port
// dialog's rates. After a load or a reload that succeeded, the Run sequence
// runs and the port switches to that rate, the port label showing it, so
// that the firmware's output reads at its own speed. The next LOADER or
// RELOAD first goes back to the loader's rate (the dialog's). Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "window/main_controls.h"

namespace qs {

class HexLoad;
class LoaderControls;
class PortSelection;
class SerialLink;

class AppSpeed {
public:
    static constexpr int kRadioGroup = 3;

    // Fills the Afteraload1 menu: "off", then the rates.
    AppSpeed(MainControls& ui, SerialLink& serial, PortSelection& ports, LoaderControls& loader, HexLoad& hexLoad);
    ~AppSpeed();
    AppSpeed(const AppSpeed&) = delete;
    AppSpeed& operator=(const AppSpeed&) = delete;

    // The menu's items, "off" first.
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
    // The chosen rate; 0 for off.
    std::int32_t rate() const { return rate_; }
    // Whether the port runs at the firmware's rate now.
    bool atAppRate() const { return atAppRate_; }

    // An operation has left the busy state (called after its own last
    // steps): when it was a load that succeeded, the chip is run and the
    // port switched.
    void operationEnded();
    // Before LOADER and RELOAD: the loader's rate again.
    void backToLoaderRate();

private:
    void choose(std::size_t index);
    void runAtAppRate();

    MainControls& ui_;
    SerialLink& serial_;
    PortSelection& ports_;
    LoaderControls& loader_;
    HexLoad& hexLoad_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    std::int32_t rate_ = 0;
    bool atAppRate_ = false;
    unsigned long handledLoads_ = 0;  // HexLoad's count of started workers already judged
};

}  // namespace qs
