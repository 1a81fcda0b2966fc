// The progress board: a log gets one plain line per step of each port, as
// the steps happen, however the port threads interleave.
#include "cli/progress_board.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qs::cli {
namespace {

using Phase = JobProgress::Phase;

struct Step {
    Phase phase;
    long percent = 0;  // of a transfer of 2000 bytes
};

JobProgress progressOf(const Step& step) {
    JobProgress p;
    p.phase = step.phase;
    if (step.phase == Phase::Loading || step.phase == Phase::Verifying)
        p.transfer = {step.percent * 20, 2000, step.percent, 0};
    return p;
}

// A load with verify as a port reports it: some reports repeat a step,
// several percents fall into one tenth.
const std::vector<Step> kLoadSteps = {
    {Phase::Opening},     {Phase::EnteringLoader}, {Phase::EnteringLoader}, {Phase::Erasing},
    {Phase::Loading, 0},  {Phase::Loading, 4},     {Phase::Loading, 10},    {Phase::Loading, 17},
    {Phase::Loading, 55}, {Phase::Loading, 100},   {Phase::Verifying, 0},   {Phase::Verifying, 100},
    {Phase::Ended},
};
// Each line up to its figures (rates and times differ from run to run).
const std::vector<std::string> kLoadLines = {
    "opening",     "loader",       "erasing",      "loading 0%",     "loading 10%",
    "loading 50%", "loading 100%", "verifying 0%", "verifying 100%", "ok",
};

class CapturedStream {
public:
    CapturedStream() : file_(std::tmpfile(), &std::fclose) {}
    std::FILE* get() const { return file_.get(); }
    // The lines of `port`, each without the port's name and the figures.
    std::vector<std::string> linesOf(const std::string& port) const {
        std::rewind(file_.get());
        std::vector<std::string> lines;
        char buffer[512];
        const std::string prefix = port + ": ";
        while (std::fgets(buffer, sizeof buffer, file_.get())) {
            std::string line(buffer);
            if (line.rfind(prefix, 0) != 0) continue;
            line = line.substr(prefix.size(), line.find_first_of("\n(") - prefix.size());
            if (const std::size_t figures = line.find("  "); figures != std::string::npos) line.resize(figures);
            if (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

TEST(ProgressBoard, PlainLinePerStep) {
    CapturedStream out;
    ASSERT_TRUE(out.get());
    ProgressBoard board({"pts/3"}, ProgressStyle::Lines, out.get());
    for (const Step& step : kLoadSteps) board.update(0, progressOf(step));
    board.finish(0, JobVerdict::Success, {});
    board.drawUntilAllEnded();
    EXPECT_EQ(out.linesOf("pts/3"), kLoadLines);
}

TEST(ProgressBoard, NoStepOfAnyPortIsMissed) {
    CapturedStream out;
    ASSERT_TRUE(out.get());
    const std::vector<std::string> ports = {"pts/1", "pts/2", "pts/3", "pts/4"};
    ProgressBoard board(ports, ProgressStyle::Lines, out.get());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        threads.emplace_back([&board, i] {
            for (const Step& step : kLoadSteps) board.update(i, progressOf(step));
            board.finish(i, JobVerdict::Success, {});
        });
    }
    board.drawUntilAllEnded();
    for (std::thread& t : threads) t.join();
    for (const std::string& port : ports) EXPECT_EQ(out.linesOf(port), kLoadLines) << port;
}

TEST(ProgressBoard, BarsFitTheTerminal) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    std::FILE* out = ::fdopen(pipeEnds[1], "w");
    ASSERT_TRUE(out);
    constexpr std::size_t kColumns = 40;
    ProgressBoard board({"pts/3", "pts/4"}, ProgressStyle::Bars, out, kColumns);
    board.update(0, progressOf({Phase::Loading, 50}));
    std::thread drawing([&board] { board.drawUntilAllEnded(); });

    // A loading bar is drawn at once; then both ports end.
    std::string drawn;
    char buffer[4096];
    while (drawn.find("pts/4") == std::string::npos) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        drawn.append(buffer, static_cast<std::size_t>(n));
    }
    board.finish(0, JobVerdict::Success, {});
    board.finish(1, JobVerdict::NoAnswer, {});
    drawing.join();
    std::fclose(out);
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        drawn.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);

    std::size_t bars = 0;
    for (std::size_t start = 0, end; (end = drawn.find('\n', start)) != std::string::npos; start = end + 1) {
        // What shows of a line: after its clear-line sequence.
        const std::size_t shown = drawn.rfind("\x1b[K", end) + 3;
        ASSERT_LE(shown, end);
        EXPECT_LT(end - shown, kColumns) << drawn.substr(shown, end - shown);
        ++bars;
    }
    EXPECT_GE(bars, 4u);
    EXPECT_NE(drawn.find("pts/3          loading    [####"), std::string::npos) << drawn;
}

TEST(ProgressBoard, QuietPrintsNothing) {
    CapturedStream out;
    ASSERT_TRUE(out.get());
    ProgressBoard board({"SIM"}, ProgressStyle::None, out.get());
    board.update(0, progressOf({Phase::Loading, 50}));
    board.finish(0, JobVerdict::Refused, {});
    board.drawUntilAllEnded();
    EXPECT_EQ(std::ftell(out.get()), 0);
}

}  // namespace
}  // namespace qs::cli
