// The progress board: a log gets one plain line per step of each port, as
// the steps happen, however the port threads interleave; the board names
// no verdict, so with the verdict lines each port's is said once.
#include "cli/progress_board.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
    long percent = 0;  // of a transfer of 2000 data bytes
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
    "loading 50%", "loading 100%", "verifying 0%", "verifying 100%", "ended",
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
    board.finish(0);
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
            board.finish(i);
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
    board.finish(0);
    board.finish(1);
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

// Everything written to `file`, from its start.
std::string contentOf(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

// What stays on the screen of a board's output: every line of a log; of
// bars, the last one drawn of each port, each after its clear-line sequence.
std::vector<std::string> shownLines(const std::string& written, ProgressStyle style, std::size_t ports) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = written.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = written.substr(start, end - start);
        if (const std::size_t cleared = line.rfind("\x1b[K"); cleared != std::string::npos) line.erase(0, cleared + 3);
        lines.push_back(line);
    }
    if (style == ProgressStyle::Bars && lines.size() > ports) lines.erase(lines.begin(), lines.end() - ports);
    return lines;
}

// At the end of a run each port's verdict is named once, by its verdict
// line, and then by its row of the summary table; its progress stops at
// "ended" with the figures of the image's data bytes.
TEST(ProgressBoard, VerdictNamedOnceBeforeTheTable) {
    using namespace std::chrono_literals;
    const std::vector<std::string> ports = {"pts/3", "pts/4"};
    std::vector<PortReport> reports = {{"pts/3", {}}, {"pts/4", {}}};
    reports[0].result.elapsed = 2940ms;
    reports[1].result.verdict = JobVerdict::NoAnswer;
    reports[1].result.elapsed = 1500ms;
    reports[1].result.messages = {"File loading failed."};

    for (const ProgressStyle style : {ProgressStyle::Lines, ProgressStyle::Bars}) {
        SCOPED_TRACE(style == ProgressStyle::Lines ? "lines" : "bars");
        CapturedStream out;
        ASSERT_TRUE(out.get());
        ProgressBoard board(ports, style, out.get());
        for (const Step& step : kLoadSteps) board.update(0, progressOf(step));
        for (const Step& step :
             {Step{Phase::Opening}, Step{Phase::Loading, 0}, Step{Phase::Loading, 40}, Step{Phase::Ended}})
            board.update(1, progressOf(step));
        board.finish(1);
        board.finish(0);
        board.drawUntilAllEnded();

        std::vector<std::string> screen = shownLines(contentOf(out.get()), style, ports.size());
        if (style == ProgressStyle::Bars) {
            EXPECT_NE(screen[0].find("ended      [####"), std::string::npos) << screen[0];
            EXPECT_NE(screen[0].find("100%  2000/2000 B"), std::string::npos) << screen[0];
            EXPECT_NE(screen[1].find(" 40%  800/2000 B"), std::string::npos) << screen[1];
        }
        std::string rest;
        for (const PortReport& r : reports) rest += verdictLines("load", r);
        rest += summaryTable(reports);
        for (const std::string& line : shownLines(rest, ProgressStyle::Lines, ports.size())) screen.push_back(line);

        const auto table = std::find_if(screen.begin(), screen.end(),
                                        [](const std::string& line) { return line.rfind("PORT ", 0) == 0; });
        ASSERT_NE(table, screen.end());
        for (const PortReport& r : reports) {
            const std::string verdict(resultName(r.result.verdict));
            auto names = [&](const std::string& line) {
                return line.rfind(r.port, 0) == 0 && line.find(verdict) != std::string::npos;
            };
            EXPECT_EQ(std::count_if(screen.begin(), table, names), 1) << r.port;
            EXPECT_EQ(std::count_if(table, screen.end(), names), 1) << r.port;
        }
    }
}

TEST(ProgressBoard, QuietPrintsNothing) {
    CapturedStream out;
    ASSERT_TRUE(out.get());
    ProgressBoard board({"SIM"}, ProgressStyle::None, out.get());
    board.update(0, progressOf({Phase::Loading, 50}));
    board.finish(0);
    board.drawUntilAllEnded();
    EXPECT_EQ(std::ftell(out.get()), 0);
}

}  // namespace
}  // namespace qs::cli
