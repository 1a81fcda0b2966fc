// Intel HEX texts and files for the load, verify and reload scenarios.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/hex_text.h"

namespace qs::test {

// One record, upper-case digits, CR LF.
inline std::string hexRecord(unsigned address, const std::vector<std::uint8_t>& data, unsigned type = 0) {
    return hexRecordLine(address, data, type);
}

inline constexpr const char* kEndRecordLine = ":00000001FF\r\n";

// `image` at `base` in records of `perRecord` bytes, then the end record.
inline std::string hexImage(const std::vector<std::uint8_t>& image, unsigned base = 0, std::size_t perRecord = 16) {
    std::string text;
    for (std::size_t at = 0; at < image.size(); at += perRecord) {
        const std::size_t n = std::min(perRecord, image.size() - at);
        text += hexRecord(base + static_cast<unsigned>(at),
                          std::vector<std::uint8_t>(image.begin() + static_cast<long>(at),
                                                    image.begin() + static_cast<long>(at + n)));
    }
    return text + kEndRecordLine;
}

// n bytes that differ from erased flash and from each other's neighbours.
inline std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed = 1) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed * 13) % 251);
    return bytes;
}

inline void writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace qs::test
