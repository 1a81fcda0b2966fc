#include "cli/window_handoff.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "batch/job_wire.h"
#include "batch/range_output.h"
#include "platform/local_socket.h"
#include "protocol/loader_commands.h"

namespace qs::cli {
namespace {

// After a cancel, how long the window has to give its verdict: a box of
// the job's that nobody closes must not keep the command line for ever.
constexpr auto kCancelledVerdictWait = std::chrono::seconds(5);

// The window opens the file from its own folder, so it gets the path from ours.
JobRequest withAbsoluteFile(JobRequest request) {
    if (request.file.empty()) return request;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(request.file, error);
    if (!error) request.file = absolute.string();
    return request;
}

JobResult lostWindow(std::string message = "The window holding the port stopped answering.") {
    JobResult result;
    result.verdict = JobVerdict::NoAnswer;
    result.messages = {std::move(message)};
    return result;
}

// The window has read the range and shown it; its records come back whole
// and go to standard output or the output file as the command line's own
// read would send them.
JobResult keptRecords(const JobRequest& request, JobResult result) {
    if (result.verdict != JobVerdict::Success) return result;
    if (request.command != JobCommand::Dump && request.command != JobCommand::Display) return result;
    std::string records = std::move(result.output);
    result.output.clear();
    std::string checked = records;
    const HexCheckResult check = checkRangeRecords(checked);
    result.verdict = keepRangeRecords(records, check, request.command == JobCommand::Display, request.outputFile, result);
    return result;
}

}  // namespace

std::optional<JobResult> runThroughWindow(const JobRequest& request, const JobHooks& hooks) {
    if (request.port == "SIM") return std::nullopt;  // each program's own chip
    const std::unique_ptr<LocalConnection> window = connectLocal(localEndpointForPort(request.port));
    // Another user may have made the socket first: only our own window's
    // answers count, and the job is then this program's own.
    if (!window || !window->peerIsSameUser()) return std::nullopt;
    if (!window->writeAll(wire::frame(wire::encodeRequest(withAbsoluteFile(request))))) return std::nullopt;
    std::string buffer;
    char chunk[4096];
    std::optional<std::chrono::steady_clock::time_point> cancelSent;
    for (;;) {
        if (!cancelSent && hooks.cancel && hooks.cancel->load()) {
            window->writeAll(wire::frame(wire::encodeCancel()));
            cancelSent = std::chrono::steady_clock::now();
        }
        if (cancelSent && std::chrono::steady_clock::now() - *cancelSent > kCancelledVerdictWait) {
            JobResult cancelled;
            cancelled.verdict = JobVerdict::Cancelled;
            cancelled.messages = {"The window did not end the job in time; it may still be running there."};
            return cancelled;
        }
        const long n = window->read(chunk, sizeof chunk, kCancelPoll);
        if (n == LocalConnection::kTimedOut || n == LocalConnection::kWoken) continue;
        if (n <= 0) return lostWindow();
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (;;) {
            wire::Taken taken = wire::takeFrame(buffer, wire::kMaxReplyBytes);
            if (taken.status == wire::Taken::Status::Incomplete) break;
            if (taken.status == wire::Taken::Status::Malformed) return lostWindow();
            if (auto other = wire::otherVersion(taken.payload)) return lostWindow(std::move(*other));
            if (wire::kindOf(taken.payload) == wire::Kind::Progress) {
                if (const auto progress = wire::decodeProgress(taken.payload); progress && hooks.progress)
                    hooks.progress(*progress);
                continue;
            }
            std::optional<JobResult> result = wire::decodeResult(taken.payload);
            if (!result) return lostWindow();
            if (!result->messages.empty() && result->messages.front() == wire::kWindowNotHolding) return std::nullopt;
            return keptRecords(request, std::move(*result));
        }
    }
}

}  // namespace qs::cli
