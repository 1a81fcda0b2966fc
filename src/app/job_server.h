// The window's end of the command line's hand-off: listens on the local
// socket of the port the window holds (platform/local_socket.h) and hands
// each request to the main thread; progress and the verdict go back. The
// socket threads never wait for the main thread, so the window stays
// responsive and a second command line is answered while a job runs.
//
// A connection from another user is closed unanswered; a malformed or
// oversized request is answered "not available" and closed; a peer that
// goes (ended, killed, Ctrl+C) before its verdict cancels its job.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/port_job.h"
#include "platform/local_socket.h"
#include "platform/main_thread.h"

namespace qs {

// One request's way back; any thread.
class JobReply {
public:
    virtual ~JobReply() = default;
    virtual void progress(const JobProgress& progress) = 0;
    // The last word: the connection closes after it.
    virtual void result(const JobResult& result) = 0;
};

class JobServer {
public:
    // Main thread: a request came; `reply` answers it. `cancel` is called
    // (main thread) when its peer asks to stop or goes before the verdict.
    using Start = std::function<void(const JobRequest&, std::shared_ptr<JobReply> reply)>;
    using Cancel = std::function<void(const JobReply* reply)>;

    JobServer(MainThread& main, Start start, Cancel cancel);
    // Stops listening, ends every connection and waits for their threads.
    ~JobServer();
    JobServer(const JobServer&) = delete;
    JobServer& operator=(const JobServer&) = delete;

    // Listens for `portName` from now on (instead of any earlier port).
    void listenFor(const std::string& portName);
    // Stops listening and ends every connection: each peer is told "The
    // window has closed the port."; one that does not read it within about a
    // second loses its connection unanswered. Returns once their threads
    // have ended.
    void stop();
    // The process is about to end at once: the socket goes, nothing is
    // waited for.
    void stopListening() {
        if (listener_) listener_->stop();
    }

private:
    class Session;
    struct Served {
        std::shared_ptr<Session> session;
        std::thread thread;
    };
    void serve(const std::shared_ptr<Session>& session);
    // Joins the threads of the connections that have ended.
    void joinEnded();

    MainThread& main_;
    Start start_;
    Cancel cancel_;
    std::shared_ptr<bool> live_ = std::make_shared<bool>(true);  // main thread
    std::unique_ptr<LocalListener> listener_;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<Served> served_;  // under mutex_
    std::condition_variable sessionEnded_;  // a session of served_ has ended
};

}  // namespace qs
