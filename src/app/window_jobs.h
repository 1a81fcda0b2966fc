// The command line's job run by the open window, through the window's own
// handlers, as a person's clicks would run it, so that the terminal shows
// it: LOADER first (the CLI enters the loader for every command), then
// Erase, Load or Verify (a worker as the buttons start, with the file for
// the dialog's answer), CRC, Dump or Display (to the terminal; the records
// go back), UPDATE or WRITE. The job's memory type and "Fix bad checksums"
// are its own: the window's label and menu stay as the user set them. The
// transfer's figures go back as they change. One job at a time, and none
// while another operation runs: that is answered busy. Main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/job_server.h"

namespace qs {

class TForm1;

class WindowJobs {
public:
    explicit WindowJobs(TForm1& form);
    ~WindowJobs();
    WindowJobs(const WindowJobs&) = delete;
    WindowJobs& operator=(const WindowJobs&) = delete;

    // The port `name` has opened: its socket answers from now on.
    void portOpened(const std::string& name);
    // An operation has left the busy state: a load or verify of the job
    // may have ended.
    void operationEnded();
    // The port has closed: the endpoint goes, so that a window opening it
    // next can listen there (a pipe's name cannot be taken over).
    void portClosed() { server_.stop(); }
    // Exit: no command line finds the window from now on.
    void windowEnding() { server_.stopListening(); }
    bool running() const { return reply_ != nullptr; }
    // A request, as the server hands it over; `reply` answers it.
    void start(const JobRequest& request, std::shared_ptr<JobReply> reply);
    // A job has had its verdict (main thread, wherever it came).
    std::function<void()> onFinished;

private:
    using Step = std::function<bool()>;  // false: the job has its verdict
    void cancel(const JobReply* reply);
    void plan(const JobRequest& request);
    void runSteps();
    void finish(JobVerdict verdict, std::string message = {});
    void phase(JobProgress::Phase phase);
    // Steps
    bool enterLoader();
    bool erase();
    bool transfer(const JobRequest& request, bool verify);
    // The range fields take the request's range; false (the verdict given)
    // when the window would refuse the operation on it.
    bool rangeAccepted(const JobRequest& request, std::string_view operation);
    bool crc(const JobRequest& request);
    bool dumpRange(const JobRequest& request, bool formatted);
    bool registers(const JobRequest& request);
    void transferEnded();
    void dumpEnded();

    TForm1& form_;
    std::shared_ptr<JobReply> reply_;  // the job under way
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    JobResult result_;
    std::chrono::steady_clock::time_point started_{};
    // The worker the job waits for, by its start count; 0: none.
    enum class Waiting { None, FileLoader, Dump };
    Waiting waiting_ = Waiting::None;
    unsigned long worker_ = 0;
    bool verifying_ = false;
    bool cancelled_ = false;
    JobServer server_;
};

}  // namespace qs
