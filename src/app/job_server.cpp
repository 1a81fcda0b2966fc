#include "app/job_server.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>

#include "batch/job_wire.h"

namespace qs {
namespace {

using namespace std::chrono_literals;

// A request comes at once after the connection; a peer that sends nothing
// must not hold its thread.
constexpr auto kRequestTimeout = 5s;
// How long a stop waits for the sessions' last words to go out.
constexpr auto kStopWait = 1s;

JobResult refusal(std::string message, JobVerdict verdict = JobVerdict::NotAvailable) {
    JobResult result;
    result.verdict = verdict;
    result.messages.push_back(std::move(message));
    return result;
}

}  // namespace

class JobServer::Session final : public JobReply {
public:
    explicit Session(std::unique_ptr<LocalConnection> connection) : connection_(std::move(connection)) {}

    void progress(const JobProgress& progress) override { queue(wire::encodeProgress(progress), false); }
    void result(const JobResult& result) override { queue(wire::encodeResult(result), true); }

    LocalConnection& connection() { return *connection_; }

    // The socket thread: sends what is queued; true once the verdict went.
    bool flush() {
        std::deque<std::string> frames;
        bool last;
        {
            std::lock_guard lock(mutex_);
            frames.swap(outgoing_);
            last = answered_;
        }
        for (const std::string& payload : frames)
            if (!connection_->writeAll(wire::frame(payload))) return true;
        return last;
    }

    // Whether the verdict (or a refusal) has been given.
    bool answered() {
        std::lock_guard lock(mutex_);
        return answered_;
    }

    // Its thread has done with the connection and may be joined.
    void end() { ended_ = true; }
    bool ended() const { return ended_.load(); }

private:
    void queue(std::string payload, bool last) {
        {
            std::lock_guard lock(mutex_);
            if (answered_) return;
            outgoing_.push_back(std::move(payload));
            answered_ = last;
        }
        connection_->wake();
    }

    std::unique_ptr<LocalConnection> connection_;
    std::mutex mutex_;
    std::deque<std::string> outgoing_;
    bool answered_ = false;
    std::atomic<bool> ended_{false};
};

JobServer::JobServer(MainThread& main, Start start, Cancel cancel)
    : main_(main), start_(std::move(start)), cancel_(std::move(cancel)) {}

JobServer::~JobServer() {
    *live_ = false;
    stop();
}

void JobServer::stop() {
    if (listener_) listener_->stop();
    if (acceptor_.joinable()) acceptor_.join();
    listener_.reset();
    std::vector<Served> served;
    {
        std::unique_lock lock(mutex_);
        // The port went from under the job, as a pulled adapter goes from a
        // command line's own run: the same verdict.
        for (Served& s : served_)
            s.session->result(refusal("The window has closed the port.", JobVerdict::PortUnavailable));
        // A command line that does not read (stopped with Ctrl+Z, its socket
        // full) would hold the window's thread here: it loses its connection.
        const auto allEnded = [this] {
            return std::all_of(served_.begin(), served_.end(), [](const Served& s) { return s.session->ended(); });
        };
        sessionEnded_.wait_for(lock, kStopWait, allEnded);
        for (Served& s : served_)
            if (!s.session->ended()) s.session->connection().shutdown();
        served.swap(served_);
    }
    for (Served& s : served) s.thread.join();
}

void JobServer::joinEnded() {
    std::vector<Served> ended;
    {
        std::lock_guard lock(mutex_);
        auto first = std::partition(served_.begin(), served_.end(), [](const Served& s) { return !s.session->ended(); });
        std::move(first, served_.end(), std::back_inserter(ended));
        served_.erase(first, served_.end());
    }
    for (Served& s : ended) s.thread.join();
}

void JobServer::listenFor(const std::string& portName) {
    stop();
    listener_ = listenLocal(localEndpointForPort(portName));
    if (!listener_) return;
    acceptor_ = std::thread([this] {
        while (std::unique_ptr<LocalConnection> connection = listener_->accept()) {
            // A window open for days serves many command lines: their
            // threads go as the next one comes.
            joinEnded();
            if (!connection->peerIsSameUser()) continue;  // closed unanswered
            auto session = std::make_shared<Session>(std::move(connection));
            std::lock_guard lock(mutex_);
            served_.push_back({session, std::thread([this, session] { serve(session); })});
        }
    });
}

void JobServer::serve(const std::shared_ptr<Session>& session) {
    LocalConnection& connection = session->connection();
    std::string buffer;
    char chunk[4096];
    bool started = false;
    const auto deadline = std::chrono::steady_clock::now() + kRequestTimeout;
    for (;;) {
        if (session->flush()) break;
        auto wait = std::chrono::milliseconds(-1);
        if (!started) wait = std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(
                                               deadline - std::chrono::steady_clock::now()));
        const long n = connection.read(chunk, sizeof chunk, wait);
        if (n == LocalConnection::kWoken) continue;
        if (n == LocalConnection::kTimedOut) {
            session->result(refusal("No request came."));
            continue;
        }
        if (n <= 0) break;  // the peer went
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (;;) {
            wire::Taken taken = wire::takeFrame(buffer, wire::kMaxRequestBytes);
            if (taken.status == wire::Taken::Status::Incomplete) break;
            if (taken.status == wire::Taken::Status::Malformed) {
                session->result(refusal("The request is malformed or too long."));
                break;
            }
            if (started) {
                if (wire::kindOf(taken.payload) == wire::Kind::Cancel)
                    main_.postToMain([this, live = live_, session] {
                        if (*live) cancel_(session.get());
                    });
                continue;
            }
            std::string error;
            std::optional<JobRequest> request = wire::decodeRequest(taken.payload, error);
            if (!request) {
                session->result(refusal(error));
                break;
            }
            started = true;
            main_.postToMain([this, live = live_, session, request = std::move(*request)] {
                if (*live) start_(request, session);
            });
        }
    }
    // A peer gone before its verdict (its end read, or a write to it that
    // failed) cancels its job as CANCEL does.
    if (started && !session->answered())
        main_.postToMain([this, live = live_, session] {
            if (*live) cancel_(session.get());
        });
    connection.shutdown();
    // Under mutex_: a stop() waiting for the sessions to end cannot miss it.
    std::lock_guard lock(mutex_);
    session->end();
    sessionEnded_.notify_all();
}

}  // namespace qs
