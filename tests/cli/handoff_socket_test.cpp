// The hand-off's two ends on real local sockets, with a scripted runner in
// the window's place: the figures and the verdict come back as sent; a
// dump's records longer than a frame come back whole and are written as the
// command line writes its own read, and a window that goes mid-way leaves
// nothing written; a command line that goes or cancels makes the runner
// cancel; a second one while busy is told so; a malformed request while a
// job runs is refused and the job goes on. No window is built, so these run
// in the sanitizer suites with every thread of both ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/job_server.h"
#include "batch/job_wire.h"
#include "batch/range_output.h"
#include "cli/cli_files.h"
#include "cli/window_handoff.h"
#include "platform/local_socket.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kPort[] = "ttyHandOff0";

JobResult resultOf(JobVerdict verdict, std::string message) {
    JobResult result;
    result.verdict = verdict;
    result.messages = {std::move(message)};
    return result;
}

// In the window's place: one job at a time, each on a thread of its own as
// the window's workers run; it sends its progress, then waits until the test
// lets it end or it is asked to cancel.
class ScriptedRunner {
public:
    ~ScriptedRunner() {
        release();
        if (worker_.joinable()) worker_.join();
    }

    // What the next job sends. held: it ends only on release() or a cancel.
    void script(std::vector<JobProgress> progress, JobResult result, bool held) {
        std::lock_guard lock(mutex_);
        progress_ = std::move(progress);
        result_ = std::move(result);
        released_ = !held;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    // The server's calls, on the main thread.
    void start(const JobRequest& request, std::shared_ptr<JobReply> reply) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (reply_) {
            JobResult busy;
            busy.verdict = JobVerdict::PortUnavailable;
            busy.messages = {wire::kWindowBusy};
            reply->result(busy);
            return;
        }
        // The job before has handed its reply back: its thread is ending.
        if (worker_.joinable()) worker_.join();
        reply_ = reply;
        progressSent_ = cancelled_ = false;
        worker_ = std::thread([this, reply] { work(*reply); });
    }
    void cancel(const JobReply* reply) {
        std::lock_guard lock(mutex_);
        if (reply_.get() != reply) return;
        cancelled_ = hearsCancels_;
        ++cancels_;
        changed_.notify_all();
    }
    // As a window whose job waits behind a box nobody closes: cancels are
    // counted and change nothing.
    void ignoreCancels() {
        std::lock_guard lock(mutex_);
        hearsCancels_ = false;
    }

    bool progressSent() {
        std::lock_guard lock(mutex_);
        return progressSent_;
    }
    bool idle() {
        std::lock_guard lock(mutex_);
        return !reply_;
    }
    int cancels() {
        std::lock_guard lock(mutex_);
        return cancels_;
    }
    std::vector<JobRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void work(JobReply& reply) {
        std::unique_lock lock(mutex_);
        const std::vector<JobProgress> progress = progress_;
        lock.unlock();
        for (const JobProgress& p : progress) reply.progress(p);
        lock.lock();
        progressSent_ = true;
        changed_.wait(lock, [this] { return released_ || cancelled_; });
        JobResult result = result_;
        if (cancelled_) result = resultOf(JobVerdict::Cancelled, "Operation cancelled.");
        std::shared_ptr<JobReply> ending = std::move(reply_);
        reply_.reset();
        lock.unlock();
        ending->result(result);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<JobProgress> progress_;
    JobResult result_;
    bool released_ = true;
    std::shared_ptr<JobReply> reply_;
    bool progressSent_ = false;
    bool cancelled_ = false;
    bool hearsCancels_ = true;
    int cancels_ = 0;
    std::vector<JobRequest> requests_;
    std::thread worker_;
};

// A command line's run through the window, on a thread of its own.
struct Client {
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::optional<JobResult> result;  // once done
    std::mutex mutex;
    std::vector<JobProgress> progress;  // under mutex

