// tx9q52-sim: serves the simulated TX9Q52 on a pseudo-terminal, so that the
// tool (or anything else) can talk to it through a real tty.
//
// The first line on stdout is the port name to give the tool ("pts/3").
// A pty has no DTR line; instead every new open of the port resets the chip,
// as a board whose adapter pulses DTR on open would: the client gets the
// banner and the prompt each time it opens. SIGUSR1 resets it while open.
// A pty has no baud rate either: the line is modelled at --baud (default
// 115200, 10 bits a byte) both ways: the chip's output is paced, and each
// byte the client writes reaches the chip one character time after the one
// before it, as on a wire. Ends on SIGINT or SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/build_info.h"
#include "platform/line_rate.h"
#include "sim/tx9q52.h"

namespace {

using qs::sim::Clock;
using namespace std::chrono_literals;

// With no client the master reports POLLHUP at once, so the open of a new
// client is noticed by looking again at this interval.
constexpr auto kAttachPoll = 10ms;
constexpr std::size_t kIoChunk = 4096;
constexpr int kBitsPerCharacter = 10;  // start, 8 data, stop
constexpr long kDefaultBaud = 115200;
// How far ahead of the modelled wire the client's bytes are read.
constexpr auto kReadAhead = 1ms;

constexpr const char* kUsage =
    "usage: tx9q52-sim [--log] [--silent] [--trickle-ms N] [--baud N]\n"
    "                  [--refuse RECORD:LETTER[:TIMES]]... [--drop RECORD[:TIMES]]...\n"
    "                  [--end-record-answer letter|prompt|bare] [--prompt-after-text]\n"
    "                  [--text-before-prompt TEXT] [--app-baud RATE --app-text TEXT]\n"
    "       tx9q52-sim --version\n"
    "  Serves the simulated TX9Q52 on a pseudo-terminal and prints the port\n"
    "  name to use on the first line. Each open of the port resets the chip\n"
    "  (banner and prompt), and so does SIGUSR1 (kill -USR1 <pid>): a pty has\n"
    "  no DTR line. Ends on SIGINT or SIGTERM.\n"
    "  --log           log received bytes, opens, closes and resets to stderr\n"
    "  --silent        no chip on the line: nothing is ever answered\n"
    "  --trickle-ms N  at least N ms between the chip's output bytes\n"
    "  --baud N        model a line of N baud, 10 bits a byte, both ways\n"
    "                  (default 115200; 0: as fast as the pty takes it)\n"
    "  --refuse R:L[:T]  answer record R (counted from 0 by accepted records)\n"
    "                  with the letter L instead of judging it, T times (1)\n"
    "  --drop R[:T]    leave record R unanswered, T times (1)\n"
    "  --end-record-answer FORM  how the file's end record is answered:\n"
    "                  letter (G, CR LF, prompt; the default), prompt (CR LF,\n"
    "                  prompt) or bare (the prompt alone)\n"
    "  --prompt-after-text  the prompt follows an answer's last text at once,\n"
    "                  without CR LF before it\n"
    "  --text-before-prompt TEXT  a line TEXT before the prompt of answers that\n"
    "                  carry nothing else\n"
    "  --app-baud RATE --app-text TEXT  the firmware in the flash: once run it\n"
    "                  sends TEXT at RATE. A pty has no DTR line to run it: the\n"
    "                  chip counts as run when the client sets the line to RATE,\n"
    "                  and is back in its loader (banner) at any other rate\n";

struct Options {
    bool log = false;
    bool silent = false;
    long trickleMs = 0;
    long baud = kDefaultBaud;
    std::vector<qs::sim::RecordFault> recordFaults;
    qs::sim::AnswerForm form;
    long appBaud = 0;
    std::string appText;
};

std::optional<qs::sim::EndRecordAnswer> parseEndRecordAnswer(std::string_view text) {
    if (text == "letter") return qs::sim::EndRecordAnswer::LetterThenPrompt;
    if (text == "prompt") return qs::sim::EndRecordAnswer::PromptAlone;
    if (text == "bare") return qs::sim::EndRecordAnswer::BarePrompt;
    return std::nullopt;
}

std::optional<long> parseCount(const char* text) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0) return std::nullopt;
    return v;
}

