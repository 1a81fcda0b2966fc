// The tx9q52-sim program as its own process, reached through the termios
// backend by the port name it prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/serial_device.h"
#include "sim/tx9q52.h"
#include "support/hex_text.h"

namespace qs {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: the machine is shared and may be slow, but a hang must end.
constexpr auto kStartTimeout = 10s;
constexpr auto kReplyTimeout = 5s;
constexpr auto kExitTimeout = 5s;

// Reads one line (without its LF) from a pipe, or nothing by the deadline.
std::optional<std::string> readLine(int fd, std::string& carry, Clock::time_point deadline) {
    for (;;) {
        if (auto lf = carry.find('\n'); lf != std::string::npos) {
            std::string line = carry.substr(0, lf);
            carry.erase(0, lf + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        carry.append(buf, static_cast<std::size_t>(n));
    }
}

// One running tx9q52-sim; stopped (SIGTERM, then SIGKILL) when it goes.
class SimProcess {
public:
    // With captureLog the program's stderr is kept for waitForLog.
    explicit SimProcess(const std::vector<std::string>& args, bool captureLog = false) {
        int out[2];
        int err[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        if (captureLog && ::pipe2(err, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv{TX9Q52_SIM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);

        pid_ = ::fork();
        if (pid_ == 0) {
            // Dies with the test program, even if that crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(out[1], STDOUT_FILENO);
            if (captureLog) ::dup2(err[1], STDERR_FILENO);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        stdout_ = out[0];
        if (captureLog) {
            ::close(err[1]);
            stderr_ = err[0];
        }
        if (pid_ < 0) return;
        std::string carry;
        if (auto line = readLine(stdout_, carry, Clock::now() + kStartTimeout)) portName_ = *line;
    }

    ~SimProcess() {
        // stop() forgets a process that ended by a signal; only one still
        // there is killed (kill(-1) would reach every process).
        if (pid_ > 0 && stop(SIGTERM) < 0 && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) ::close(stdout_);
        if (stderr_ >= 0) ::close(stderr_);
    }

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The first line the program printed; empty when it printed none.
    const std::string& portName() const { return portName_; }

    // Sends `sig` and waits for the end. The exit status, or -1 when it did
    // not end in time or did not exit normally.
    int stop(int sig) {
        if (pid_ <= 0) return -1;
        ::kill(pid_, sig);
        const auto deadline = Clock::now() + kExitTimeout;
        int status = 0;
        while (Clock::now() < deadline) {
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

    // Sends a signal without waiting for anything.
    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }

    // Waits for a log line that contains `text`.
    bool waitForLog(std::string_view text) {
        const auto deadline = Clock::now() + kReplyTimeout;
        while (auto line = readLine(stderr_, logCarry_, deadline))
            if (line->find(text) != std::string::npos) return true;
        return false;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string portName_;
    std::string logCarry_;
};

// Reads from the device until what came ends with `end`, or the deadline.
std::string readUntil(SerialDevice& dev, std::string_view end, std::chrono::milliseconds timeout = kReplyTimeout) {
    std::string got;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && !(got.size() >= end.size() && got.ends_with(end))) {
        if (!dev.waitReadable(50ms)) continue;
        std::uint8_t buf[1024];
        long n = dev.readAvailable(buf, sizeof buf);
        if (n < 0) break;
        got.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    return got;
}

bool send(SerialDevice& dev, std::string_view text) {
    return dev.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Opens the port as the receive thread does: by name, then 8N1 at a rate.
std::unique_ptr<SerialDevice> openPort(const std::string& name) {
    auto dev = openSerialDevice(name);
    if (!dev) return nullptr;
    LineSettings s;
    if (!dev->getSettings(s)) return nullptr;
    s.baudRate = 115200;
    if (!dev->applySettings(s)) return nullptr;
    return dev;
}

TEST(SimProcess, AnswersTheLoaderCommandsOnItsPort) {
    SimProcess sim({});
    ASSERT_EQ(sim.portName().rfind("pts/", 0), 0u) << sim.portName();
    auto dev = openPort(sim.portName());
    ASSERT_NE(dev, nullptr);
    EXPECT_FALSE(dev->setDtr(true));  // a pty has no DTR; the open was the reset

    EXPECT_EQ(readUntil(*dev, ">"), std::string(sim::kBanner));

    ASSERT_TRUE(send(*dev, "\r\n"));
    EXPECT_EQ(readUntil(*dev, ">"), "\r\n>");

    ASSERT_TRUE(send(*dev, "R\r\n"));
    std::string answer = readUntil(*dev, ">");
    EXPECT_NE(answer.find("LB:"), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n>")) << answer;
}

// One Intel HEX data record, upper-case, ending CR LF.
std::string hexRecord(unsigned address, const std::vector<std::uint8_t>& data) {
    return test::hexRecordLine(address, data);
}

TEST(SimProcess, LoadedRecordsComeBackInADump) {
    SimProcess sim({});
    ASSERT_FALSE(sim.portName().empty());
    auto dev = openPort(sim.portName());
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(readUntil(*dev, ">"), std::string(sim::kBanner));

    std::vector<std::uint8_t> image(sim::kMaxDumpRecordBytes);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 7));
    const std::size_t half = image.size() / 2;

    ASSERT_TRUE(send(*dev, "L\r\n"));
    EXPECT_EQ(readUntil(*dev, "\r\n"), "L\r\n");
    for (std::size_t at : {std::size_t{0}, half}) {
        std::vector<std::uint8_t> part(image.begin() + static_cast<long>(at),
                                       image.begin() + static_cast<long>(at + half));
        ASSERT_TRUE(send(*dev, hexRecord(static_cast<unsigned>(at), part)));
        EXPECT_EQ(readUntil(*dev, "G"), "G") << at;
    }
    ASSERT_TRUE(send(*dev, ":00000001FF\r\n"));
    EXPECT_EQ(readUntil(*dev, ">"), "G\r\n>");

    ASSERT_TRUE(send(*dev, "D 0 1F\r\n"));
    EXPECT_EQ(readUntil(*dev, ">"), "D 0 1F\r\n" + hexRecord(0, image) + ":00000001FF\r\n>");
}

TEST(SimProcess, UserSignalResetsTheChipWhileThePortIsOpen) {
    SimProcess sim({});
    ASSERT_FALSE(sim.portName().empty());
    auto dev = openPort(sim.portName());
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(readUntil(*dev, ">"), std::string(sim::kBanner));
    ASSERT_TRUE(send(*dev, "W LB 12\r"));
    readUntil(*dev, ">");

    sim.signal(SIGUSR1);
    EXPECT_EQ(readUntil(*dev, ">"), std::string(sim::kBanner));
    ASSERT_TRUE(send(*dev, "R\r"));
    EXPECT_NE(readUntil(*dev, ">").find("LB:FF"), std::string::npos);
}

TEST(SimProcess, EachNewOpenOfThePortResetsTheChip) {
    SimProcess sim({"--log"}, /*captureLog=*/true);
    ASSERT_FALSE(sim.portName().empty());
    {
        auto dev = openPort(sim.portName());
        ASSERT_NE(dev, nullptr);
        ASSERT_EQ(readUntil(*dev, ">"), std::string(sim::kBanner));
        ASSERT_TRUE(send(*dev, "W LB 12\r"));
        readUntil(*dev, ">");
        // A second open while the first holds the port is refused and
        // starts no new session.
        EXPECT_EQ(openSerialDevice(sim.portName()), nullptr);
        ASSERT_TRUE(send(*dev, "R\r"));
        EXPECT_NE(readUntil(*dev, ">").find("LB:12"), std::string::npos);
    }
    // A reopen quicker than the program can notice the close would be the
    // same session; wait until it has.
    ASSERT_TRUE(sim.waitForLog("port closed"));

    auto dev = openPort(sim.portName());
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(readUntil(*dev, ">"), std::string(sim::kBanner));
    ASSERT_TRUE(send(*dev, "R\r"));
    EXPECT_NE(readUntil(*dev, ">").find("LB:FF"), std::string::npos);
    EXPECT_TRUE(sim.waitForLog("received R"));
}

TEST(SimProcess, SilentChipAnswersNothing) {
    SimProcess sim({"--silent"});
    ASSERT_FALSE(sim.portName().empty());
    auto dev = openPort(sim.portName());
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(send(*dev, "\r\nR\r\n"));
    EXPECT_EQ(readUntil(*dev, ">", 300ms), "");
}

TEST(SimProcess, EndsCleanlyOnInterruptAndTerminate) {
    for (int sig : {SIGINT, SIGTERM}) {
        SimProcess sim({});
        ASSERT_FALSE(sim.portName().empty());
        auto dev = openPort(sim.portName());
        ASSERT_NE(dev, nullptr);
        EXPECT_EQ(sim.stop(sig), 0) << sig;
        // The far end is gone: the device reports it.
        EXPECT_TRUE(dev->waitReadable(kReplyTimeout));
        std::uint8_t buf[64];
        long n = 0;
        while ((n = dev->readAvailable(buf, sizeof buf)) > 0) {
        }
        EXPECT_EQ(n, -1);
    }
}

TEST(SimProcess, RefusesUnknownOptions) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--no-such-option"}, {"--end-record-answer", "maybe"}, {"--text-before-prompt"}}) {
        SCOPED_TRACE(args.front());
        SimProcess sim(args);
        EXPECT_EQ(sim.portName(), "");
        EXPECT_EQ(sim.stop(0), 2);
    }
}

}  // namespace
}  // namespace qs
