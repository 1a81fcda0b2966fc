// Start-up: the time from starting quillstar to its main window shown, as a
// ratio to the same time for the smallest Qt Widgets program
// (minimal_qt_window, an empty window), and quillstar's peak memory. The
// same program with one line of text is timed too, for reference: its
// difference to the empty window is what showing any text costs. Both run with
// --exit-when-shown semantics (they end at their window's first showing)
// in a folder with an ordinary preferences file, under an X server of the
// benchmark's own (Xvfb) when there is one, else on Qt's offscreen platform.
// Runs alternate between the two programs, so that a busy machine slows
// both alike; the figures are medians.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/preferences.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRuns = 15;  // of each program, after one run each to warm the caches
constexpr auto kRunTimeout = 20s;
constexpr auto kServerTimeout = 10s;

struct Run {
    double ms = 0;
    double cpuMs = 0;  // user and system time, all threads
    double peakMiB = 0;
};

double msOf(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Waits for `pid` to end, up to `timeout` (then kills it). Returns the wait
// status and the child's resource use, or nothing if it had to be killed.
std::optional<std::pair<int, rusage>> waitFor(pid_t pid, std::chrono::milliseconds timeout) {
    // A pidfd becomes readable when the child ends: no polling delay in the
    // time measured.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool ended = true;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ended = ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
        ::close(pidfd);
    }
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    rusage use{};
    ::wait4(pid, &status, 0, &use);
    if (!ended) return std::nullopt;
    return std::make_pair(status, use);
}

// One start of `program` in `folder`, its output dropped.
std::optional<Run> startOnce(const std::string& program, const std::vector<std::string>& args,
                             const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return std::nullopt;
    const auto result = waitFor(pid, std::chrono::duration_cast<std::chrono::milliseconds>(kRunTimeout));
    const auto end = Clock::now();
    if (!result || !WIFEXITED(result->first) || WEXITSTATUS(result->first) != 0) return std::nullopt;
    Run r;
    r.ms = std::chrono::duration<double, std::milli>(end - start).count();
    r.cpuMs = msOf(result->second.ru_utime) + msOf(result->second.ru_stime);
    r.peakMiB = static_cast<double>(result->second.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return r;
}

// An X server of our own: Xvfb on the first free display, which it writes
// to the pipe we give it. Nothing when Xvfb is not installed or fails.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (failed) {
            pid_ = 0;
            ::close(fds[0]);
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = Clock::now() + kServerTimeout;
        char c = 0;
        while (Clock::now() < deadline &&
               ::poll(&p, 1,
                      static_cast<int>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count())) >
                   0 &&
               ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty() && c == '\n') display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace

int main() {
    XServer server;
    if (!server.display().empty()) {
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::printf("under Xvfb on %s\n", server.display().c_str());
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::printf("no Xvfb: on Qt's offscreen platform\n");
    }

    // A preferences file as an ordinary run leaves it, so that no note box
    // comes before the window.
    const auto folder = std::filesystem::temp_directory_path() / ("quillstar-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    qs::PreferencesRecord prefs;
    prefs.fields = {429, 197, 480, 640, 100, 200, 110, 210, 120, 220, 6, 0};
    prefs.hasTexts = true;
    prefs.logDirectory = prefs.fileDirectory = ".";
    prefs.portNames = {"COM1", "COM2", "COM3", "COM4"};
    std::ofstream(folder / qs::kPreferencesFileName, std::ios::binary) << qs::encodePreferences(prefs);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);

    const std::string quillstar = QUILLSTAR_PATH;
    const std::string minimal = MINIMAL_QT_WINDOW_PATH;
    const std::vector<std::string> quillstarArgs{"--exit-when-shown"};
    std::vector<double> quillstarMs, minimalMs, textMs, quillstarCpu, minimalCpu, peaks;
    bool ok = true;
    for (int i = -1; i < kRuns && ok; ++i) {
        const auto q = startOnce(quillstar, quillstarArgs, folder.string());
        const auto m = startOnce(minimal, {}, folder.string());
        const auto t = startOnce(minimal, {"--with-text"}, folder.string());
        ok = q && m && t;
        if (!ok || i < 0) continue;  // the first round warms the caches
        quillstarMs.push_back(q->ms);
        minimalMs.push_back(m->ms);
        textMs.push_back(t->ms);
        quillstarCpu.push_back(q->cpuMs);
        minimalCpu.push_back(m->cpuMs);
        peaks.push_back(q->peakMiB);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!ok) {
        std::fprintf(stderr, "a start failed or did not show its window within %lld s\n",
                     static_cast<long long>(kRunTimeout.count()));
        return 1;
    }
    const double q = median(quillstarMs), m = median(minimalMs);
    std::printf("minimal Qt Widgets window: %.1f ms, %.1f ms of processor time (medians of %d)\n", m,
                median(minimalCpu), kRuns);
    std::printf("minimal Qt Widgets window with one line of text: %.1f ms\n", median(textMs));
    std::printf("quillstar: %.1f ms of processor time\n", median(quillstarCpu));
    std::printf("figure: start_to_window_ms = %.1f ms\n", q);
    std::printf("figure: start_vs_minimal_qt_ratio = %.2f x\n", q / m);
    std::printf("figure: start_peak_rss_MiB = %.1f MiB\n", median(peaks));
    return 0;
}
