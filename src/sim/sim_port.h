// The "SIM" port's line: an optional USB serial adapter model between the
// simulated chip and the host, for measuring what an adapter's receive
// latency costs a load.
//
// A USB adapter collects the bytes its UART receives and passes them to the
// host when its latency timer runs out: `latencyTimer` after the first byte
// it holds (16 ms on FTDI chips by default), or `lowLatencyTimer` once the
// driver has been asked for low latency. The SIM port asks for it at open
// just as the termios backend does, and gets it when `hasLowLatencyMode`.
// Without a model (the default) every byte is readable as it arrives.
// An adapter without `hasDtrLine` (three wires, or a pseudo-terminal's
// stand-in) refuses DTR changes and the chip never sees one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/tx9q52.h"

namespace qs::sim {

struct UsbAdapterModel {
    std::chrono::milliseconds latencyTimer{16};
    std::chrono::milliseconds lowLatencyTimer{1};
    bool hasLowLatencyMode = true;
    bool hasDtrLine = true;
};

// The adapter of SIM ports opened from now on; nullopt for none.
void setSimAdapterModel(std::optional<UsbAdapterModel> model);

// How the board wires the chip's reset input to the adapter: to DTR (the
// default) or RTS, straight or through an inverting transistor. The chip
// runs while its input is high and is held in reset while it is low; the
// other modem line reaches nothing.
struct BoardResetWiring {
    enum class Line { Dtr, Rts };
    Line line = Line::Dtr;
    bool inverted = false;
};

// The wiring of SIM ports opened from now on.
void setSimResetWiring(BoardResetWiring wiring);

// The adapter's timer over the chip's output: bytes are held until `hold`
// has passed since the first of them reached the adapter.
class ReceiveHold {
public:
    explicit ReceiveHold(std::chrono::nanoseconds hold) : hold_(hold) {}

    // When the bytes now queued by the chip are passed on; nullopt when the
    // chip has queued nothing.
    std::optional<Clock::time_point> releaseTime(const Tx9q52& chip) const;
    // Takes up to max bytes passed on by `now`: every byte that reached the
    // adapter by the release time of the first, once that time has come.
    std::size_t take(Tx9q52& chip, std::uint8_t* buf, std::size_t max, Clock::time_point now) const;

private:
    std::chrono::nanoseconds hold_;
};

}  // namespace qs::sim
