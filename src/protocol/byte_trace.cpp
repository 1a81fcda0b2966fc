/*
 * Turns bursts and decisions into finished text lines and writes them to one file under mutex_.
 * active_ is only the cheap test made before taking the lock; file_, read under the lock, decides
 * whether a line is written. start opens the new file before it takes the lock, then closes the
 * old one and sets the origin that linePrefix measures times from.
 */
#include "protocol/byte_trace.h"

#include <algorithm>

namespace qs {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// 16 * 3 - 1 = 47 columns, since no blank follows the last byte.
constexpr std::size_t kHexWidth = ByteTrace::kBytesPerLine * 3 - 1;  // "HH" and a blank between
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;

}  // namespace

ByteTrace::~ByteTrace() { stop(); }

bool ByteTrace::start(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = file;
    if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
    began_ = std::chrono::steady_clock::now();
    active_ = file_ != nullptr;
    if (file_) writeLines(linePrefix(kDecision) + "trace began: > sent, < received, # decision; times in microseconds\n");
    return file_ != nullptr;
}

void ByteTrace::stop() {
    std::lock_guard lock(mutex_);
    active_ = false;
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
}

std::string ByteTrace::linePrefix(char direction) const {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began_).count();
    std::string time = std::to_string(micros);
    // The comparison keeps the unsigned difference from wrapping once the time has more than ten
    // digits.
    std::string prefix(kTimeWidth > time.size() ? kTimeWidth - time.size() : 0, ' ');
    prefix += time;
    prefix += ' ';
    prefix += direction;
    prefix += ' ';
    return prefix;
}

void ByteTrace::writeLines(const std::string& lines) {
    // Unbuffered: this is one write to the file, never a part of a line
    // left in a buffer or split across two.
    std::fwrite(lines.data(), 1, lines.size(), file_);
}

void ByteTrace::writeBurst(char direction, const std::uint8_t* bytes, std::size_t n) {
    std::lock_guard lock(mutex_);
    // Tested again under the lock, because the trace may have stopped since the caller saw
    // active().
    if (!file_ || n == 0) return;
    const std::string prefix = linePrefix(direction);
    // A burst's lines go out in one write: a system call each would cost
    // the load its pace.
    std::string lines;
    for (std::size_t from = 0; from < n; from += kBytesPerLine) {
        const std::size_t count = std::min(kBytesPerLine, n - from);
        lines += prefix;
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t b = bytes[from + i];
            if (i > 0) lines += ' ';
            lines += kHexDigits[b >> 4];
            lines += kHexDigits[b & 0x0F];
            text += b >= kFirstPrintable && b <= kLastPrintable ? static_cast<char>(b) : '.';
        }
        // Pads a short line so that the text column stays aligned: 3 bytes take 8 columns, so 39
        // blanks bring them to 47.
        lines.append(kHexWidth - (count * 3 - 1), ' ');
        lines += "  ";
        lines += text;
        lines += '\n';
    }
    writeLines(lines);
}

void ByteTrace::writeDecision(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (!file_) return;
    std::string line = linePrefix(kDecision);
    line += text;
    line += '\n';
    writeLines(line);
}

}  // namespace qs
