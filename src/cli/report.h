// Everything quillstar-cli prints, in one place: the progress line of a
// port (bar or plain), the verdict lines, the data a command reads (CRC,
// registers, dump), the JSON objects, the summary table and the exit codes.
// Pure functions of values: the runs never format, and nothing here runs.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "batch/port_job.h"
#include "cli/arguments.h"

namespace qs::cli {

// 0 success; 1 refused or verify failed; 2 usage (and files we cannot read
// or write); 3 port or loader silent; 4 not Intel HEX; 130 Ctrl+C.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;
int exitCodeFor(JobVerdict verdict);
// "ok", "refused", "port unavailable", ...
std::string_view resultName(JobVerdict verdict);

struct PortReport {
    std::string port;
    JobResult result;
};

// What a port is doing now, as the board keeps it. Its verdict is not
// here: the verdict lines say it, once, when every port has ended.
struct PortStatus {
    // Once the job has ended: the phase Ended with its last transfer's figures.
    JobProgress progress;
    std::chrono::steady_clock::time_point transferStarted{};  // the current transfer's 0 %
    std::chrono::steady_clock::time_point reportedAt{};       // its latest figures
    bool ended = false;
};

// A message on one line: CR LF and lone line breaks become "; ".
std::string oneLine(std::string_view message);

// The live line of a port on a terminal: name, phase, bar, percent, data
// bytes ("1024/4096 B": of the image's data, not of its text), rate of data,
// retries and time left while a file goes out; "ended" with the last
// transfer's figures once the job has ended.
std::string progressBarLine(const std::string& port, const PortStatus& status,
                            std::chrono::steady_clock::time_point now);
// A bar line cut to fit a terminal `columns` wide, one column short of it:
// a line that fills the last column makes some terminals wrap, and the
// redraw in place would then miss its lines. 0 columns: not cut.
std::string cutToWidth(std::string line, std::size_t columns);
// The same for a log: one line per phase, per tenth of a transfer and for
// the end, printed when its key (phase and tenth, or the end) changes.
std::string plainProgressKey(const PortStatus& status);
std::string plainProgressLine(const std::string& port, const PortStatus& status,
                              std::chrono::steady_clock::time_point now);

// "SIM: ok (3.52 s)", then one line per message; for standard error.
std::string verdictLines(const std::string& commandName, const PortReport& report);
// What the command read, for standard output: the CRC, the registers
// (NAME=HH), the dump or listing text. With several ports each is marked
// with its port. Nothing for commands that read nothing, or that failed.
std::string dataOutput(JobCommand command, const std::vector<PortReport>& reports);
// One JSON object on one line: command, port, result, exit, retries, crc,
// registers, output, seconds, messages.
std::string jsonObject(const std::string& commandName, JobCommand command, const PortReport& report);
// Port, result, time, retries and CRC, one row per port.
std::string summaryTable(const std::vector<PortReport>& reports);

}  // namespace qs::cli