// "R:L[:T]" (--refuse) or "R[:T]" (--drop).
std::optional<qs::sim::RecordFault> parseRecordFault(std::string_view text, bool refuse) {
    auto field = [&text]() -> std::string {
        const std::size_t colon = text.find(':');
        std::string part(text.substr(0, colon));
        text = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
        return part;
    };
    auto record = parseCount(field().c_str());
    if (!record) return std::nullopt;
    std::string letter = refuse ? field() : std::string();
    if (refuse && letter.size() != 1) return std::nullopt;
    long times = 1;
    if (!text.empty()) {
        auto t = parseCount(std::string(text).c_str());
        if (!t || *t < 1) return std::nullopt;
        times = *t;
    }
    const auto at = static_cast<std::size_t>(*record);
    return refuse ? qs::sim::FaultPlan::refuse(at, letter[0], static_cast<int>(times))
                  : qs::sim::FaultPlan::drop(at, static_cast<int>(times));
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--log") {
            o.log = true;
        } else if (a == "--silent") {
            o.silent = true;
        } else if ((a == "--trickle-ms" || a == "--baud" || a == "--app-baud") && i + 1 < argc) {
            auto v = parseCount(argv[++i]);
            if (!v) return std::nullopt;
            (a == "--baud" ? o.baud : a == "--app-baud" ? o.appBaud : o.trickleMs) = *v;
        } else if (a == "--app-text" && i + 1 < argc) {
            o.appText = argv[++i];
        } else if ((a == "--refuse" || a == "--drop") && i + 1 < argc) {
            auto fault = parseRecordFault(argv[++i], a == "--refuse");
            if (!fault) return std::nullopt;
            o.recordFaults.push_back(*fault);
        } else if (a == "--end-record-answer" && i + 1 < argc) {
            auto form = parseEndRecordAnswer(argv[++i]);
            if (!form) return std::nullopt;
            o.form.endRecord = *form;
        } else if (a == "--prompt-after-text") {
            o.form.lineEndBeforePrompt = false;
        } else if (a == "--text-before-prompt" && i + 1 < argc) {
            o.form.textBeforePrompt = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if ((o.appBaud > 0) != !o.appText.empty()) return std::nullopt;  // the two go together
    return o;
}

// Received bytes as one readable line: printable ASCII as is, the rest escaped.
std::string escaped(const std::uint8_t* data, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = data[i];
        if (b == '\r')
            s += "\\r";
        else if (b == '\n')
            s += "\\n";
        else if (b == '\\')
            s += "\\\\";
        else if (b >= 0x20 && b < 0x7F)
            s += static_cast<char>(b);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            s += hex;
        }
    }
    return s;
}

timespec toTimespec(Clock::duration d) {
    if (d < Clock::duration::zero()) d = Clock::duration::zero();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

class Server {
public:
    Server(int master, int signals, const Options& options) : master_(master), signals_(signals), options_(options) {
        qs::sim::FaultPlan plan;
        plan.silent = options.silent;
        plan.trickle = std::chrono::milliseconds(options.trickleMs);
        plan.records = options.recordFaults;
        chip_.setFaults(plan);
        chip_.setAnswerForm(options.form);
        if (options.baud > 0) {
            charTime_ = characterTime(options.baud);
            chip_.setCharTime(charTime_);
        }
        if (options.appBaud > 0) chip_.setApplication(qs::sim::Tx9q52::Application{options.appBaud, options.appText});
    }

    // Runs until a signal comes; returns the exit status.
    int run() {
        for (;;) {
            if (!attached_) {
                // A reset with no client changes nothing: the open resets.
                if (signalArrived(kAttachPoll) && takeSignal() == SignalAction::End) return 0;
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP) == 0) attach();
                continue;
            }
            if (!moveOutput()) return 1;
            followLineRate();

            // While the modelled wire still carries more than the read-ahead,
            // bytes the client writes would only queue behind it: they are
            // read when the wire is nearly free, in one go rather than one
            // wake-up each, and still arrive exactly one character apart.
            const auto now = Clock::now();
            const auto wireBusyUntil = inputArrives_ - kReadAhead;
            const bool takeInput = wireBusyUntil <= now;
            short events = static_cast<short>((takeInput ? POLLIN : 0) | (pending_.empty() ? 0 : POLLOUT));
            pollfd fds[2] = {{master_, events, 0}, {signals_, POLLIN, 0}};
            std::optional<Clock::time_point> wake;  // none: wait for bytes or a signal
            if (auto next = chip_.nextOutputTime(); next && pending_.empty()) wake = *next;
            if (!takeInput) wake = wake ? std::min(*wake, wireBusyUntil) : wireBusyUntil;
            // A pty tells nobody when its client sets the line: looked at
            // again at this interval.
            if (options_.appBaud > 0) wake = wake ? std::min(*wake, now + kAttachPoll) : now + kAttachPoll;
            timespec wait = wake ? toTimespec(*wake - now) : timespec{};
            int r = ::ppoll(fds, 2, wake ? &wait : nullptr, nullptr);
            if (r < 0 && errno != EINTR) return 1;
            if (r <= 0) continue;
            if (fds[1].revents != 0) {
                if (takeSignal() == SignalAction::End) return 0;
                reset("chip reset by SIGUSR1");
                continue;
            }
            // Bytes a closing client wrote last are read before the hang-up
            // counts; the hang-up is reported even when input was not asked.
            const bool hungUp = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
            if ((fds[0].revents & POLLIN) != 0)
                readHost();
            else if (hungUp && (takeInput || !readHost()))
                detach();
        }
    }

