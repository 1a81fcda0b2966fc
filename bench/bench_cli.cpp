// quillstar-cli end to end: the program loads a 16 KiB image (512 records
// of 32 data bytes) into tx9q52-sim chips on pseudo-terminals, whose line is
// modelled at 115200 baud both ways.
//
//   cli_load_16KiB_115200_wire_ratio   one chip: the whole run of the program
//                                      (start, port, loader prompt, load, exit)
//                                      against the time its bytes need on the
//                                      wire (the text, the load command with its
//                                      CR LF and the answer letters, ten bit
//                                      times each)
//                                      (also printed: the same run against the
//                                      wire time plus the file loader's fixed
//                                      pause between the load command and the
//                                      first record, the part no speed-up of
//                                      the host can shorten)
//   gang4_vs_single_time_ratio         four chips in one run against one alone
//   gang16_vs_single_time_ratio        sixteen chips in one run against one alone
//   gang4_serial_record_vs_plain_ratio four chips given serial numbers from a
//                                      counter file and a board record (with
//                                      the chip's CRC after each load) against
//                                      the same four chips without (medians;
//                                      both erase first)
//
// The CPU time the programs took is printed with each run: the chips are
// served by processes of their own and the host sends one byte per write, so
// a gang's run is bounded by the machine's cores once they are busy.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hexload/file_loader.h"
#include "load_image.h"
#include "protocol/loader_words.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr int kBitsPerCharacter = 10;
constexpr int kSingleRuns = 3;               // the median is reported
constexpr std::size_t kLoadCommandSent = 3;  // "L" CR LF
constexpr auto kStartTimeout = std::chrono::seconds(10);

pid_t spawn(const std::vector<std::string>& args, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One tx9q52-sim; its port name is the first line it prints.
class Sim {
public:
    explicit Sim(const std::vector<std::string>& options = {}) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> args{TX9Q52_SIM_PATH, "--baud", std::to_string(kBaud)};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = spawn(args, out[1]);
        ::close(out[1]);
        std::string text;
        const auto deadline = Clock::now() + kStartTimeout;
        while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[64];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        if (const auto lf = text.find('\n'); lf != std::string::npos) port_ = text.substr(0, lf);
    }
    ~Sim() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;
    const std::string& port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::string port_;
};

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // of quillstar-cli itself
    bool ok = false;
};

