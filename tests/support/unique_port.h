// A port name of this run alone, for tests of the window's local socket:
// its endpoint is nobody else's, whichever tests run at once.
#pragma once

#include <atomic>
#include <random>
#include <string>

namespace qs::test {

inline std::string uniquePort() {
    static const unsigned run = std::random_device{}();
    static std::atomic<int> next{0};
    return "qs-socket-test-" + std::to_string(run) + "-" + std::to_string(next++);
}

}  // namespace qs::test
