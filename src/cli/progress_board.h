// The live progress of every port on standard error. The port threads (and
// the file loaders they run) report into it; the program's main thread draws
// it: on a terminal one bar per port, redrawn in place; otherwise plain
// lines, one per phase and per tenth of a transfer; or nothing (--quiet).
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

    ProgressBoard(std::vector<std::string> ports, ProgressStyle style, std::FILE* out);

    // Any thread.
    void update(std::size_t port, const JobProgress& progress);
    void finish(std::size_t port, JobVerdict verdict);

    // Main thread: draws until every port has finished, then once more.
    void drawUntilAllEnded();

private:
    void draw(bool first);  // under mutex_

    const std::vector<std::string> ports_;
    const ProgressStyle style_;
    std::FILE* out_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PortStatus> status_;
    std::vector<std::string> printed_;  // Lines: the key of the last line printed per port
    std::size_t ended_ = 0;
};

}  // namespace qs::cli
