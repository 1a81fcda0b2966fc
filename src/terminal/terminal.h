// The terminal display.
//
// Every received chunk, and every reply text another subsystem wants shown as
// if just received, goes through ReceiveRouter, which hands it to the
// loader layer's router (protocol/chunk_router.h) and shows what the
// router leaves for the display.
//
// Terminal operations (display step, AddTerminalLine, ReplaceLastTerminalLine,
// CountDisplayed, ClearTerminal, ShowProgressLine, EndProgressLine) change
// Memo1 on the main thread under TerminalLock. Called on another thread they
// are handed to the main thread with a copy of their text, in order, without
// waiting; called on the main thread they first run every pending hand-over,
// so text shows in the order it was produced.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/main_thread.h"
#include "platform/shell.h"
#include "protocol/chunk_router.h"
#include "terminal/terminal_clock.h"
#include "terminal/timestamps.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class BusyState;

enum class PrintingMode { Ascii, Hex, Mixed };

class Terminal {
public:
    static constexpr int kTrimThreshold = 55000;  // DisplayedCount above this trims
    static constexpr int kTrimAmount = 30000;

    Terminal(MainControls& ui, AppState& state, MainThread& main, Shell& shell, ChunkRouter& router);
    // Closes the log file if logging is still on.
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // ---- Routing (any thread) ----
    // An empty chunk (n == 0) goes nowhere and changes nothing, not even
    // CaptureArmed. Bytes that do not fit into the CaptureQueue after its
    // compaction are dropped: the file loader only reads the first one.
    void ReceiveRouter(const std::uint8_t* bytes, std::size_t n);
    void ReceiveRouter(std::string_view text) {
        ReceiveRouter(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }

    // The router that decides where chunks go; this terminal is its display.
    ChunkRouter& router() { return router_; }

    // ---- Terminal operations (any thread; see the top of this file) ----
    // A message line. While a progress line is held it goes above that line,
    // on a line of its own, and received text after it starts a new line.
    void AddTerminalLine(std::string text);
    // Main thread. When `busy` has an operation under way: adds the line
    // BusyState::kBusyRefusal followed by `operation`, gives the terminal the
    // focus and returns true.
    bool refuseWhileUnderWay(const BusyState& busy, std::string_view operation);
    void ReplaceLastTerminalLine(std::string text);
    void CountDisplayed(int n);
    void ClearTerminal();
    int displayedCount() const;  // main thread
    // A paced send's progress line ("Sending file: 57 %"), held as the
    // terminal's last line, alone on it, until EndProgressLine: the next call
    // replaces it, and received text goes above it, continuing the received
    // line it belongs to (also one left unfinished before the first call),
    // never a message line. Clear Window, or a replaced last line, lets it
    // go: the next call adds it afresh. DisplayedCount is not changed.
    void ShowProgressLine(std::string text);
    // The end of a paced send: the progress line (if any) stays as last
    // shown and `verdict` follows on a line of its own; text received next
    // starts a new line below it rather than continue it.
    void EndProgressLine(std::string verdict);

    // ---- Options and handlers (main thread) ----
    void ClearButtonClick();
    void AutoScroll1Click();
    void Parsebackspaces1Click();
    void ASCII1Click();
    void HEX1Click();
    void MIXED1Click();
    PrintingMode printingMode() const { return printingMode_; }
    // Flips the check mark of Timestamps1; chunks routed from now on are
    // stamped (timestamps.h) while it is set.
    void Timestamps1Click();
    bool timestamps() const { return timestamps_.load(); }

    // The clock of the timestamps (and of paced sending); the system's
    // unless a test sets its own before any chunk is routed.
    void setClock(TerminalClock& clock) { clock_ = &clock; }
    TerminalClock& clock() const { return *clock_; }

    // ---- Log capture (main thread) ----
    bool loggingActive() const { return logFile_ != nullptr; }
    // Starts logging into an already opened file (takes ownership): "Capture
    // log" disabled, "Stop logging" enabled. A file still open is closed.
    void startLogging(std::FILE* file);
    // Ends logging: "Stop logging" disabled, "Capture log" enabled, file
    // closed.
    void Stoplogging1Click();

    // Pure display transformation, exposed for tests and benchmarks: the text
    // T (last line followed by the chunk) with L characters of the old last
    // line, turned into HEX or MIXED form.
    static std::string transform(std::string_view t, std::size_t oldLength, PrintingMode mode);

private:
    // The display step, main thread; `at` is when a stamped chunk arrived.
    void showReceived(std::string_view chunk, const std::optional<Moment>& at);
    void showProgressLineNow(std::string text);
    void endProgressLineNow(std::string_view verdict);
    // The received line a chunk continues, under TerminalLock: the last
    // line; while a progress line is held, the unfinished received line above
    // it or none; after a verdict, none (the chunk starts a new line).
    std::string_view receivedLine() const;
    // Puts `shown` (that line as it now reads, with the chunk) in its place.
    void putReceived(const std::string& shown);
    void addAboveProgressLine(std::string_view text);
    void countDisplayedLocked(int n);
    // Queues a terminal operation for the main thread (caller not on it).
    void handOver(std::function<void()> fn);
    // Queues received text for the display; it joins the text queued just
    // before it when nothing else was queued since and the main thread has
    // not started on it, so that a view slower than the line shows many
    // chunks in one change instead of falling behind chunk by chunk.
    void handOverReceived(std::string_view text);
    // Queues `fn` as it is (under receivedMutex_).
    void post(std::function<void()> fn);
    void addTerminalLineNow(std::string_view text);
    void replaceLastTerminalLineNow(std::string_view text);
    void clearTerminalNow();

    MainControls& ui_;
    AppState& state_;
    MainThread& main_;
    Shell& shell_;

    ChunkRouter& router_;

    std::atomic<bool> timestamps_{false};
    std::atomic<TerminalClock*> clock_{&SystemTerminalClock::instance()};

    // Who wrote the terminal's last line: received text continues a received
    // or a message line, but never a paced send's verdict.
    enum class LastLine { Received, Message, Verdict };
    struct HeldProgress {
        std::string line;               // as shown: the terminal's last line
        bool receivedLineOpen = false;  // the line above it is received text without its line end
    };

    // Main thread only (under TerminalLock where they touch the text).
    int displayedCount_ = 0;
    LastLine lastLine_ = LastLine::Received;
    std::optional<HeldProgress> held_;
    bool autoScroll_ = true;
    bool parseBackspaces_ = true;
    PrintingMode printingMode_ = PrintingMode::Ascii;
    std::FILE* logFile_ = nullptr;

    // Terminal operations handed over and not yet started. Read under
    // RouterLock by a display decision on the main thread: while some are
    // queued, its own chunk queues behind them to keep the order.
    std::atomic<int> pendingHandOvers_{0};
    // The received text of the last hand-over while it is still open to
    // more (any thread, under receivedMutex_, which is taken under
    // RouterLock and never the other way round).
    std::mutex receivedMutex_;
    std::shared_ptr<std::string> openReceived_;
    // Display step work buffers, kept between chunks so that a step
    // allocates nothing once they have grown (main thread only).
    std::string lineBuffer_;
    std::string transformed_;
    std::string stamped_;
    std::string spliced_;  // lines put above a held progress line, with it
    Timestamper stamper_;
};

}  // namespace qs
