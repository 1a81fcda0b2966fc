/*
 * Writes a time of day as a fixed 13-character prefix, recognises that prefix, and puts it before
 * the lines that start in newly shown text. The first two keep no state; stamp remembers when the
 * latest chunk came, to tell a pause from a running burst.
 */
#include "terminal/timestamps.h"

#include <cstring>

namespace qs {
namespace {

constexpr long long kDayMs = 24LL * 60 * 60 * 1000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// v must be 0 to 99, or the characters are not digits.
void twoDigits(char* out, long long v) {
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
}

}  // namespace

std::string Timestamper::format(std::chrono::milliseconds timeOfDay) {
    // The remainder keeps the sign, so a negative time needs a day added: -1 becomes 23:59:59.999.
    // 3723045 gives "01:02:03.045 ".
    long long ms = timeOfDay.count() % kDayMs;
    if (ms < 0) ms += kDayMs;
    std::string s = "00:00:00.000 ";
    twoDigits(&s[0], ms / 3600000);
    twoDigits(&s[3], ms / 60000 % 60);
    twoDigits(&s[6], ms / 1000 % 60);
    s[9] = static_cast<char>('0' + ms % 1000 / 100);
    twoDigits(&s[10], ms % 100);
    return s;
}

std::size_t Timestamper::prefixLength(std::string_view line) {
    // A 9 stands for any digit and the ranges are not checked, so data such as "99:99:99.999 "
    // passes too.
    static constexpr char kPattern[] = "99:99:99.999 ";
    if (line.size() < kStampLength) return 0;
    for (std::size_t i = 0; i < kStampLength; ++i) {
        const bool ok = kPattern[i] == '9' ? isDigit(line[i]) : line[i] == kPattern[i];
        if (!ok) return 0;
    }
    return kStampLength;
}

// out is overwritten first, so shown must not be a view into it.
void Timestamper::stamp(std::string& out, std::string_view prefix, std::string_view shown, std::size_t oldLength,
                        bool oldLineEmpty, bool everyLine, const Moment& at) {
    // The steady clock measures the pause, so setting the system time does not matter. Exactly
    // kStampPause is not yet a pause.
    const bool pause = !lastData_ || at.steady - *lastData_ > kStampPause;
    lastData_ = at.steady;
    const std::string stamp = format(at.timeOfDay);
    const std::size_t n = shown.size();
    // The text may have become shorter than what was shown before.
    const std::size_t from = std::min(oldLength, n);

    out.assign(prefix);
    out.append(shown.substr(0, from));
    if (oldLineEmpty && from < n && (everyLine || pause)) out.append(stamp);
    if (!everyLine) {
        out.append(shown.substr(from));
        return;
    }
    std::size_t copied = from;
    std::size_t search = from;
    while (search < n) {
        const void* hit = std::memchr(shown.data() + search, '\n', n - search);
        if (!hit) break;
        const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(hit) - shown.data());
        search = lf + 1;
        // The CR may lie in the old part, so a CR LF split between chunks counts. An LF at the
        // very end gets no stamp, as its next line has no character yet. "ab\r\ncd" on an empty
        // line becomes stamp, "ab\r\n", stamp, "cd".
        if (lf == 0 || shown[lf - 1] != '\r' || lf + 1 == n) continue;
        out.append(shown.substr(copied, lf + 1 - copied));
        out.append(stamp);
        copied = lf + 1;
    }
    out.append(shown.substr(copied));
}

}  // namespace qs
