// quillstar-cli: the loader commands of Quillstar's window from the command
// line, on one port or on several at once. Each port runs on a thread of
// its own (batch/port_job.h); this thread draws the progress and prints the
// results when all have ended.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "batch/port_job.h"
#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/image_tools.h"
#include "cli/production_run.h"
#include "cli/progress_board.h"
#include "cli/report.h"
#include "cli/window_handoff.h"
#include "hex/hex_file.h"
#include "platform/build_info.h"
#include "protocol/outcome_texts.h"

namespace {

using namespace qs;
using namespace qs::cli;

// Set by Ctrl+C (and SIGTERM); the runs look at it and cancel as CANCEL does.
std::atomic<bool> stopRequested{false};

// The file is judged once, before any port is opened; each run checks it
// again as the window's loader does, with the same result. Success when
// the command takes no file.
JobResult checkFile(const Arguments& arguments) {
    JobResult result;
    if (arguments.command != JobCommand::Load && arguments.command != JobCommand::Verify) return result;
    const CheckedHexFile file = readCheckedHexFile(arguments.file, arguments.fixChecksums);
    switch (file.status) {
        case CheckedHexFile::Status::Ready:
            return result;
        case CheckedHexFile::Status::NotOpened:
            result.verdict = JobVerdict::FileUnreadable;
            result.messages = {texts::kHexNotOpened};
            break;
        case CheckedHexFile::Status::Short:
            result.verdict = JobVerdict::FileUnreadable;
            result.messages = {texts::kHexShortRead};
            break;
        case CheckedHexFile::Status::Invalid:
            result.verdict = JobVerdict::InvalidFile;
            result.messages = {file.message};
            break;
    }
    return result;
}

ProgressStyle progressStyle(const Arguments& arguments) {
    if (arguments.quiet) return ProgressStyle::None;
    return standardErrorIsTerminal() ? ProgressStyle::Bars : ProgressStyle::Lines;
}

// A window holding the port takes the job, unless told not to; serial
// numbers, board records and byte traces stay with runs of the command
// line's own.
bool handsOff(const Arguments& arguments) {
    return !arguments.noWindow && !arguments.serialFormat && arguments.record.empty() && arguments.trace.empty();
}

std::vector<PortReport> runAll(const Arguments& arguments, ProductionRun& production) {
    const std::size_t n = arguments.ports.size();
    std::vector<PortReport> reports(n);
    ProgressBoard board(arguments.ports, progressStyle(arguments), stderr, terminalColumns());
    std::vector<std::thread> threads;
    threads.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        reports[i].port = arguments.ports[i];
        threads.emplace_back([&, i] {
            JobHooks hooks;
            hooks.progress = [&board, i](const JobProgress& progress) { board.update(i, progress); };
            hooks.cancel = &stopRequested;
            hooks.takeSerial = production.serialHook(arguments.ports[i]);
            const JobRequest request = requestFor(arguments, arguments.ports[i]);
            std::optional<JobResult> handed;
            if (handsOff(arguments)) handed = runThroughWindow(request, hooks);
            reports[i].result = handed ? std::move(*handed) : runPortJob(request, hooks);
            production.finished(arguments.ports[i], reports[i].result);
            board.finish(i);
        });
    }
    board.drawUntilAllEnded();
    for (std::thread& t : threads) t.join();
    return reports;
}

int printResults(const Arguments& arguments, const std::vector<PortReport>& reports) {
    int exitCode = 0;
    for (const PortReport& r : reports) {
        const int code = exitCodeFor(r.result.verdict);
        exitCode = std::max(exitCode, code);
        if (!arguments.json && (!arguments.quiet || code != 0))
            std::fputs(verdictLines(arguments.commandName, r).c_str(), stderr);
    }
    if (arguments.json) {
        for (const PortReport& r : reports)
            std::fputs(jsonObject(arguments.commandName, arguments.command, r).c_str(), stdout);
        return exitCode;
    }
    std::fputs(dataOutput(arguments.command, reports).c_str(), stdout);
    if (reports.size() > 1 && !arguments.quiet) std::fputs(summaryTable(reports).c_str(), stdout);
    return exitCode;
}

// Standard output is buffered: a write that fails (a full disk) shows only
// when it is flushed, and the data it held is lost, which the exit status
// must tell.
int checkedStandardOutput(int exitCode) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exitCode;
    std::fputs("quillstar-cli: Failed to write to standard output.\n", stderr);
    return std::max(exitCode, kExitUsage);
}

int run(const std::vector<std::string>& words) {
    const ParsedArguments parsed = parseArguments(words);
    if (!parsed.arguments) {
        std::fprintf(stderr, "quillstar-cli: %s\nTry 'quillstar-cli --help'.\n", parsed.error.c_str());
        return kExitUsage;
    }
    const Arguments& arguments = *parsed.arguments;
    if (arguments.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (arguments.version) {
        std::printf("%s\n", versionLine("quillstar-cli").c_str());
        return 0;
    }
    if (arguments.tool != ImageTool::None) {
        const ToolRun tool = runImageTool(arguments);
        std::fputs(tool.err.c_str(), stderr);
        std::fputs(tool.out.c_str(), stdout);
        return tool.exitCode;
    }
    if (const JobResult file = checkFile(arguments); file.verdict != JobVerdict::Success) {
        std::fprintf(stderr, "quillstar-cli: %s: %s\n", arguments.file.c_str(), oneLine(file.messages.front()).c_str());
        if (!arguments.json) return exitCodeFor(file.verdict);
        // No port was opened; each still gets its object, with the file's verdict.
        std::vector<PortReport> reports;
        for (const std::string& port : arguments.ports) reports.push_back({port, file});
        return printResults(arguments, reports);
    }

    ProductionRun production(arguments);
    if (const std::string refused = production.check(); !refused.empty()) {
        std::fprintf(stderr, "quillstar-cli: %s\n", refused.c_str());
        return kExitUsage;
    }

    catchStopRequests(stopRequested);
    const std::vector<PortReport> reports = runAll(arguments, production);
    std::fflush(stderr);
    return printResults(arguments, reports);
}

}  // namespace

int main(int argc, char** argv) { return checkedStandardOutput(run({argv + 1, argv + argc})); }
