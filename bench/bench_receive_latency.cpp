// Time from a byte written at the far end (the master) of a pseudo-terminal
// until a command waiting for the loader's prompt sees it: through the real
// receive thread (SerialRunner, started by SerialLink on the termios
// backend), ReceiveRouter and the ResponseBuffer's wake-up. The byte is ">",
// the prompt that ends every wait of the command channel.
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_thread.h"
#include "platform/shell.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kSamples = 200;
constexpr auto kSpacing = 3ms;        // between samples, so each finds the receive thread idle
constexpr auto kArrivalTimeout = 2s;  // a byte that takes longer is lost: the run fails
constexpr auto kOpenTimeout = 5s;
constexpr std::int32_t kBaudRate = 115200;

// Nothing here shows boxes; a failed open is reported by the missing port.
class QuietShell : public qs::Shell {
public:
    void messageBox(qs::BoxKind, const std::string& text) override {
        std::fprintf(stderr, "message box: %s\n", text.c_str());
    }
    std::optional<std::string> chooseFile(const std::string&) override { return std::nullopt; }
    std::optional<std::string> chooseSaveFile(const std::string&) override { return std::nullopt; }
    void showHelp(const std::string&) override {}
    void beep() override {}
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
    const std::string portName = std::string(::ttyname(slave)).substr(5);  // "pts/N"

    qs::MainThread main;
    qs::AppState state;
    qs::MainControls ui;
    QuietShell shell;
    qs::ChunkRouter router;
    qs::Terminal terminal(ui, state, main, shell, router);
    qs::SerialLink link(ui, state, main, shell, terminal);

    link.startReceiving(kBaudRate, portName);
    const auto openDeadline = Clock::now() + kOpenTimeout;
    while (!link.portOpen() && Clock::now() < openDeadline)
        if (main.waitForWork(10ms)) main.runPending();
    if (!link.portOpen()) {
        std::fprintf(stderr, "the receive thread did not open %s\n", portName.c_str());
        return 1;
    }
    // Let it finish configuring and reach its wait for bytes.
    std::this_thread::sleep_for(50ms);

    std::vector<double> latenciesMs;
    latenciesMs.reserve(kSamples);
    const std::uint8_t prompt = '>';
    for (int i = 0; i < kSamples; ++i) {
        main.runPending();
        std::this_thread::sleep_for(kSpacing);
        terminal.router().TakeResponse();
        terminal.router().setAwaitingPrompt();
        const auto sent = Clock::now();
        if (::write(master, &prompt, 1) != 1) {
            std::perror("write");
            return 1;
        }
        terminal.router().waitForResponseChange(0, kArrivalTimeout);
        const auto seen = Clock::now();
        if (terminal.router().ResponseLength() != 1) {
            std::fprintf(stderr, "byte %d did not arrive\n", i);
            return 1;
        }
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(seen - sent).count());
    }
    link.StopReceiving();

    std::printf("pty %s, %d samples spaced %lld ms, through SerialRunner and the ResponseBuffer\n", portName.c_str(),
                kSamples, static_cast<long long>(kSpacing.count()));
    std::printf("figure: receive_latency_ms_median = %.3f ms\n", percentile(latenciesMs, 0.5));
    std::printf("figure: receive_latency_ms_p95 = %.3f ms\n", percentile(latenciesMs, 0.95));
    std::printf("max %.3f ms\n", percentile(latenciesMs, 1.0));
    // The link's destructor waits for the receive thread before the pty goes.
    return 0;
}
