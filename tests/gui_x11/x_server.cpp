/*
 * Keeps one Xvfb child for the whole test program and drives it with xdotool. Starting it waits
 * for the display number the child prints, then puts it in DISPLAY. The running child and the text
 * saying why there is none are function-local statics, which the start, stop and report functions
 * share. Every wait on a child has a deadline.
 */
#include "gui_x11/x_server.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "cli/child_process.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// Generous: a busy two-core machine may take seconds to start a server.
constexpr auto kStartTimeout = 30s;
constexpr auto kStopTimeout = 10s;
constexpr auto kXdotoolTimeout = 30s;

// Null until a start succeeds and again after a stop.
std::unique_ptr<ChildProcess>& server() {
    static std::unique_ptr<ChildProcess> process;
    return process;
}

std::string& problem() {
    static std::string text = "no X server was started";
    return text;
}

ChildProcess::Clock::time_point after(std::chrono::seconds d) { return ChildProcess::Clock::now() + d; }

}  // namespace

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry means the current folder: "/usr/bin::/bin" tries /usr/bin, then ".",
        // then /bin.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

bool startOwnXServer() {
    const std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty()) {
        problem() = "Xvfb is not installed (Debian package xvfb)";
        return false;
    }
    // The display number comes on standard output once the server accepts
    // connections.
    auto process = std::make_unique<ChildProcess>(std::vector<std::string>{
        xvfb, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", "-r"});
    // A printed line of 99 becomes DISPLAY ":99"; no line or an empty one counts as a failed
    // start.
    const auto number = process->outLine(after(kStartTimeout));
    if (!number || number->empty()) {
        problem() = "Xvfb did not start: " + process->err();
        return false;
    }
    ::setenv("DISPLAY", (":" + *number).c_str(), 1);
    // Handed over only now, so each early return above destroys the new child and leaves server()
    // as it was.
    server() = std::move(process);
    problem().clear();
    return true;
}

void stopOwnXServer() {
    // Makes a stop after a failed start, or a second stop, do nothing.
    if (!server()) return;
    server()->signal(SIGTERM);
    server()->wait(after(kStopTimeout));
    server().reset();  // kills it if it did not end
}

const std::string& ownXServerProblem() { return problem(); }

std::string runXdotool(const std::vector<std::string>& args) {
    const std::string xdotool = findProgram("xdotool");
    if (xdotool.empty()) return "xdotool is not installed";
    std::vector<std::string> argv{xdotool};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess process(argv);
    const int status = process.wait(after(kXdotoolTimeout));
    if (status == 0) return {};
    return "xdotool ended with " + std::to_string(status) + ": " + process.err();
}

}  // namespace qs::test
