// Reads a byte trace (protocol/byte_trace.h) back for tests: the bytes of
// its sent and received lines, each direction joined in order, and its
// decision lines. Reads by the columns the trace's header describes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/byte_trace.h"

namespace qs::test {

struct ReadTrace {
    std::string sent;
    std::string received;
    std::vector<std::string> decisions;  // their text, after the '#'
    std::vector<long long> times;        // each line's, in order
    bool wellFormed = true;              // every line in the trace's columns
};

inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline ReadTrace readTrace(const std::string& path) {
    ReadTrace trace;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    constexpr std::size_t kHexWidth = ByteTrace::kBytesPerLine * 3 - 1;
    while (std::getline(in, line)) {
        const std::size_t timeEnd = line.find_first_not_of(' ') == std::string::npos
                                        ? std::string::npos
                                        : line.find(' ', line.find_first_not_of(' '));
        if (timeEnd == std::string::npos || timeEnd < ByteTrace::kTimeWidth || line.size() < timeEnd + 3) {
            trace.wellFormed = false;
            continue;
        }
        trace.times.push_back(std::stoll(line.substr(0, timeEnd)));
        const char direction = line[timeEnd + 1];
        const std::string rest = line.substr(timeEnd + 3);
        if (direction == ByteTrace::kDecision) {
            trace.decisions.push_back(rest);
            continue;
        }
        if (direction != ByteTrace::kSent && direction != ByteTrace::kReceived) {
            trace.wellFormed = false;
            continue;
        }
        std::string bytes;
        for (std::size_t at = 0; at + 1 < kHexWidth && at + 1 < rest.size() && rest[at] != ' '; at += 3) {
            const int high = hexValue(rest[at]);
            const int low = hexValue(rest[at + 1]);
            if (high < 0 || low < 0) trace.wellFormed = false;
            bytes.push_back(static_cast<char>(high * 16 + low));
        }
        // The text column repeats the bytes, printable ones as they are.
        const std::string text = rest.size() >= kHexWidth + 2 ? rest.substr(kHexWidth + 2) : std::string();
        if (text.size() != bytes.size()) trace.wellFormed = false;
        for (std::size_t i = 0; i < text.size() && i < bytes.size(); ++i) {
            const auto b = static_cast<std::uint8_t>(bytes[i]);
            if (text[i] != (b >= 0x20 && b <= 0x7E ? bytes[i] : '.')) trace.wellFormed = false;
        }
        (direction == ByteTrace::kSent ? trace.sent : trace.received) += bytes;
    }
    return trace;
}

}  // namespace qs::test
