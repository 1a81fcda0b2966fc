// Sending bytes with pauses, for chips without flow control: a worker that
// writes one byte at a time and waits the character delay after each byte,
// or the line delay after a byte that ends a line (LF, or a CR that no LF
// follows). Each wait ends early when the send is cancelled (a condition
// variable with a deadline, through TerminalClock), so CANCEL stops it
// before its next byte.
//
// Threads. Execute runs on the worker. It enters the busy state through
// runOnMain at its start (RELOAD turns into CANCEL) and leaves it the same
// way at its end; progress and verdict lines go through the terminal's own
// hand-over. Whoever waits for the end on the main thread serves hand-overs
// meanwhile (WorkerThread::waitServing); the destructor does so.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/main_thread.h"
#include "platform/worker_thread.h"
#include "terminal/terminal_clock.h"

namespace qs {

class BusyState;
class Terminal;

struct Pacing {
    std::chrono::milliseconds charDelay{0};
    std::chrono::milliseconds lineDelay{0};
    // No delay at all: bytes go in one block, as without pacing.
    bool off() const { return charDelay.count() == 0 && lineDelay.count() == 0; }
};

// The wait after bytes[i]: none after the last byte.
std::chrono::milliseconds pauseAfter(std::string_view bytes, std::size_t i, const Pacing& pacing);

class PacedSender final : public WorkerThread {
public:
    static constexpr std::string_view kProgressPrefix = "Sending file: ";

    struct Links {
        MainThread& main;
        Terminal& terminal;
        BusyState& busy;
        TerminalClock& clock;
        std::function<bool(std::uint8_t)> sendByte;  // called on the worker
    };
    enum class Outcome { Running, Sent, Stopped };

    // Starts the thread at once. `progress`: show "Sending file: n %" on the
    // terminal's last line (Terminal::ShowProgressLine: received text goes
    // above it) and a verdict line at the end (a file); without it only a
    // stop is reported (the send line).
    PacedSender(Links links, std::string bytes, Pacing pacing, bool progress);
    // Waits for the end, serving hand-overs when on the main thread.
    ~PacedSender() override;

    // Any thread: no byte goes after the current one.
    void Cancel() { stop_.raise(); }
    Outcome outcome() const { return outcome_.load(); }
    std::size_t sentCount() const { return sent_.load(); }

    // "Sending file: 57 %".
    static std::string progressLine(long percent);

protected:
    void Execute() override;

private:
    Links links_;
    const std::string bytes_;
    const Pacing pacing_;
    const bool progress_;
    StopSignal stop_;
    std::atomic<Outcome> outcome_{Outcome::Running};
    std::atomic<std::size_t> sent_{0};
};

}  // namespace qs
