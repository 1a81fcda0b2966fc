// The local calendar time of a moment, thread-safe on either system.
#pragma once

#include <ctime>

namespace qs {

inline std::tm localCalendarTime(std::time_t seconds) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

}  // namespace qs
