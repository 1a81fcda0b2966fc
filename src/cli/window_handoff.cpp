#include "cli/window_handoff.h"

#include "batch/job_wire.h"
#include "platform/local_socket.h"

namespace qs::cli {
namespace {

JobResult lostWindow() {
    JobResult result;
    result.verdict = JobVerdict::NoAnswer;
    result.messages = {"The window holding the port stopped answering."};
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
            if (wire::kindOf(taken.payload) == wire::Kind::Progress) {
                if (const auto progress = wire::decodeProgress(taken.payload); progress && hooks.progress)
                    hooks.progress(*progress);
                continue;
            }
            std::optional<JobResult> result = wire::decodeResult(taken.payload);
            if (!result) return lostWindow();
            if (!result->messages.empty() && result->messages.front() == wire::kWindowNotHolding) return std::nullopt;
            return result;
        }
    }
}

}  // namespace qs::cli
