/*
 * Turns the reset wiring and break length into lines of text and back, and reads or replaces the
 * file that holds them. Reading passes the whole file's bytes to parseSettings, which starts from
 * the defaults and lets takeSetting change one option per line. A single unreadable line refuses
 * the entire text, so the caller's options change completely or not at all. Writing names all five
 * settings that takeSetting knows.
 */
#include "app/settings_file.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/whole_file.h"

namespace qs {
namespace {

// Carriage returns count as blanks, so a line ending in CR LF reads like one ending in LF.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// One "name = value" line into `options`; false when it cannot be read.
bool takeSetting(std::string_view name, std::string_view value, LineOptions& options) {
    ResetWiring& w = options.wiring;
    if (name == "reset-line") {
        const std::optional<ResetWiring> named = resetWiringForName(value);
        // Polarity has its own line, so a name that carries inversion is refused here. Only the
        // lines are copied: taking all of `named` would undo a polarity or pause read earlier.
        if (!named || named->inverted) return false;
        w.lines = named->lines;
        return true;
    }
    if (name == "reset-polarity") {
        if (value != "normal" && value != "inverted") return false;
        w.inverted = value == "inverted";
        return true;
    }
    std::chrono::milliseconds* field = name == "reset-pulse-ms"   ? &w.pulse
                                       : name == "loader-wait-ms" ? &w.loaderWait
                                       : name == "break-ms"       ? &options.breakLength
                                                                  : nullptr;
    if (!field) return false;
    // The address in `field` picks the limit as well as the target, so a new duration needs a look
    // at both choices.
    const auto longest = field == &options.breakLength ? LineOptions::kLongestBreak : ResetWiring::kLongestPause;
    const auto ms = millisecondsIn(value, longest);
    if (!ms) return false;
    *field = *ms;
    return true;
}

std::string settingsPath(const std::string& folder) {
    return folder.empty() ? std::string(kSettingsFileName) : folder + kPathSeparator + kSettingsFileName;
}

}  // namespace

std::optional<LineOptions> parseSettings(std::string_view text) {
    LineOptions options;
    while (!text.empty()) {
        // Without a final newline find gives npos, which is clipped to the size: "a=1" gives end
        // 3, and the clipped end + 1 below then empties the text and ends the loop.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        if (!takeSetting(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)), options))
            return std::nullopt;
    }
    // An inverted "none" drives nothing: no such wiring.
    if (options.wiring.lines == ResetLines::None) options.wiring.inverted = false;
    return options;
}

std::string formatSettings(const LineOptions& options) {
    const ResetWiring& w = options.wiring;
    // The name is asked for with the inversion cleared, because takeSetting refuses an inverted
    // name on the reset-line line.
    ResetWiring lines = w;
    lines.inverted = false;
    return "# Quillstar settings: Options, Reset wiring.\n"
           "reset-line = " +
           resetWiringName(lines) + "\nreset-polarity = " + (w.inverted ? "inverted" : "normal") +
           "\nreset-pulse-ms = " + std::to_string(w.pulse.count()) +
           "\nloader-wait-ms = " + std::to_string(w.loaderWait.count()) +
           "\nbreak-ms = " + std::to_string(options.breakLength.count()) + "\n";
}

SettingsRead readSettingsFile(const std::string& folder, LineOptions& options) {
    const WholeFile file = readWholeFile(settingsPath(folder));
    if (file.status == WholeFile::Status::NotOpened) return SettingsRead::Missing;
    if (file.status != WholeFile::Status::Read) return SettingsRead::Damaged;
    const std::optional<LineOptions> read = parseSettings(file.bytes);
    if (!read) return SettingsRead::Damaged;
    options = *read;
    return SettingsRead::Read;
}

bool writeSettingsFile(const std::string& folder, const LineOptions& options) {
    return replaceFile(settingsPath(folder), formatSettings(options));
}

}  // namespace qs
