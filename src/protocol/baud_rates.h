// The line rates a port is opened at: the window's port dialog lists them
// and the command line's --baud takes one of them, as the same texts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qs {

// "11520" and "5760" are entries of their own, not 115200 and 57600.
inline constexpr std::array<const char*, 32> kBaudTexts = {
    "115200", "57600", "28800", "19200", "14400", "11520", "9600", "7200", "5760", "5236", "4800",
    "4431",   "3600",  "2880",  "2618",  "2400",  "2215",  "1800", "1646", "1440", "1309", "1200",
    "1108",   "900",   "823",   "720",   "655",   "600",   "554",  "450",  "360",  "300"};

bool isListedBaudText(std::string_view text);

// A rate from a list text: its leading decimal digits (no digits: 0).
std::int32_t baudRateFromText(std::string_view text);

}  // namespace qs
