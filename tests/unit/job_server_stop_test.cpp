// The window closing its port while command lines are connected: one that
// reads gets every frame and then the window's refusal; one that has
// stopped reading (suspended, its socket full) loses its connection, and the
// window's thread goes on.
#include "app/job_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/job_wire.h"
#include "platform/local_socket.h"
#include "platform/main_thread.h"
#include "support/unique_port.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Frames that have come on `connection` until its end, or until `count`
// frames (0: no limit); whether its end came.
struct Received {
    std::vector<std::string> frames;
    bool ended = false;
};

Received receive(LocalConnection& connection, std::size_t count = 0) {
    Received got;
    std::string buffer;
    char chunk[4096];
    while (count == 0 || got.frames.size() < count) {
        wire::Taken taken = wire::takeFrame(buffer, wire::kMaxReplyBytes);
        if (taken.status == wire::Taken::Status::Frame) {
            got.frames.push_back(std::move(taken.payload));
            continue;
        }
        const long n = connection.read(chunk, sizeof chunk, 10s);
        if (n <= 0) {
            got.ended = n == 0;
            break;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

std::size_t countOf(const std::vector<std::string>& frames, wire::Kind kind) {
    std::size_t n = 0;
    for (const std::string& f : frames) n += wire::kindOf(f) == kind ? 1 : 0;
    return n;
}

TEST(JobServerStopTest, AReadingPeerGetsItsVerdictAndOneThatDoesNotReadIsDropped) {
    MainThread main;
    std::atomic<int> started{0};
    // The job sends as many progress frames as its range's begin says.
    JobServer server(
        main,
        [&](const JobRequest& request, std::shared_ptr<JobReply> reply) {
            const int frames = std::stoi(request.begin);
            for (int i = 0; i < frames; ++i) reply->progress({JobProgress::Phase::Reading, {}});
            ++started;
        },
        [](const JobReply*) {});
    const std::string port = uniquePort();
    server.listenFor(port);

    // Far more than a socket or pipe buffer holds, for the peer that stops.
    constexpr int kReaderFrames = 3, kStoppedFrames = 20000;
    std::unique_ptr<LocalConnection> reader = connectLocal(localEndpointForPort(port));
    std::unique_ptr<LocalConnection> stopped = connectLocal(localEndpointForPort(port));
    ASSERT_TRUE(reader && stopped);
    for (auto [peer, frames] : {std::pair{reader.get(), kReaderFrames}, std::pair{stopped.get(), kStoppedFrames}}) {
        JobRequest request;
        request.command = JobCommand::Dump;
        request.port = port;
        request.begin = std::to_string(frames);
        ASSERT_TRUE(peer->writeAll(wire::frame(wire::encodeRequest(request))));
    }
    const auto limit = Clock::now() + 30s;
    main.waitWhileServing([&] { return started == 2 || Clock::now() > limit; });
    ASSERT_EQ(started, 2);
    EXPECT_EQ(countOf(receive(*reader, kReaderFrames).frames, wire::Kind::Progress), std::size_t{kReaderFrames});

    // Should stop() still wait, the stopped peer's going ends it: the test
    // fails instead of hanging.
    std::promise<void> stopReturned;
    std::atomic<bool> watchdogFired{false};
    std::thread watchdog([&, returned = stopReturned.get_future()] {
        if (returned.wait_for(60s) == std::future_status::ready) return;
        watchdogFired = true;
        stopped->shutdown();
    });
    server.stop();
    stopReturned.set_value();
    watchdog.join();
    EXPECT_FALSE(watchdogFired);

    const Received told = receive(*reader);
    ASSERT_EQ(told.frames.size(), 1u);
    const std::optional<JobResult> verdict = wire::decodeResult(told.frames[0]);
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ(verdict->verdict, JobVerdict::PortUnavailable);
    ASSERT_EQ(verdict->messages.size(), 1u);
    EXPECT_EQ(verdict->messages[0], "The window has closed the port.");
    EXPECT_TRUE(told.ended);

    // What had come before its connection ended, and no verdict.
    const Received dropped = receive(*stopped);
    EXPECT_TRUE(dropped.ended);
    EXPECT_LT(dropped.frames.size(), std::size_t{kStoppedFrames});
    EXPECT_EQ(countOf(dropped.frames, wire::Kind::Result), 0u);
}

}  // namespace
}  // namespace qs::test
