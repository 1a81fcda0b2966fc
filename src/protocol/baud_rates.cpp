/*
 * Matches rate texts exactly against kBaudTexts and turns leading digits into a number without
 * overflow.
 */
#include "protocol/baud_rates.h"

#include <algorithm>
#include <limits>

namespace qs {

bool isListedBaudText(std::string_view text) {
    return std::any_of(kBaudTexts.begin(), kBaudTexts.end(), [&](const char* listed) { return text == listed; });
}

std::int32_t baudRateFromText(std::string_view text) {
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow; "9999999999" gives
        // 2147483647.
        if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace qs
