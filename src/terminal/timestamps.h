// Timestamps on the terminal's lines: the local time as "hh:mm:ss.mmm "
// before the first character of a line.
//
// ASCII: every line that receives its first character gets the time of the
// chunk that brought it. HEX and MIXED, which break their own lines at a
// width or a line feed: only a display line that starts a chunk arriving
// after more than kStampPause without data gets one, so a burst of bytes
// reads as one stamped block.
//
// A stamp belongs to the display, not to the data: the display step takes
// it off the last line before it applies backspaces and the HEX layout, and
// puts it back after, so neither reaches into it and the HEX line width
// stays 28 bytes. A line is taken as stamped when it begins with the stamp's
// pattern.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal_clock.h"

namespace qs {

class Timestamper {
public:
    static constexpr std::size_t kStampLength = 13;  // "hh:mm:ss.mmm "
    static constexpr std::chrono::milliseconds kStampPause{100};

    // "hh:mm:ss.mmm " for a local time of day (wraps at 24 hours).
    static std::string format(std::chrono::milliseconds timeOfDay);
    // kStampLength when `line` begins with a stamp, else 0.
    static std::size_t prefixLength(std::string_view line);

    // out := prefix, then `shown` (a last line without its stamp, whose
    // first oldLength characters were shown before) with a stamp of `at`
    // before each line that starts in the new part: at its beginning when
    // the old line was wholly empty, and, when everyLine, after every CR LF
    // whose LF is new and that has a character after it. Without
    // everyLine the first stamp needs a pause of more than kStampPause since
    // the chunk before. Records `at` as the time of the latest data.
    void stamp(std::string& out, std::string_view prefix, std::string_view shown, std::size_t oldLength,
               bool oldLineEmpty, bool everyLine, const Moment& at);

    // Forgets the latest data: the next chunk counts as after a pause.
    void reset() { lastData_.reset(); }

private:
    std::optional<std::chrono::steady_clock::time_point> lastData_;
};

}  // namespace qs
