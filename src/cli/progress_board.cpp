/*
 * Gathers the reports of the port threads into one PortStatus per port, all under a single mutex.
 * In Lines style the reporting thread prints its own line at once; in Bars style the thread inside
 * drawUntilAllEnded() does the drawing, woken by each report. finish() must be called exactly once
 * for each port, because the drawing thread returns when the count of those calls equals the
 * number of ports.
 */
#include "cli/progress_board.h"

namespace qs::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Back to the first column, then the ANSI erase to the end of the line, so a shorter bar leaves no
// tail of a longer one.
constexpr const char* kClearLine = "\r\x1b[K";

}  // namespace

ProgressBoard::ProgressBoard(std::vector<std::string> ports, ProgressStyle style, std::FILE* out, std::size_t columns)
    : ports_(std::move(ports)),
      style_(style),
      out_(out),
      columns_(columns),
      status_(ports_.size()),
      printed_(ports_.size()) {
    if (style_ != ProgressStyle::Lines) return;
    // No thread runs yet: the lock only keeps the rule of printStepIfChanged.
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (std::size_t i = 0; i < ports_.size(); ++i) printStepIfChanged(i, now);
}

void ProgressBoard::update(std::size_t port, const JobProgress& progress) {
    {
        std::lock_guard lock(mutex_);
        PortStatus& s = status_[port];
        const auto now = Clock::now();
        if (progress.phase == JobProgress::Phase::Ended) {
            // The ended bar keeps the figures of the last transfer.
            s.progress.phase = progress.phase;
        } else {
            const LoadProgress& t = progress.transfer;
            // The rate is counted from this moment, which moves along until the first data has
            // gone out, so waiting at the start of a phase does not lower it. A retry that sets
            // dataSent back to 0 keeps the old start, as fileRetries is then above 0.
            if (progress.phase != s.progress.phase || (t.dataSent == 0 && t.fileRetries == 0)) s.transferStarted = now;
            s.progress = progress;
            s.reportedAt = now;
        }
        if (style_ == ProgressStyle::Lines) printStepIfChanged(port, now);
    }
    changed_.notify_all();
}

void ProgressBoard::finish(std::size_t port) {
    {
        std::lock_guard lock(mutex_);
        status_[port].ended = true;
        ++ended_;
        if (style_ == ProgressStyle::Lines) printStepIfChanged(port, Clock::now());
    }
    changed_.notify_all();
}

void ProgressBoard::drawUntilAllEnded() {
    std::unique_lock lock(mutex_);
    const auto allEnded = [this] { return ended_ == ports_.size(); };
    if (style_ != ProgressStyle::Bars) {
        changed_.wait(lock, allEnded);
        return;
    }
    drawBars(true);
    while (!allEnded()) {
        // Waiting gives up the mutex, so the ports can report meanwhile. It ends at a report or
        // after kRedraw, whichever is first.
        changed_.wait_for(lock, kRedraw);
        drawBars(false);
    }
    drawBars(false);
}

void ProgressBoard::printStepIfChanged(std::size_t port, Clock::time_point now) {
    const PortStatus& s = status_[port];
    // The job's own end of its steps; the port's end comes with finish().
    if (!s.ended && s.progress.phase == JobProgress::Phase::Ended) return;
    // Keys are compared instead of lines, as the figures in a line differ from report to report
    // and would print far too many.
    std::string key = plainProgressKey(s);
    if (key == printed_[port]) return;
    std::fprintf(out_, "%s\n", plainProgressLine(ports_[port], s, now).c_str());
    std::fflush(out_);
    printed_[port] = std::move(key);
}

// Moving up by the number of ports works only if each bar takes one row. That is why the bars are
// cut to the terminal's width: a wrapped bar would make the cursor stop short and leave stale rows
// above.
void ProgressBoard::drawBars(bool first) {
    const auto now = Clock::now();
    // Back up over the bars drawn last time and draw them again.
    if (!first) std::fprintf(out_, "\x1b[%zuA", ports_.size());
    for (std::size_t i = 0; i < ports_.size(); ++i)
        std::fprintf(out_, "%s%s\n", kClearLine,
                     cutToWidth(progressBarLine(ports_[i], status_[i], now), columns_).c_str());
    std::fflush(out_);
}

}  // namespace qs::cli
