// How the adapter's modem lines reach the chip's reset: which line (DTR as
// the design has it, RTS, both, or none), whether a transistor inverts it,
// how long a reset pulse lasts and how long the loader takes to start after
// it. The loader layer speaks of the reset line's level (high: the chip
// runs; low: it is held in reset); the wiring turns that into line levels.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/function_ref.h"

namespace qs {

enum class ResetLines { Dtr, Rts, Both, None };

struct ResetWiring {
    static constexpr std::chrono::milliseconds kLongestPause{5000};

    ResetLines lines = ResetLines::Dtr;
    bool inverted = false;
    std::chrono::milliseconds pulse{200};       // held low for a reset
    std::chrono::milliseconds loaderWait{200};  // from the release to the first CR LF
    bool operator==(const ResetWiring&) const = default;
};

// The names the command line and the settings file use: dtr, rts, both,
// none; with "-inverted" after dtr, rts or both for an inverted line.
std::optional<ResetWiring> resetWiringForName(std::string_view name);
std::string resetWiringName(const ResetWiring& wiring);

// A whole number of milliseconds from 1 to `longest`, as the dialog and the
// settings file take a pause or a break length; nothing otherwise.
std::optional<std::chrono::milliseconds> millisecondsIn(std::string_view text, std::chrono::milliseconds longest);

// Drives the wired lines so that the reset line is `high` (each one
// inverted where the wiring says so). Returns whether a line took the
// level: false for ResetLines::None and for a device without modem lines.
bool driveResetLines(const ResetWiring& wiring, bool high, FunctionRef<bool(bool)> setDtr,
                     FunctionRef<bool(bool)> setRts);

}  // namespace qs
