// The settings file "Quillstar_settings" beside the preferences file: the
// options that the preferences file's fixed format has no room for (the
// reset wiring and the break length), as lines of "name = value". The
// preferences file stays as it is.
//
//   reset-line = dtr        dtr, rts, both or none
//   reset-polarity = normal normal or inverted
//   reset-pulse-ms = 200    1 to 5000
//   loader-wait-ms = 200    1 to 5000
//   break-ms = 250          1 to 2000
//
// Lines starting with '#' and empty lines are skipped; a name not given
// keeps its default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serial/line_control.h"

namespace qs {

inline constexpr const char* kSettingsFileName = "Quillstar_settings";

// The options the text gives; nothing when a line cannot be read (an
// unknown name, a value out of range): the file is damaged.
std::optional<LineOptions> parseSettings(std::string_view text);
std::string formatSettings(const LineOptions& options);

enum class SettingsRead { Missing, Read, Damaged };
// Reads the file in `folder` into `options` (untouched unless Read).
SettingsRead readSettingsFile(const std::string& folder, LineOptions& options);
// Replaces the file in one step; false when it could not be written.
bool writeSettingsFile(const std::string& folder, const LineOptions& options);

}  // namespace qs