    std::size_t progressCount() {
        std::lock_guard lock(mutex);
        return progress.size();
    }
};

JobRequest requestOf(JobCommand command, std::string outputFile = {}) {
    JobRequest r;
    r.command = command;
    r.port = kPort;
    r.begin = "0";
    r.end = "3FFF";
    r.outputFile = std::move(outputFile);
    return r;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class HandOffSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sockets of this test's own; set before any thread starts.
        ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
        server = std::make_unique<JobServer>(
            main, [this](const JobRequest& r, std::shared_ptr<JobReply> reply) { runner.start(r, std::move(reply)); },
            [this](const JobReply* reply) { runner.cancel(reply); });
        server->listenFor(kPort);
        ASSERT_TRUE(std::filesystem::exists(localEndpointForPort(kPort)));
    }
    void TearDown() override {
        server.reset();
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Serves the main thread, as the window's event loop does, until `done`
    // or the time-out; whether `done` came.
    bool serveUntil(const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
        const auto deadline = Clock::now() + limit;
        main.waitWhileServing([&] { return done() || Clock::now() > deadline; });
        return done();
    }

    std::unique_ptr<Client> startClient(JobRequest request) {
        auto client = std::make_unique<Client>();
        Client* c = client.get();
        c->thread = std::thread([c, request = std::move(request)] {
            JobHooks hooks;
            hooks.progress = [c](const JobProgress& p) {
                std::lock_guard lock(c->mutex);
                c->progress.push_back(p);
            };
            hooks.cancel = &c->cancel;
            c->result = cli::runThroughWindow(request, hooks);
            c->done = true;
        });
        return client;
    }

    // Serves until the client has its answer.
    JobResult finished(Client& client) {
        const bool done = serveUntil([&] { return client.done.load(); });
        client.thread.join();
        EXPECT_TRUE(done);
        EXPECT_TRUE(client.result.has_value());
        return client.result.value_or(resultOf(JobVerdict::NoAnswer, "no answer"));
    }

    JobResult run(JobRequest request) {
        auto client = startClient(std::move(request));
        return finished(*client);
    }

    TempFolder folder;
    MainThread main;
    ScriptedRunner runner;
    std::unique_ptr<JobServer> server;
};

TEST_F(HandOffSocketTest, TheFiguresAndTheVerdictComeBackAsTheRunnerSentThem) {
    const std::vector<JobProgress> sent{
        {JobProgress::Phase::EnteringLoader, {}},
        {JobProgress::Phase::Loading, {0, 4096, 0, 0}},
        {JobProgress::Phase::Loading, {2048, 4096, 50, 1}},
        {JobProgress::Phase::Loading, {4096, 4096, 100, 1}},
    };
    JobResult verdict;
    verdict.retries = 1;
    runner.script(sent, verdict, false);
    JobRequest load = requestOf(JobCommand::Load);
    load.file = "build/app.hex";
    load.memory = MemoryType::External;
    load.fixChecksums = true;
    auto client = startClient(load);
    const JobResult result = finished(*client);

    EXPECT_EQ(result.verdict, JobVerdict::Success);
    EXPECT_EQ(result.retries, 1);
    ASSERT_EQ(client->progress.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(client->progress[i].phase, sent[i].phase);
        EXPECT_EQ(client->progress[i].transfer.dataSent, sent[i].transfer.dataSent);
        EXPECT_EQ(client->progress[i].transfer.dataTotal, sent[i].transfer.dataTotal);
        EXPECT_EQ(client->progress[i].transfer.percent, sent[i].transfer.percent);
        EXPECT_EQ(client->progress[i].transfer.fileRetries, sent[i].transfer.fileRetries);
    }
    // The job's own options reach the runner.
    const auto requests = runner.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].fixChecksums);
    EXPECT_EQ(requests[0].memory, MemoryType::External);
    // The window opens the file from its own folder: it gets the path from ours.
    EXPECT_EQ(requests[0].file, (std::filesystem::current_path() / "build/app.hex").string());
}

