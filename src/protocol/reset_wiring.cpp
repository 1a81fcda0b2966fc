/*
 * Translates a reset wiring to and from its name, parses a pause length and turns the wanted reset
 * level into levels for DTR and RTS. Both name functions go through one table, so a name that was
 * accepted comes back unchanged from its wiring. The line setters are passed in by the caller, so
 * nothing here holds a port or any state.
 */
#include "protocol/reset_wiring.h"

#include <array>
#include <charconv>

namespace qs {
namespace {

constexpr std::string_view kInvertedSuffix = "-inverted";

struct LinesName {
    ResetLines lines;
    std::string_view name;
};
constexpr std::array<LinesName, 4> kLinesNames{
    {{ResetLines::Dtr, "dtr"}, {ResetLines::Rts, "rts"}, {ResetLines::Both, "both"}, {ResetLines::None, "none"}}};

}  // namespace

std::optional<ResetWiring> resetWiringForName(std::string_view name) {
    ResetWiring wiring;
    if (name.ends_with(kInvertedSuffix)) {
        wiring.inverted = true;
        // A bare "-inverted" leaves an empty name, which matches no table entry and gives nothing.
        name.remove_suffix(kInvertedSuffix.size());
    }
    for (const LinesName& n : kLinesNames) {
        if (n.name != name) continue;
        // An inverted "none" drives nothing: no such wiring.
        if (n.lines == ResetLines::None && wiring.inverted) return std::nullopt;
        wiring.lines = n.lines;
        return wiring;
    }
    return std::nullopt;
}

std::string resetWiringName(const ResetWiring& wiring) {
    std::string name;
    for (const LinesName& n : kLinesNames)
        if (n.lines == wiring.lines) name = n.name;
    // Written as plain "none" even with the flag set, since resetWiringForName refuses
    // "none-inverted".
    if (wiring.inverted && wiring.lines != ResetLines::None) name += kInvertedSuffix;
    return name;
}

std::optional<std::chrono::milliseconds> millisecondsIn(std::string_view text, std::chrono::milliseconds longest) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "200ms" fails on rest != end; empty
    // text, a leading space and overflow are refused too.
    if (error != std::errc() || rest != end || value < 1 || value > longest.count()) return std::nullopt;
    return std::chrono::milliseconds(value);
}

bool driveResetLines(const ResetWiring& wiring, bool high, FunctionRef<bool(bool)> setDtr,
                     FunctionRef<bool(bool)> setRts) {
    // Inverted wiring flips the level: high = true gives true != true, so the line itself goes
    // low.
    const bool level = high != wiring.inverted;
    bool reached = false;
    // The setter stands left of || so that it runs even when reached is already true; the other
    // way round, Both would skip RTS once DTR had worked.
    if (wiring.lines == ResetLines::Dtr || wiring.lines == ResetLines::Both) reached = setDtr(level) || reached;
    if (wiring.lines == ResetLines::Rts || wiring.lines == ResetLines::Both) reached = setRts(level) || reached;
    return reached;
}

}  // namespace qs
