// The live progress of every port on standard error. The port threads (and
// the file loaders they run) report into it. On a terminal the program's
// main thread draws one bar per port, redrawn in place; otherwise each
// report that changes a port's step (a phase, a tenth of a transfer, its
// end) prints its plain line at once, so a log misses no step; with
// --quiet nothing. Transfers are counted in the image's data bytes. The
// board shows no verdict: each port's verdict is said once, by the verdict
// lines that follow it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "cli/report.h"

namespace qs::cli {

enum class ProgressStyle { Bars, Lines, None };

class ProgressBoard {
public:
    // How often the bars are redrawn while nothing changes (rate, time left).
    static constexpr std::chrono::milliseconds kRedraw{100};

    // Lines: prints every port's first step ("opening") at once. Bars: each
    // bar is cut to `columns` (the terminal's width; 0 when unknown).
    ProgressBoard(std::vector<std::string> ports, ProgressStyle style, std::FILE* out, std::size_t columns = 0);

    // Any thread.
    void update(std::size_t port, const JobProgress& progress);
    // The port's job has returned.
    void finish(std::size_t port);

    // Main thread: returns when every port has finished; draws the bars
    // until then, and once more at the end.
    void drawUntilAllEnded();

private:
    // Under mutex_.
    void printStepIfChanged(std::size_t port, std::chrono::steady_clock::time_point now);
    void drawBars(bool first);

    const std::vector<std::string> ports_;
    const ProgressStyle style_;
    std::FILE* out_;
    const std::size_t columns_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PortStatus> status_;
    std::vector<std::string> printed_;  // Lines: the key of the last line printed per port
    std::size_t ended_ = 0;
};

}  // namespace qs::cli
