// Received bytes per second through ReceiveRouter and the display step, on
// the main thread so that each chunk is shown in place, with the trim active
// (the terminal text stays near its 55000-character bound).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/main_thread.h"
#include "platform/shell.h"
#include "received_text.h"
#include "terminal/terminal.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunk = 1024;  // what the receive thread reads at most
constexpr std::size_t kAsciiBytes = 64u << 20;
constexpr std::size_t kHexBytes = 16u << 20;
constexpr int kRounds = 3;

// What a terminal session with the loader looks like: banner, prompts,
// register dumps and Intel HEX records of 32 data bytes.
std::string sessionText() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    unsigned seed = 12345;
    for (unsigned address = 0; text.size() < (256u << 10); address += 32) {
        if (address % 2048 == 0) text += "\r\nTX9Q52 ROM loader V1.2\r\n> D 0000 3FFF\r\n";
        text += ":20";
        for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(address >> shift) & 0xF];
        text += "00";
        for (int i = 0; i < 33; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += kHex[(seed >> 16) & 0xF];
            text += kHex[(seed >> 20) & 0xF];
        }
        text += "\r\n";
        if (address % 1024 == 0) text += "LB=FF OCR=00 ACON=00 CKCON=01 PMR=80 P0=FF P1=FF P2=FF P3=FF FCNTL=00\r\n> ";
    }
    return text;
}

double megabytesPerSecond(qs::PrintingMode mode, std::size_t total, const std::string& text, bool timestamps = false) {
    qs::MainControls ui;
    qs::AppState state;
    qs::MainThread main;
    qs::bench::SilentShell shell;
    qs::ChunkRouter router;
    qs::Terminal terminal(ui, state, main, shell, router);
    if (mode == qs::PrintingMode::Hex) terminal.HEX1Click();
    if (timestamps) terminal.Timestamps1Click();

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t offset = 0;
    const auto start = Clock::now();
    for (std::size_t sent = 0; sent < total; sent += kChunk) {
        if (offset + kChunk > text.size()) offset = 0;
        terminal.ReceiveRouter(bytes + offset, kChunk);
        offset += kChunk;
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    if (terminal.displayedCount() > qs::Terminal::kTrimThreshold) std::printf("trim did not hold\n");
    return static_cast<double>(total) / 1e6 / took.count();
}

}  // namespace

int main() {
    const std::string text = sessionText();
    double ascii = 0, hex = 0, asciiStamped = 0;
    for (int round = 0; round < kRounds; ++round) {
        ascii = std::max(ascii, megabytesPerSecond(qs::PrintingMode::Ascii, kAsciiBytes, text));
        asciiStamped = std::max(asciiStamped, megabytesPerSecond(qs::PrintingMode::Ascii, kHexBytes, text, true));
        hex = std::max(hex, megabytesPerSecond(qs::PrintingMode::Hex, kHexBytes, text));
    }
    std::printf("figure: display_ascii_core_MBps = %.1f MB/s\n", ascii);
    std::printf("figure: display_hex_core_MBps = %.1f MB/s\n", hex);
    // Every line stamped with the local time, read once per chunk.
    std::printf("figure: display_ascii_ts_core_MBps = %.1f MB/s\n", asciiStamped);
    return 0;
}
