// Time from a byte written at the far end (the master) of a pseudo-terminal
// to its arrival in a receive loop shaped like the receive thread's: wait up
// to 50 ms for bytes, read up to 1024, hand the chunk to a callback.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_device.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kSamples = 200;
constexpr auto kSpacing = 3ms;              // between samples, so each starts from an idle wait
constexpr auto kIdleWait = 50ms;            // the receive thread's wait for bytes
constexpr std::size_t kReadChunk = 1024;    // the receive thread's read size
constexpr auto kArrivalTimeout = 2s;        // a byte that takes longer is lost: the run fails
constexpr std::int32_t kBaudRate = 115200;

// The receive thread's loop, reduced to its waiting and reading.
class ReceiveLoop {
public:
    ReceiveLoop(qs::SerialDevice& device, std::function<void(const std::uint8_t*, std::size_t)> onChunk)
        : device_(device), onChunk_(std::move(onChunk)), thread_([this] { run(); }) {}
    ~ReceiveLoop() {
        running_ = false;
        thread_.join();
    }

private:
    void run() {
        std::uint8_t buffer[kReadChunk];
        while (running_) {
            long n = device_.readAvailable(buffer, sizeof buffer);
            if (n > 0)
                onChunk_(buffer, static_cast<std::size_t>(n));
            else if (n == 0)
                device_.waitReadable(kIdleWait);
            else
                return;
        }
    }

    qs::SerialDevice& device_;
    std::function<void(const std::uint8_t*, std::size_t)> onChunk_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main() {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    std::string path = ::ttyname(slave);
    auto device = qs::openPosixSerial(path);
    if (!device) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    qs::LineSettings settings;
    device->getSettings(settings);
    settings.baudRate = kBaudRate;
    device->applySettings(settings);

    std::mutex mutex;
    std::condition_variable arrived;
    std::size_t received = 0;
    Clock::time_point lastArrival;
    ReceiveLoop loop(*device, [&](const std::uint8_t*, std::size_t n) {
        auto now = Clock::now();
        {
            std::lock_guard lock(mutex);
            received += n;
            lastArrival = now;
        }
        arrived.notify_one();
    });

    std::vector<double> latenciesMs;
    latenciesMs.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        std::this_thread::sleep_for(kSpacing);
        const std::uint8_t byte = static_cast<std::uint8_t>(i);
        std::unique_lock lock(mutex);
        const std::size_t before = received;
        const auto sent = Clock::now();
        if (::write(master, &byte, 1) != 1) {
            std::perror("write");
            return 1;
        }
        if (!arrived.wait_for(lock, kArrivalTimeout, [&] { return received > before; })) {
            std::fprintf(stderr, "byte %d did not arrive\n", i);
            return 1;
        }
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(lastArrival - sent).count());
    }

    std::printf("pty %s, %d samples spaced %lld ms, own receive loop (wait %lld ms, read %zu)\n", path.c_str(),
                kSamples, static_cast<long long>(kSpacing.count()), static_cast<long long>(kIdleWait.count()),
                kReadChunk);
    std::printf("figure: receive_latency_ms_median = %.3f ms\n", percentile(latenciesMs, 0.5));
    std::printf("figure: receive_latency_ms_p95 = %.3f ms\n", percentile(latenciesMs, 0.95));
    std::printf("max %.3f ms\n", percentile(latenciesMs, 1.0));
    ::close(master);
    ::close(slave);
    return 0;
}
