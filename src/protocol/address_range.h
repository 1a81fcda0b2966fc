// The rule for an address range that CRC, Dump and Display send: the window
// colours its range label by it and the command line refuses a range by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qs {

inline constexpr std::size_t kAddressDigits = 4;
// The highest end address, the same for every memory type.
inline constexpr std::int32_t kHighestAddress = 0x3FFF;

// Whether two field texts form a valid range: each at most four hex digits
// (either case; empty reads as 0), end at most 0x3FFF and not below begin.
// Blanks or any other character make it invalid.
bool rangeIsValid(std::string_view begin, std::string_view end);

}  // namespace qs
