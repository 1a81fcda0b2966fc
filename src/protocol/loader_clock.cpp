/*
 * Hands every caller the same stateless clock, built once on first use even if several threads ask
 * together.
 */
#include "protocol/loader_clock.h"

#include <thread>

namespace qs {
namespace {

class SystemClock final : public LoaderClock {
public:
    void pause(std::chrono::milliseconds length) override { std::this_thread::sleep_for(length); }
};

}  // namespace

LoaderClock& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace qs
