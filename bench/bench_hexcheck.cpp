// Speed of the Intel HEX check on 1 MiB of data in 32-byte records (type 04
// extended linear address records at every 64 KiB, an end record last, CR
// LF line ends), as the file loader runs it (CheckHexFile, line-end pass
// included): in process, and as a whole process that reads and checks a
// file against srec_cat reading the same file and writing Intel HEX to
// /dev/null.
//
//   bench_hexcheck               run the benchmark, print the figures
//   bench_hexcheck --check FILE  read FILE and check it; exit 0 valid, 1 not, 2 unreadable
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hex/hex_check.h"
#include "platform/whole_file.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr std::size_t kDataBytes = 1024 * 1024;
constexpr std::size_t kRecordDataBytes = 32;
constexpr std::size_t kSegmentBytes = 0x10000;
constexpr int kInProcessSamples = 15;
constexpr Seconds kMinSampleTime{0.05};
constexpr int kProcessRuns = 11;
constexpr double kBytesPerMB = 1e6;

// Loader defaults: repair off (the option starts unchecked), splitting on.
constexpr bool kFixChecksums = false;
constexpr bool kAllowLongRecords = true;

void appendRecord(std::string& out, std::uint32_t address, std::uint32_t type, const std::uint8_t* data,
                  std::size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";  // files in the field are mostly upper case
    auto put = [&](std::uint32_t v) {
        out += kDigits[(v >> 4) & 0xF];
        out += kDigits[v & 0xF];
    };
    std::uint32_t sum = static_cast<std::uint32_t>(n) + (address >> 8) + (address & 0xFF) + type;
    out += ':';
    put(static_cast<std::uint32_t>(n));
    put(address >> 8);
    put(address & 0xFF);
    put(type);
    for (std::size_t i = 0; i < n; ++i) {
        put(data[i]);
        sum += data[i];
    }
    put((0x100 - (sum & 0xFF)) & 0xFF);
    out += "\r\n";
}

std::string makeHexText() {
    std::vector<std::uint8_t> data(kDataBytes);
    std::uint32_t state = 12345;
    for (auto& b : data) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    std::string text;
    text.reserve(kDataBytes / kRecordDataBytes * (13 + 2 * kRecordDataBytes) + 1024);
    for (std::size_t at = 0; at < kDataBytes; at += kRecordDataBytes) {
        if (at % kSegmentBytes == 0) {
            const auto segment = static_cast<std::uint32_t>(at / kSegmentBytes);
            const std::uint8_t upper[2] = {static_cast<std::uint8_t>(segment >> 8), static_cast<std::uint8_t>(segment)};
            appendRecord(text, 0, 0x04, upper, 2);
        }
        appendRecord(text, static_cast<std::uint32_t>(at % kSegmentBytes), 0x00, &data[at], kRecordDataBytes);
    }
    appendRecord(text, 0, 0x01, nullptr, 0);
    return text;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int checkFile(const char* path) {
    // Read as the loader reads it, so that the process timing shows the check.
    qs::WholeFile file = qs::readWholeFile(path);
    if (file.status != qs::WholeFile::Status::Read) return 2;
    const auto result = qs::CheckHexFile(file.bytes, kFixChecksums, kAllowLongRecords);
    return static_cast<int>(result) < 2 ? 0 : 1;
}

// A temporary file that is removed when it goes out of scope.
class TempFile {
public:
    explicit TempFile(const std::string& contents) {
        char name[] = "/tmp/bench_hexcheck_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        path_ = name;
        const char* p = contents.data();
        std::size_t left = contents.size();
        while (left > 0) {
            const ssize_t w = ::write(fd, p, left);
            if (w <= 0) break;
            p += w;
            left -= static_cast<std::size_t>(w);
        }
        ok_ = left == 0;
        ::close(fd);
    }
    ~TempFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

// Runs a program to its end with its output thrown away. Returns the wall
// time, or nothing when it could not start or did not exit with 0.
std::optional<double> timeProcess(const std::vector<std::string>& args, bool searchPath) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                              : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return std::nullopt;
    const Seconds elapsed = Clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return elapsed.count();
}

// Median wall times of two programs, run in turns so that both meet the
// same load on a shared machine.
std::optional<std::pair<double, double>> medianProcessTimes(const std::vector<std::string>& first, bool firstOnPath,
                                                            const std::vector<std::string>& second, bool secondOnPath) {
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < kProcessRuns; ++i) {
        const auto ta = timeProcess(first, firstOnPath);
        const auto tb = timeProcess(second, secondOnPath);
        if (!ta || !tb) return std::nullopt;
        a.push_back(*ta);
        b.push_back(*tb);
    }
    return std::pair{median(a), median(b)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--check") {
        return checkFile(argv[2]);
    }

    const std::string hex = makeHexText();
    std::printf("text: %zu characters for %zu data bytes\n", hex.size(), kDataBytes);

    // A valid text without long records is not changed by the check, so the
    // same text can be checked again and again.
    std::string text = hex;
    if (qs::CheckHexFile(text, kFixChecksums, kAllowLongRecords) != qs::HexCheckResult::Valid || text != hex) {
        std::fprintf(stderr, "the generated text does not check as valid\n");
        return 1;
    }
    int iterations = 1;
    for (;;) {
        const auto start = Clock::now();
        for (int i = 0; i < iterations; ++i) qs::CheckHexFile(text, kFixChecksums, kAllowLongRecords);
        if (Seconds(Clock::now() - start) >= kMinSampleTime) break;
        iterations *= 2;
    }
    std::vector<double> perCheck;
    for (int s = 0; s < kInProcessSamples; ++s) {
        const auto start = Clock::now();
        for (int i = 0; i < iterations; ++i) qs::CheckHexFile(text, kFixChecksums, kAllowLongRecords);
        perCheck.push_back(Seconds(Clock::now() - start).count() / iterations);
    }
    const double inProcess = median(perCheck);
    std::printf("in process: %.1f us per check (median of %d samples of %d checks)\n", inProcess * 1e6,
                kInProcessSamples, iterations);
    std::printf("figure: hexcheck_1MiB_MBps = %.0f MB/s\n", static_cast<double>(hex.size()) / kBytesPerMB / inProcess);

    TempFile file(hex);
    if (!file.ok()) {
        std::fprintf(stderr, "cannot write the temporary file\n");
        return 1;
    }
    const std::vector<std::string> ours = {"/proc/self/exe", "--check", file.path()};
    const std::vector<std::string> srec = {"srec_cat", file.path(), "-intel", "-o", "/dev/null", "-intel"};
    if (!timeProcess(ours, false)) {
        std::fprintf(stderr, "the check program failed on the file\n");
        return 1;
    }
    if (!timeProcess(srec, true)) {
        std::fprintf(stderr, "srec_cat is missing or failed on the file; no comparison\n");
        return 1;
    }
    const auto times = medianProcessTimes(ours, false, srec, true);
    if (!times) {
        std::fprintf(stderr, "a timed run failed\n");
        return 1;
    }
    const auto [oursTime, srecTime] = *times;
    std::printf("process bench_hexcheck --check: %.2f ms, srec_cat: %.2f ms (medians of %d turns)\n", oursTime * 1e3,
                srecTime * 1e3, kProcessRuns);
    std::printf("figure: hexcheck_vs_srec_cat_speedup = %.1f x\n", srecTime / oursTime);
    return 0;
}
