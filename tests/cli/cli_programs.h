// quillstar-cli and tx9q52-sim as programs for the command line's tests:
// a simulated chip on a pseudo-terminal, and runs of the program with what
// it printed.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "sim/tx9q52.h"

namespace qs::test {

using namespace std::chrono_literals;
using Clock = ChildProcess::Clock;

// Generous: the machine is shared and may be slow, but a hang must end.
constexpr auto kStartTimeout = 10s;
constexpr auto kRunTimeout = 60s;

struct CliRun {
    int code = -1;
    std::string out, err;
};

// One tx9q52-sim; its port name is the first line it prints.
class Sim {
public:
    explicit Sim(std::vector<std::string> args = {}) {
        args.insert(args.begin(), TX9Q52_SIM_PATH);
        process_ = std::make_unique<ChildProcess>(args);
        if (auto line = process_->outLine(Clock::now() + kStartTimeout)) port_ = *line;
    }
    const std::string& port() const { return port_; }
    // Ends the program and returns what it logged (with --log).
    std::string stop() {
        process_->signal(SIGTERM);
        process_->wait(Clock::now() + kStartTimeout);
        return process_->err();
    }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string port_;
};

inline CliRun runProgram(const std::vector<std::string>& argv) {
    ChildProcess cli(argv);
    CliRun run;
    run.code = cli.wait(Clock::now() + kRunTimeout);
    run.out = cli.out();
    run.err = cli.err();
    return run;
}

inline CliRun runCli(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QUILLSTAR_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

// The program with its standard output sent to `path` by the shell.
inline CliRun runCliWritingTo(const std::string& path, const std::vector<std::string>& args) {
    auto quoted = [](const std::string& word) { return "'" + word + "'"; };
    std::string command = "exec " + quoted(QUILLSTAR_CLI_PATH);
    for (const std::string& a : args) command += " " + quoted(a);
    return runProgram({"/bin/sh", "-c", command + " >" + quoted(path)});
}

inline std::string crcOf(const std::vector<std::uint8_t>& bytes) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", sim::crc16(bytes.data(), bytes.size()));
    return text;
}

inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace qs::test
