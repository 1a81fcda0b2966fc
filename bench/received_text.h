// What the display benchmarks feed the terminal: a shell that shows nothing,
// and printable lines of varying text, as a chip's output would come.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/shell.h"

namespace qs::bench {

class SilentShell : public Shell {
public:
    void messageBox(BoxKind, const std::string&) override {}
    std::optional<std::string> chooseFile(const std::string&) override { return std::nullopt; }
    std::optional<std::string> chooseSaveFile(const std::string&) override { return std::nullopt; }
    void showHelp(const std::string&) override {}
    void beep() override {}
};

inline constexpr std::size_t kLineChars = 72;  // a typical line of chip output, then CR LF

inline std::string receivedText(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + kLineChars + 2);
    for (std::size_t line = 0; text.size() < bytes; ++line) {
        for (std::size_t i = 0; i < kLineChars; ++i) text.push_back(static_cast<char>(' ' + (line * 7 + i) % 95));
        text += "\r\n";
    }
    text.resize(bytes);
    return text;
}

}  // namespace qs::bench
