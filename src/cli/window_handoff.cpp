#include "cli/window_handoff.h"

#include "batch/job_wire.h"
#include "batch/range_output.h"
#include "platform/local_socket.h"
#include "protocol/loader_commands.h"

namespace qs::cli {
namespace {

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
    if (!window || !window->writeAll(wire::frame(wire::encodeRequest(request)))) return std::nullopt;
    std::string buffer;
    char chunk[4096];
    bool cancelSent = false;
    for (;;) {
        if (!cancelSent && hooks.cancel && hooks.cancel->load())
            cancelSent = window->writeAll(wire::frame(wire::encodeCancel())) || true;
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
