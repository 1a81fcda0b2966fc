#include "cli/progress_board.h"

namespace qs::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kClearLine = "\r\x1b[K";

}  // namespace

ProgressBoard::ProgressBoard(std::vector<std::string> ports, ProgressStyle style, std::FILE* out)
    : ports_(std::move(ports)), style_(style), out_(out), status_(ports_.size()), printed_(ports_.size()) {
    const auto now = Clock::now();
    for (PortStatus& s : status_) s.started = now;
}

void ProgressBoard::update(std::size_t port, const JobProgress& progress) {
    {
        std::lock_guard lock(mutex_);
        PortStatus& s = status_[port];
        const bool newTransfer = progress.transfer.sent == 0 || progress.phase != s.progress.phase;
        if (newTransfer) s.transferStarted = Clock::now();
        s.progress = progress;
    }
    changed_.notify_all();
}

void ProgressBoard::finish(std::size_t port, JobVerdict verdict) {
    {
        std::lock_guard lock(mutex_);
        status_[port].ended = true;
        status_[port].endedAt = Clock::now();
        status_[port].verdict = verdict;
        ++ended_;
    }
    changed_.notify_all();
}

void ProgressBoard::drawUntilAllEnded() {
    std::unique_lock lock(mutex_);
    draw(true);
    while (ended_ < ports_.size()) {
        changed_.wait_for(lock, kRedraw);
        draw(false);
    }
    draw(false);
}

void ProgressBoard::draw(bool first) {
    const auto now = Clock::now();
    switch (style_) {
        case ProgressStyle::None:
            return;
        case ProgressStyle::Lines:
            for (std::size_t i = 0; i < ports_.size(); ++i) {
                // The verdict lines follow at the end.
                if (status_[i].ended || status_[i].progress.phase == JobProgress::Phase::Ended) continue;
                std::string key = plainProgressKey(status_[i]);
                if (key == printed_[i]) continue;
                std::fprintf(out_, "%s\n", plainProgressLine(ports_[i], status_[i], now).c_str());
                printed_[i] = std::move(key);
            }
            break;
        case ProgressStyle::Bars:
            // Back up over the bars drawn last time and draw them again.
            if (!first) std::fprintf(out_, "\x1b[%zuA", ports_.size());
            for (std::size_t i = 0; i < ports_.size(); ++i)
                std::fprintf(out_, "%s%s\n", kClearLine, progressBarLine(ports_[i], status_[i], now).c_str());
            break;
    }
    std::fflush(out_);
}

}  // namespace qs::cli
