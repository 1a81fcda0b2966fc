// A program started by a test, with its standard output and error read
// through pipes; killed if the test ends before it does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qs::test {

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The next line (without its LF) of standard output or error, or
    // nothing when the stream ended or the deadline passed first.
    std::optional<std::string> outLine(Clock::time_point deadline) { return line(out_, deadline); }
    std::optional<std::string> errLine(Clock::time_point deadline) { return line(err_, deadline); }
    void signal(int sig);
    // Reads both streams to their end and waits for the program. Its exit
    // status (128 + the signal when one ended it), or -1 when it did not end
    // by the deadline. out() and err() then hold everything not yet read
    // line by line.
    int wait(Clock::time_point deadline);
    const std::string& out() const { return out_.text; }
    const std::string& err() const { return err_.text; }

private:
    struct Stream {
        int fd = -1;
        std::string text;
        bool ended = false;
    };
    std::optional<std::string> line(Stream& s, Clock::time_point deadline);
    bool readSome(Stream& s, int timeoutMs);

    pid_t pid_ = -1;
    Stream out_, err_;
};

}  // namespace qs::test
