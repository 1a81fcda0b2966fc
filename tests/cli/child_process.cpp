/*
 * Starts a program with its standard output and error on two pipes and collects what it writes,
 * never waiting for output past a deadline. Both line and wait read through readSome, which adds
 * the bytes that arrived to the stream's text or marks the stream as ended. Since line removes
 * what it returns, the text left after wait is only what no caller has taken.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace qs::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int out[2], err[2];
    // The dup2 copies lose the O_CLOEXEC flag, while the original pipe ends close when the program
    // starts. The pipes can therefore end when the program does. Exit status 127 means that execv
    // failed.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Dies with the test program, even if that crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_.fd = out[0];
    err_.fd = err[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (Stream* s : {&out_, &err_})
        if (s->fd >= 0) ::close(s->fd);
}

void ChildProcess::signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
}

bool ChildProcess::readSome(Stream& s, int timeoutMs) {
    if (s.ended) return false;
    pollfd p{s.fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
    if (n <= 0) {
        s.ended = true;
        return false;
    }
    s.text.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ChildProcess::line(Stream& s, Clock::time_point deadline) {
    for (;;) {
        // Text already read is searched before the deadline is checked, so a complete line is
        // returned even when time is up. An unfinished last line stays in the text.
        if (const auto lf = s.text.find('\n'); lf != std::string::npos) {
            std::string text = s.text.substr(0, lf);
            s.text.erase(0, lf + 1);
            return text;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || s.ended) return std::nullopt;
        readSome(s, static_cast<int>(left));
    }
}

int ChildProcess::wait(Clock::time_point deadline) {
    while (!(out_.ended && err_.ended)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return -1;
        pollfd p[2] = {{out_.fd, static_cast<short>(out_.ended ? 0 : POLLIN), 0},
                       {err_.fd, static_cast<short>(err_.ended ? 0 : POLLIN), 0}};
        if (::poll(p, 2, static_cast<int>(left)) <= 0) continue;
        if (p[0].revents) readSome(out_, 0);
        if (p[1].revents) readSome(err_, 0);
    }
    int status = 0;
    // Both pipes closed: the program is ending; its status follows.
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    // The system may give a reaped pid to another process, so signal and the destructor must not
    // use it again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace qs::test
