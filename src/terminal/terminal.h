// Routing of received bytes and the terminal display.
//
// Every received chunk, and every reply text another subsystem wants shown as
// if just received, goes through ReceiveRouter, which sends it to exactly one
// place: nowhere (DiscardReceived), the ResponseBuffer (a command waits for
// the ">" prompt), the CaptureQueue (the file loader waits for a record's
// answer letter, or keeps the rest of an answer) or the display. The routing
// and both buffers are guarded by one mutex (RouterLock) that is never held
// while waiting or showing.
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
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/main_controls.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "terminal/capture_queue.h"
#include "terminal/terminal_clock.h"
#include "terminal/timestamps.h"

namespace qs {

enum class PrintingMode { Ascii, Hex, Mixed };

class Terminal {
public:
    static constexpr std::size_t kInitialResponseCapacity = 1024;
    static constexpr std::size_t kCaptureQueueSize = CaptureQueue::kSize;
    static constexpr int kTrimThreshold = 55000;  // DisplayedCount above this trims
    static constexpr int kTrimAmount = 30000;

    Terminal(MainControls& ui, AppState& state, MainThread& main, Shell& shell);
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

    // ---- Response buffer, for the command channel (any thread) ----
    // Sets AwaitingPrompt: from now on chunks go to the ResponseBuffer.
    void setAwaitingPrompt();
    // Clears AwaitingPrompt and wakes a waiter (give-up or CancelWait).
    // Returns whether it was still set: false means the prompt came (or a
    // cancel) first, decided under RouterLock so a waiter that gives up
    // cannot lose a prompt that arrives at that moment.
    bool clearAwaitingPrompt();
    bool awaitingPrompt() const { return awaitingPrompt_.load(); }
    int ResponseLength();
    // The buffer's bytes (zero bytes included); empties it.
    std::string TakeResponse();
    std::size_t responseCapacity();
    // Waits up to `timeout` until AwaitingPrompt is clear or the
    // ResponseBuffer length differs from `seen`. Returns at once if either
    // already holds. Never holds RouterLock while asleep.
    void waitForResponseChange(int seen, std::chrono::milliseconds timeout);

    // ---- Capture queue, for the file loader (any thread) ----
    void ArmCapture(bool on);
    // Drops what the CaptureQueue holds and arms it: the next chunk is taken
    // as the answer to what is sent from now on, never a byte that came
    // before. keepTail: the chunks after it that nothing else takes join it
    // in the queue rather than go to the display, until the next
    // ArmFreshCapture or ResetReceiveBuffers (the loader's prompt that
    // follows a 'G').
    void ArmFreshCapture(bool keepTail = false);
    bool captureArmed() const { return captureArmed_.load(); }
    // Waits up to `timeout` until CaptureArmed goes off; returns whether it did.
    bool waitCaptureDisarmed(std::chrono::milliseconds timeout);
    // Waits up to `timeout` until the CaptureQueue holds `byte`; returns
    // whether it does.
    bool waitCaptured(std::uint8_t byte, std::chrono::milliseconds timeout);
    // Waits up to `timeout` until the CaptureQueue holds any byte; returns
    // whether it does.
    bool waitCapturedAny(std::chrono::milliseconds timeout);
    // The oldest stored byte; -1 when the queue is empty (it stays usable).
    int PopCaptured();
    int capturedCount();
    void ResetReceiveBuffers();

    // ---- Routing flags ----
    void SetDisplayEnabled(bool on) { displayEnabled_ = on; }
    bool displayEnabled() const { return displayEnabled_.load(); }
    void setDiscardReceived(bool on) { discardReceived_ = on; }
    bool discardReceived() const { return discardReceived_.load(); }

    // ---- Terminal operations (any thread; see the top of this file) ----
    // A message line. While a progress line is held it goes above that line,
    // on a line of its own, and received text after it starts a new line.
    void AddTerminalLine(std::string text);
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
    void addTerminalLineNow(std::string_view text);
    void replaceLastTerminalLineNow(std::string_view text);
    void clearTerminalNow();

    MainControls& ui_;
    AppState& state_;
    MainThread& main_;
    Shell& shell_;

    // RouterLock and what it guards.
    std::mutex routerLock_;
    std::condition_variable routerChanged_;
    std::vector<std::uint8_t> response_;  // size() is the capacity
    std::size_t responseLength_ = 0;
    CaptureQueue captureQueue_;

    std::atomic<bool> awaitingPrompt_{false};
    std::atomic<bool> captureArmed_{false};
    bool keepAnswerTail_ = false;  // under RouterLock
    std::atomic<bool> displayEnabled_{true};
    std::atomic<bool> discardReceived_{false};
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
    // Display step work buffers, kept between chunks so that a step
    // allocates nothing once they have grown (main thread only).
    std::string lineBuffer_;
    std::string transformed_;
    std::string stamped_;
    std::string spliced_;  // lines put above a held progress line, with it
    Timestamper stamper_;
};

}  // namespace qs