// One run of quillstar-cli loading the image on every port given.
Run loadOn(const std::vector<const Sim*>& sims, const std::string& image,
           const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{QUILLSTAR_CLI_PATH, "--quiet"};
    for (const Sim* s : sims) args.insert(args.end(), {"--port", s->port()});
    args.insert(args.end(), {"load", image});
    args.insert(args.end(), options.begin(), options.end());
    const auto start = Clock::now();
    const pid_t pid = spawn(args, -1);
    int status = 0;
    rusage usage{};
    const bool waited = pid > 0 && ::wait4(pid, &status, 0, &usage) == pid;
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::optional<double> gangRatio(std::size_t chips, const std::string& image, double single) {
    std::vector<std::unique_ptr<Sim>> sims;
    std::vector<const Sim*> ports;
    for (std::size_t i = 0; i < chips; ++i) {
        sims.push_back(std::make_unique<Sim>());
        if (sims.back()->port().empty()) return std::nullopt;
        ports.push_back(sims.back().get());
    }
    const Run run = loadOn(ports, image);
    if (!run.ok) return std::nullopt;
    std::printf("%zu chips at once: %.3f s (quillstar-cli CPU %.2f s, %u cores)\n", chips, run.seconds, run.cpuSeconds,
                std::thread::hardware_concurrency());
    return run.seconds / single;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Four chips, runs with serial numbers and a record taking turns with plain
// runs, so that a drift of the machine's load touches both alike.
std::optional<double> serialRecordRatio(const std::string& image, const std::string& folder) {
    std::vector<std::unique_ptr<Sim>> sims;
    std::vector<const Sim*> ports;
    for (int i = 0; i < 4; ++i) {
        sims.push_back(std::make_unique<Sim>());
        if (sims.back()->port().empty()) return std::nullopt;
        ports.push_back(sims.back().get());
    }
    const std::string counter = folder + "/serial.txt";
    std::ofstream(counter) << "1000\n";
    // The image fills the chip: the field goes over its last bytes.
    // Each chip's number differs from the last, which flash takes only when
    // erased: both kinds of run erase first.
    const std::vector<std::string> erase{"--erase"};
    const std::vector<std::string> production{"--erase", "--serial-at", "3FFC", "--serial-format", "u32le", "--serial-counter",
                                              counter, "--serial-overwrite", "--record", folder + "/boards.jsonl"};
    std::vector<double> plain, withSerial;
    for (int i = 0; i < kSingleRuns; ++i) {
        const Run a = loadOn(ports, image, erase);
        const Run b = loadOn(ports, image, production);
        if (!a.ok || !b.ok) return std::nullopt;
        plain.push_back(a.seconds);
        withSerial.push_back(b.seconds);
    }
    std::printf("4 chips: plain %.3f s, serial numbers and record %.3f s (medians)\n", median(plain),
                median(withSerial));
    return median(withSerial) / median(plain);
}

}  // namespace

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "quillstar-bench-cli-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const bench::LoadImage load = bench::makeLoadImage();
    const std::string& text = load.text;
    const std::size_t records = load.records;
    const std::string image = folder + "/image16k.hex";
    std::ofstream(image, std::ios::binary) << text;
    const double wireSeconds =
        static_cast<double>(text.size() + kLoadCommandSent + records) * kBitsPerCharacter / kBaud;

    int result = 0;
    {
        Sim sim;
        if (sim.port().empty()) {
            std::fprintf(stderr, "tx9q52-sim did not start\n");
            return 1;
        }
        std::vector<double> times;
        for (int i = 0; i < kSingleRuns; ++i) {
            const Run run = loadOn({&sim}, image);
            if (!run.ok) {
                std::fprintf(stderr, "the load on one chip failed\n");
                return 1;
            }
            std::printf("one chip, run %d: %.3f s, wire %.3f s (quillstar-cli CPU %.2f s)\n", i + 1, run.seconds,
                        wireSeconds, run.cpuSeconds);
            times.push_back(run.seconds);
        }
        std::sort(times.begin(), times.end());
        const double single = times[times.size() / 2];
        std::printf("figure: cli_load_16KiB_115200_wire_ratio = %.3f x\n", single / wireSeconds);
        const double pauseSeconds = std::chrono::duration<double>(qs::loader::kCommandPause).count();
        std::printf("the same against wire time plus the %.0f ms command pause: %.3f x\n", pauseSeconds * 1000,
                    single / (wireSeconds + pauseSeconds));

        // A loader that ends load mode with its prompt alone, no 'G'.
        Sim promptAlone({"--end-record-answer", "prompt"});
        std::vector<double> promptAloneTimes;
        for (int i = 0; i < kSingleRuns; ++i) {
            const Run run = loadOn({&promptAlone}, image);
            if (!run.ok) {
                std::fprintf(stderr, "the load on a chip answering the end record with its prompt failed\n");
                return 1;
            }
            promptAloneTimes.push_back(run.seconds);
        }
        std::sort(promptAloneTimes.begin(), promptAloneTimes.end());
        std::printf("figure: cli_load_16KiB_115200_prompt_alone_wire_ratio = %.3f x\n",
                    promptAloneTimes[promptAloneTimes.size() / 2] / wireSeconds);

        for (std::size_t chips : {std::size_t{4}, std::size_t{16}}) {
            const auto ratio = gangRatio(chips, image, single);
            if (!ratio) {
                std::fprintf(stderr, "the load on %zu chips failed\n", chips);
                result = 1;
                continue;
            }
            std::printf("figure: gang%zu_vs_single_time_ratio = %.3f x\n", chips, *ratio);
        }
        if (const auto ratio = serialRecordRatio(image, folder)) {
            std::printf("figure: gang4_serial_record_vs_plain_ratio = %.3f x\n", *ratio);
        } else {
            std::fprintf(stderr, "the load on 4 chips with serial numbers and a record failed\n");
            result = 1;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