TEST_F(HandOffSocketTest, ADumpLongerThanAFrameIsWrittenWholeAsTheCommandLineWritesItsOwnRead) {
    const std::vector<std::uint8_t> bytes = imageBytes(40 * 1024);
    const std::string records = imageText(bytes);
    ASSERT_GT(records.size(), wire::kMaxFrameBytes);
    std::string damaged = records;
    damaged[damaged.size() / 2 - damaged.size() / 2 % 77 + 10] ^= 1;  // a data digit: the record fails

    struct Case {
        const char* name;
        JobCommand command;
        std::string records;  // as the window read them
        std::string output;   // -o; empty: standard output
        JobVerdict verdict;
    };
    const Case cases[] = {
        {"dump to standard output", JobCommand::Dump, records, "", JobVerdict::Success},
        {"dump to a file", JobCommand::Dump, records, folder.file("dump.hex"), JobVerdict::Success},
        {"dump to a binary file", JobCommand::Dump, records, folder.file("dump.bin"), JobVerdict::Success},
        {"display to standard output", JobCommand::Display, records, "", JobVerdict::Success},
        {"display to a file", JobCommand::Display, records, folder.file("listing.txt"), JobVerdict::Success},
        {"records that fail the check", JobCommand::Dump, damaged, folder.file("bad.hex"), JobVerdict::Refused},
        {"a file that cannot be made", JobCommand::Dump, records, folder.file("none/x.hex"), JobVerdict::OutputFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobResult read;
        read.output = c.records;
        runner.script({}, read, false);
        const JobResult result = run(requestOf(c.command, c.output));

        // What the command line's own read of the same records gives.
        JobResult own;
        std::string checked = c.records;
        const std::filesystem::path given(c.output);
        const std::string ownFile = c.output.empty() ? "" : (given.parent_path() / ("own-" + given.filename().string())).string();
        const JobVerdict ownVerdict = keepRangeRecords(c.records, checkRangeRecords(checked),
                                                       c.command == JobCommand::Display, ownFile, own);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_EQ(ownVerdict, c.verdict);
        EXPECT_EQ(result.messages.size(), own.messages.size());
        if (!own.messages.empty() && !result.messages.empty()) {
            EXPECT_EQ(result.messages[0], own.messages[0]);
        }
        // Compared whole, not printed: they are long.
        EXPECT_TRUE(result.output == own.output);
        if (c.output.empty()) {
            EXPECT_FALSE(result.output.empty());
        } else if (c.verdict != JobVerdict::OutputFailed) {
            EXPECT_TRUE(fileText(c.output) == fileText(ownFile));
        }
    }
    EXPECT_TRUE(fileText(folder.file("dump.hex")) == records);
    EXPECT_TRUE(fileText(folder.file("dump.bin")) == std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(std::filesystem::exists(folder.file("bad.hex")));
    EXPECT_EQ(fileText(folder.file("bad.hex")).size(), 0u);
}

// A window that goes after half of a dump's frames: the command line says
// so and writes nothing.
TEST_F(HandOffSocketTest, AWindowThatGoesMidWayLeavesNothingWritten) {
    server.reset();
    std::unique_ptr<LocalListener> window = listenLocal(localEndpointForPort(kPort));
    ASSERT_NE(window, nullptr);
    JobResult read;
    read.output = imageText(imageBytes(40 * 1024));
    const std::string frames = wire::frame(wire::encodeResult(read));
    std::thread half([&] {
        std::unique_ptr<LocalConnection> connection = window->accept();
        if (!connection) return;
        char chunk[4096];
        connection->read(chunk, sizeof chunk, 5000ms);  // the request
        connection->writeAll(std::string_view(frames).substr(0, wire::kMaxFrameBytes + 100));
        connection->shutdown();
    });
    const std::string output = folder.file("dump.hex");
    JobHooks hooks;
    const std::optional<JobResult> result = cli::runThroughWindow(requestOf(JobCommand::Dump, output), hooks);
    half.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->verdict, JobVerdict::NoAnswer);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(HandOffSocketTest, ACommandLineThatGoesOrCancelsMakesTheRunnerCancel) {
    const std::vector<JobProgress> started{{JobProgress::Phase::Loading, {0, 4096, 0, 0}}};
    // A connection that sends its request, sees the job begin, and goes.
    runner.script(started, {}, true);
    {
        std::unique_ptr<LocalConnection> going = connectLocal(localEndpointForPort(kPort));
        ASSERT_NE(going, nullptr);
        ASSERT_TRUE(going->writeAll(wire::frame(wire::encodeRequest(requestOf(JobCommand::Load)))));
        ASSERT_TRUE(serveUntil([&] { return runner.progressSent(); }));
        char chunk[512];
        EXPECT_GT(going->read(chunk, sizeof chunk, 5000ms), 0);
    }
    EXPECT_TRUE(serveUntil([&] { return runner.cancels() == 1 && runner.idle(); }));

    // Ctrl+C: the cancel flag.
    runner.script(started, {}, true);
    auto client = startClient(requestOf(JobCommand::Load));
    ASSERT_TRUE(serveUntil([&] { return client->progressCount() == 1; }));
    client->cancel = true;
    const JobResult result = finished(*client);
    EXPECT_EQ(result.verdict, JobVerdict::Cancelled);
    EXPECT_EQ(runner.cancels(), 2);
}

// Ctrl+C ends the command line even when the window cannot end its job,
// and the job is left to the window.
TEST_F(HandOffSocketTest, CtrlCEndsTheCommandLineEvenWhenTheWindowDoesNotAnswerIt) {
    runner.script({{JobProgress::Phase::Loading, {0, 4096, 0, 0}}}, {}, true);
    runner.ignoreCancels();
    auto client = startClient(requestOf(JobCommand::Load));
    ASSERT_TRUE(serveUntil([&] { return client->progressCount() == 1; }));
    client->cancel = true;
    const JobResult result = finished(*client);
    EXPECT_EQ(result.verdict, JobVerdict::Cancelled);
    ASSERT_FALSE(result.messages.empty());
    EXPECT_NE(result.messages[0].find("may still be running"), std::string::npos) << result.messages[0];
    // Asked by the cancel, and again when the command line went.
    EXPECT_GE(runner.cancels(), 1);
    runner.release();
    EXPECT_TRUE(serveUntil([&] { return runner.idle(); }));
}

TEST_F(HandOffSocketTest, ASecondCommandLineWhileBusyIsToldSo) {
    runner.script({{JobProgress::Phase::Erasing, {}}}, {}, true);
    auto first = startClient(requestOf(JobCommand::Erase));
    ASSERT_TRUE(serveUntil([&] { return first->progressCount() == 1; }));

    const JobResult second = run(requestOf(JobCommand::Reset));
    EXPECT_EQ(second.verdict, JobVerdict::PortUnavailable);
    ASSERT_FALSE(second.messages.empty());
    EXPECT_EQ(second.messages.front(), wire::kWindowBusy);

    runner.release();
    EXPECT_EQ(finished(*first).verdict, JobVerdict::Success);
}

TEST_F(HandOffSocketTest, AMalformedRequestWhileAJobRunsIsRefusedAndTheJobGoesOn) {
    runner.script({{JobProgress::Phase::Erasing, {}}}, {}, true);
    auto job = startClient(requestOf(JobCommand::Erase));
    ASSERT_TRUE(serveUntil([&] { return job->progressCount() == 1; }));

    const std::pair<const char*, std::string> malformed[] = {
        {"no length", "garbage without a length"},
        {"an unknown command",
         wire::frame("quillstar-job 1 request\ncommand explode\nport " + std::string(kPort) + "\n")},
        {"too long", std::to_string(wire::kMaxRequestBytes + 1) + "\n"},
        {"too long in several frames", std::to_string(wire::kMaxFrameBytes) + "+\n" +
                                           std::string(wire::kMaxFrameBytes, 'a') + "1\n"},
    };
    for (const auto& [name, bytes] : malformed) {
        SCOPED_TRACE(name);
        std::unique_ptr<LocalConnection> connection = connectLocal(localEndpointForPort(kPort));
        ASSERT_NE(connection, nullptr);
        ASSERT_TRUE(connection->writeAll(bytes));
        // Refused by the connection's own thread: the main thread is not needed.
        std::string answer;
        char chunk[512];
        long n;
        while ((n = connection->read(chunk, sizeof chunk, 5000ms)) > 0) answer.append(chunk, static_cast<std::size_t>(n));
        EXPECT_NE(answer.find("verdict not-available"), std::string::npos) << answer;
    }
    runner.release();
    EXPECT_EQ(finished(*job).verdict, JobVerdict::Success);
    EXPECT_EQ(runner.requests().size(), 1u);
}

TEST_F(HandOffSocketTest, AnotherVersionIsRefusedSayingSo) {
    std::unique_ptr<LocalConnection> connection = connectLocal(localEndpointForPort(kPort));
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->writeAll(wire::frame("quillstar-job 2 request\ncommand reset\nport x\n")));
    std::string buffer;
    char chunk[512];
    long n;
    while ((n = connection->read(chunk, sizeof chunk, 5000ms)) > 0) buffer.append(chunk, static_cast<std::size_t>(n));
    const wire::Taken taken = wire::takeFrame(buffer, wire::kMaxReplyBytes);
    ASSERT_EQ(taken.status, wire::Taken::Status::Frame);
    const auto result = wire::decodeResult(taken.payload);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->messages.empty());
    EXPECT_NE(result->messages.front().find("same version"), std::string::npos) << result->messages.front();
}

}  // namespace
}  // namespace qs::test
