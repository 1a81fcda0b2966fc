// The loader layer's clock: its fixed pauses (a reset's pulse, the loader's
// start, the echo after a mode command) go through it, so that a test can
// step time instead of sleeping. Waits for bytes use the router's events and
// end when the bytes come.
#pragma once

#include <chrono>

namespace qs {

class LoaderClock {
public:
    virtual ~LoaderClock() = default;
    virtual void pause(std::chrono::milliseconds length) = 0;
};

// The real clock: pause sleeps the calling thread.
LoaderClock& systemClock();

}  // namespace qs
