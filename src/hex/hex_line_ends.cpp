#include "hex/hex_line_ends.h"

#include <cstddef>
#include <string_view>

namespace qs {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kEndOfFileMark = '\x1A';
constexpr std::string_view kCrLf = "\r\n";
// A tail of a CR and at most one character after it is left alone: the
// check takes that character for the LF, so such a text may pass already.
constexpr std::size_t kLastLineEndChars = 2;

bool isLoneLineFeed(const std::string& text, std::size_t at) { return at == 0 || text[at - 1] != kCr; }

std::size_t countLoneLineFeeds(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find(kLf); at != std::string::npos; at = text.find(kLf, at + 1)) {
        if (isLoneLineFeed(text, at)) ++count;
    }
    return count;
}

// One new text, built in runs between the lone LFs.
void addCarriageReturns(std::string& text, std::size_t loneLineFeeds) {
    std::string out;
    out.reserve(text.size() + loneLineFeeds);
    std::size_t from = 0;
    for (std::size_t at = text.find(kLf); at != std::string::npos; at = text.find(kLf, at + 1)) {
        if (!isLoneLineFeed(text, at)) continue;
        out.append(text, from, at - from);
        out += kCr;
        from = at;  // the LF goes with the next run
    }
    out.append(text, from);
    text.swap(out);
}

bool isTailFiller(char c) { return c == kCr || c == kLf || c == ' ' || c == '\t' || c == kEndOfFileMark; }

bool tidyTail(std::string& text) {
    std::size_t start = text.size();
    while (start > 0 && isTailFiller(text[start - 1])) --start;
    const std::size_t run = text.size() - start;
    // A text of filler alone has no last record to tidy after: it stays and
    // fails the check, rather than pass as an empty file.
    if (run == 0 || start == 0) return false;
    if (text[start] == kCr && run <= kLastLineEndChars) return false;
    text.resize(start);
    text += kCrLf;
    return true;
}

}  // namespace

bool normaliseLineEnds(std::string& text) {
    const std::size_t loneLineFeeds = countLoneLineFeeds(text);
    if (loneLineFeeds > 0) addCarriageReturns(text, loneLineFeeds);
    const bool tidied = tidyTail(text);
    return loneLineFeeds > 0 || tidied;
}

}  // namespace qs
