// Intel HEX records as text, for tests of everything that sends, checks or
// reads them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::test {

// One record without its line end: ':', count, address, type, data and the
// checksum, which is computed unless one is given (to make a bad one).
inline std::string hexRecordText(std::uint32_t address, std::uint32_t type, const std::vector<std::uint8_t>& data,
                                 bool upperCase = true, int checksum = -1) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string line(1, ':');
    auto put = [&](std::uint32_t v) {
        line += digits[(v >> 4) & 0xF];
        line += digits[v & 0xF];
    };
    std::uint32_t sum = static_cast<std::uint32_t>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    put(static_cast<std::uint32_t>(data.size()));
    put((address >> 8) & 0xFF);
    put(address & 0xFF);
    put(type);
    for (std::uint8_t b : data) {
        put(b);
        sum += b;
    }
    put(checksum >= 0 ? static_cast<std::uint32_t>(checksum) : (0x100 - (sum & 0xFF)) & 0xFF);
    return line;
}

// The same record, upper case, with its CR LF.
inline std::string hexRecordLine(std::uint32_t address, const std::vector<std::uint8_t>& data, std::uint32_t type = 0) {
    return hexRecordText(address, type, data) + "\r\n";
}

}  // namespace qs::test
