// The chip's three memories and the loader command each operation uses on
// them. The window's memory type label and the command line's --memory both
// choose one of these; what may be done on which memory is decided here.
#pragma once

#include <string_view>

namespace qs {

enum class MemoryType : int { Flash = 0, External = 1, Encryption = 2 };

// The memory's name as the window's label and the command line show it.
constexpr std::string_view memoryName(MemoryType type) {
    switch (type) {
        case MemoryType::External:
            return "External";
        case MemoryType::Encryption:
            return "Encryption";
        case MemoryType::Flash:
            break;
    }
    return "Flash";
}

// Encryption memory can be neither read back nor summed.
constexpr bool canReadBack(MemoryType type) { return type != MemoryType::Encryption; }

// Load: "L" ("LB" blind), "LX", "LE". Verify: "V", "VX", "VE".
constexpr std::string_view loadCommand(MemoryType type, bool loadBlind) {
    switch (type) {
        case MemoryType::External:
            return "LX";
        case MemoryType::Encryption:
            return "LE";
        case MemoryType::Flash:
            break;
    }
    return loadBlind ? "LB" : "L";
}

constexpr std::string_view verifyCommand(MemoryType type) {
    switch (type) {
        case MemoryType::External:
            return "VX";
        case MemoryType::Encryption:
            return "VE";
        case MemoryType::Flash:
            break;
    }
    return "V";
}

// The range commands, with their trailing blank: flash has the plain
// command, every other memory the X one.
constexpr std::string_view crcCommandPrefix(MemoryType type) { return type == MemoryType::Flash ? "C " : "CX "; }
constexpr std::string_view dumpCommandPrefix(MemoryType type) { return type == MemoryType::Flash ? "D " : "DX "; }

}  // namespace qs
