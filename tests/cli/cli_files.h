// Files for the command line's tests: a temporary folder of their own and
// Intel HEX images written into it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/hex_text.h"
#include "support/temp_folder.h"

namespace qs::test {

// The command line tests' own folder.
class TempFolder : public TemporaryFolder {
public:
    TempFolder() : TemporaryFolder("quillstar-cli-test-") {}
};

// `size` bytes of a pattern that differs from one image seed to another.
inline std::vector<std::uint8_t> imageBytes(std::size_t size, unsigned seed = 7) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) % 251);
    return bytes;
}

// Records of 32 data bytes from address 0, then the end record.
inline std::string imageText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 32) {
        const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 32));
        text += hexRecordLine(static_cast<std::uint32_t>(at), {bytes.begin() + static_cast<std::ptrdiff_t>(at), end});
    }
    return text + ":00000001FF\r\n";
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qs::test
