/*
 * Writes a byte string to the link from a worker thread, pausing between bytes. Execute enters the
 * busy state, loops over wait, write and progress, then reports, stores the outcome and leaves the
 * busy state. The deadline set after one write is waited for before the next, and that wait is
 * also where a cancel is noticed.
 */
#include "terminal/paced_sender.h"

#include "terminal/terminal.h"
#include "window/busy_state.h"

namespace qs {

std::chrono::milliseconds pauseAfter(std::string_view bytes, std::size_t i, const Pacing& pacing) {
    if (i + 1 >= bytes.size()) return std::chrono::milliseconds(0);
    const char b = bytes[i];
    // For "A\r\nB" the pauses are charDelay after A and after CR, lineDelay after LF and none
    // after B, so CR LF counts as one line end.
    const bool endsLine = b == '\n' || (b == '\r' && bytes[i + 1] != '\n');
    return endsLine ? pacing.lineDelay : pacing.charDelay;
}

PacedSender::PacedSender(Links links, std::string bytes, Pacing pacing, bool progress)
    : links_(std::move(links)), bytes_(std::move(bytes)), pacing_(pacing), progress_(progress) {
    // Comes last because the worker uses the members as soon as it runs.
    start();
}

PacedSender::~PacedSender() {
    // The members go before the base joins: wait here.
    if (links_.main.isMainThread())
        waitServing(links_.main);
    else
        join();
}

std::string PacedSender::progressLine(long percent) {
    return std::string(kProgressPrefix) + std::to_string(percent) + " %";
}

void PacedSender::Execute() {
    links_.main.runOnMain([this] { links_.busy.EnterBusyMode(); });
    const std::size_t total = bytes_.size();
    long shownPercent = -1;
    auto deadline = links_.clock.now().steady;
    bool stopped = false;
    for (std::size_t i = 0; i < total; ++i) {
        if (!links_.clock.waitUntil(deadline, stop_)) {
            stopped = true;
            break;
        }
        links_.sendByte(static_cast<std::uint8_t>(bytes_[i]));
        sent_ = i + 1;
        // The pause runs from the end of the write: a write that blocked
        // (a full driver buffer) does not eat into it.
        deadline = links_.clock.now().steady + pauseAfter(bytes_, i, pacing_);
        const long percent = static_cast<long>((i + 1) * 100 / total);
        // Redraws only when the whole percent changes: a 1000-byte file gives 101 updates, 0 to
        // 100, not 1000. The start value -1 lets 0 % show.
        if (progress_ && percent != shownPercent) {
            shownPercent = percent;
            links_.terminal.ShowProgressLine(progressLine(percent));
        }
    }
    if (stopped) {
        links_.terminal.EndProgressLine("Sending stopped after " + std::to_string(sent_.load()) + " of " +
                                        std::to_string(total) + " bytes.");
    } else if (progress_) {
        links_.terminal.EndProgressLine("File sent.");
    }
    outcome_ = stopped ? Outcome::Stopped : Outcome::Sent;
    links_.main.runOnMain([this] { links_.busy.LeaveBusyMode(); });
}

}  // namespace qs
