// A port's traffic written to a file as it happens, for finding out what
// went on between the program and the chip: one line per burst of bytes
// sent or received, and one per decision the loader layer takes and per
// change of the DTR line, each with the microseconds since the trace began.
//
//       1042 > 4C 0D 0A                                         L..
//       5210 < 0D 0A 3E                                         ..>
//     214388 # record 3 refused S
//
// The time is right-aligned in kTimeWidth columns (wider once it needs
// more), then a blank, the direction ('>' sent, '<' received, '#' a
// decision) and a blank; a burst follows as kBytesPerLine bytes a line in
// hex, padded to full width, two blanks and the same bytes as text (bytes
// outside printable ASCII as '.'). Longer bursts go on in further lines of
// the same time.
//
// Every line is written whole and flushed at once (a burst's lines in one
// write), so the trace of a process that crashed or was killed still ends
// with complete lines.
//
// Thread-safe: any thread may write while another starts or stops the
// trace. Its own mutex, separate from the router's, is held only to write a
// line. While no trace runs, each call costs one flag read.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace qs {

class ByteTrace {
public:
    static constexpr std::size_t kTimeWidth = 10;
    static constexpr std::size_t kBytesPerLine = 16;
    static constexpr char kSent = '>';
    static constexpr char kReceived = '<';
    static constexpr char kDecision = '#';

    ByteTrace() = default;
    ~ByteTrace();
    ByteTrace(const ByteTrace&) = delete;
    ByteTrace& operator=(const ByteTrace&) = delete;

    // Creates or empties `path` and begins a trace there, its time at 0; a
    // trace already running ends first. False when the file cannot be
    // created: no trace runs then.
    bool start(const std::string& path);
    // Ends the trace and closes its file; nothing when none runs.
    void stop();
    bool active() const { return active_.load(std::memory_order_relaxed); }

    void sent(const std::uint8_t* bytes, std::size_t n) {
        if (active()) writeBurst(kSent, bytes, n);
    }
    void sent(std::string_view bytes) { sent(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()); }
    void received(const std::uint8_t* bytes, std::size_t n) {
        if (active()) writeBurst(kReceived, bytes, n);
    }
    // One decision line made of `parts` (texts, numbers and letters), put
    // together only while a trace runs.
    template <class... Parts>
    void decision(const Parts&... parts) {
        if (!active()) return;
        std::string text;
        (append(text, parts), ...);
        writeDecision(text);
    }

private:
    static void append(std::string& text, std::string_view part) { text += part; }
    static void append(std::string& text, const char* part) { text += part; }
    static void append(std::string& text, const std::string& part) { text += part; }
    static void append(std::string& text, char part) { text += part; }
    static void append(std::string& text, int part) { text += std::to_string(part); }
    static void append(std::string& text, long long part) { text += std::to_string(part); }
    static void append(std::string& text, std::size_t part) { text += std::to_string(part); }

    void writeBurst(char direction, const std::uint8_t* bytes, std::size_t n);
    void writeDecision(std::string_view text);
    // The time column and the direction; under mutex_.
    std::string linePrefix(char direction) const;
    // Writes and flushes whole lines; under mutex_.
    void writeLines(const std::string& lines);

    std::mutex mutex_;
    std::FILE* file_ = nullptr;  // under mutex_
    std::chrono::steady_clock::time_point began_;
    std::atomic<bool> active_{false};
};

}  // namespace qs