private:
    enum class SignalAction { End, Reset };

    // Reads the signal that arrived on the descriptor.
    SignalAction takeSignal() {
        signalfd_siginfo info{};
        if (::read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return SignalAction::End;
        return info.ssi_signo == SIGUSR1 ? SignalAction::Reset : SignalAction::End;
    }

    bool signalArrived(Clock::duration wait) {
        pollfd p{signals_, POLLIN, 0};
        timespec t = toTimespec(wait);
        return ::ppoll(&p, 1, &t, nullptr) > 0;
    }

    static std::chrono::nanoseconds characterTime(long baud) {
        return std::chrono::nanoseconds(1'000'000'000LL * kBitsPerCharacter / baud);
    }

    // The firmware talks at its own rate; the loader at --baud.
    void followLineRate() {
        if (options_.appBaud <= 0) return;
        const long rate = qs::lineRateOf(master_);
        if (rate == clientRate_) return;
        clientRate_ = rate;
        chip_.setCharTime(rate == options_.appBaud ? characterTime(rate) : charTime_);
        chip_.lineRate(rate);
        if (options_.log) std::fprintf(stderr, "tx9q52-sim: line set to %ld baud\n", rate);
    }

    void attach() {
        attached_ = true;
        clientRate_ = -1;
        // The open of the port stands for the DTR pulse the tool gives.
        reset("port opened, chip reset");
    }

    // A DTR pulse: output not yet on the line is lost, and the loader boots
    // and sends the banner. What the pty already holds still arrives.
    void reset(const char* what) {
        pending_.clear();
        auto now = Clock::now();
        chip_.setDtr(false, now);
        chip_.setDtr(true, now);
        if (options_.log) std::fprintf(stderr, "tx9q52-sim: %s\n", what);
    }

    void detach() {
        attached_ = false;
        pending_.clear();
        chip_.takeOutput(Clock::time_point::max());  // nobody is listening
        if (options_.log) std::fprintf(stderr, "tx9q52-sim: port closed\n");
    }

    // True when bytes were read.
    bool readHost() {
        std::uint8_t buf[kIoChunk];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return false;  // EIO comes with the hang-up, handled by the caller
        const auto now = Clock::now();
        if (charTime_.count() == 0) {
            chip_.hostBytes(buf, static_cast<std::size_t>(n), now);
        } else {
            // The pty hands over at once what a wire would deliver one
            // character time apart.
            for (ssize_t i = 0; i < n; ++i) {
                inputArrives_ = std::max(inputArrives_, now) + charTime_;
                chip_.hostBytes(&buf[i], 1, inputArrives_);
            }
        }
        if (options_.log)
            std::fprintf(stderr, "tx9q52-sim: received %s\n", escaped(buf, static_cast<std::size_t>(n)).c_str());
        return true;
    }

    // Takes what the chip has sent by now and writes it to the master, keeping
    // what the pty does not take yet. False on a write error other than a
    // full buffer or a client gone.
    bool moveOutput() {
        std::uint8_t buf[kIoChunk];
        while (pending_.size() < kIoChunk) {
            std::size_t n = chip_.takeOutput(buf, sizeof buf, Clock::now());
            if (n == 0) break;
            pending_.append(reinterpret_cast<const char*>(buf), n);
        }
        while (!pending_.empty()) {
            ssize_t w = ::write(master_, pending_.data(), pending_.size());
            if (w > 0) {
                pending_.erase(0, static_cast<std::size_t>(w));
                continue;
            }
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && (errno == EAGAIN || errno == EIO)) break;  // full, or the client just left
            return false;
        }
        return true;
    }

    int master_;
    int signals_;
    Options options_;
    qs::sim::Tx9q52 chip_;
    std::chrono::nanoseconds charTime_{0};
    Clock::time_point inputArrives_{};  // when the last byte written reaches the chip
    bool attached_ = false;
    long clientRate_ = -1;  // the rate the client's line was last seen at
    std::string pending_;  // chip output the pty has not taken yet
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("%s\n", qs::versionLine("tx9q52-sim").c_str());
        return 0;
    }
    auto options = parseOptions(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Signals arrive as readable bytes on a descriptor, so the one loop waits
    // for the port, the chip's next output time and the end together.
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGUSR1);
    if (sigprocmask(SIG_BLOCK, &mask, nullptr) != 0) return 1;
    // The chip's bytes leave when the modelled wire says, not up to the
    // kernel's default 50 us of timer slack later.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    int signals = ::signalfd(-1, &mask, SFD_CLOEXEC);
    if (signals < 0) {
        std::perror("tx9q52-sim: signalfd");
        return 1;
    }

    // Raw from the start: a cooked slave would echo the chip's own output
    // back to it before the client has set its line up.
    termios raw{};
    ::cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        std::perror("tx9q52-sim: openpty");
        return 1;
    }
    const char* path = ::ttyname(slave);
    if (path == nullptr || std::strncmp(path, "/dev/", 5) != 0) {
        std::fputs("tx9q52-sim: pty has no name under /dev\n", stderr);
        return 1;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const std::string portName = path + 5;
    // Only the client holds the slave from now on, so the master's hang-up
    // state tells whether a client has the port open. Closed before the name
    // is out: a client that opened first would have its open counted as
    // closed by the kernel, and the master would report a hang-up for good.
    ::close(slave);
    std::printf("%s\n", portName.c_str());
    std::fflush(stdout);

    return Server(master, signals, *options).run();
}
