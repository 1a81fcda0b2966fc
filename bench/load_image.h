// The image both load benchmarks send: 16 KiB of a fixed pattern in records
// of 32 data bytes, then the end record, as Intel HEX text with CR LF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::size_t kImageBytes = 16 * 1024;
inline constexpr std::size_t kRecordBytes = 32;

struct LoadImage {
    std::vector<std::uint8_t> bytes;  // what the flash holds after the load
    std::string text;
    std::size_t records = 0;  // the end record included: one answer each
};

inline std::string hexRecord(unsigned address, const std::uint8_t* data, std::size_t n) {
    char buf[8];
    std::string line = ":";
    unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF);
    auto put = [&](unsigned b) {
        std::snprintf(buf, sizeof buf, "%02X", b & 0xFF);
        line += buf;
    };
    put(static_cast<unsigned>(n));
    put(address >> 8);
    put(address & 0xFF);
    put(0);
    for (std::size_t i = 0; i < n; ++i) {
        put(data[i]);
        sum += data[i];
    }
    put(0x100 - (sum & 0xFF));
    return line + "\r\n";
}

inline LoadImage makeLoadImage() {
    LoadImage image;
    image.bytes.resize(kImageBytes);
    for (std::size_t i = 0; i < kImageBytes; ++i) image.bytes[i] = static_cast<std::uint8_t>((i * 31 + 7) % 251);
    for (std::size_t at = 0; at < kImageBytes; at += kRecordBytes)
        image.text += hexRecord(static_cast<unsigned>(at), image.bytes.data() + at, kRecordBytes);
    image.text += ":00000001FF\r\n";
    image.records = kImageBytes / kRecordBytes + 1;
    return image;
}

}  // namespace bench
