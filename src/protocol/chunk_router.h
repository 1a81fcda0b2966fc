// Where every received chunk goes: nowhere (DiscardReceived), the
// ResponseBuffer (a command waits for the loader's ">" prompt), the
// CaptureQueue (the file loader waits for a record's answer letter, or keeps
// the rest of an answer), or on to the display (DisplayEnabled), else
// nowhere. The routing decision and both buffers are guarded by one mutex,
// RouterLock, that is never held while waiting or showing.
//
// Knows no window: the display is whatever the owner hands route() (the
// terminal in the window; nothing on the command line).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/function_ref.h"
#include "protocol/capture_queue.h"

namespace qs {

class ChunkRouter {
public:
    static constexpr std::size_t kInitialResponseCapacity = 1024;
    static constexpr std::size_t kCaptureQueueSize = CaptureQueue::kSize;

    ChunkRouter();
    ChunkRouter(const ChunkRouter&) = delete;
    ChunkRouter& operator=(const ChunkRouter&) = delete;

    // Routes one chunk (any thread). A chunk for the display is handed to
    // `display` under RouterLock, so that chunks keep the order they were
    // routed in: it may only queue the chunk, never wait or show. An empty
    // chunk goes nowhere and changes nothing, not even CaptureArmed. Bytes
    // that do not fit into the CaptureQueue after its compaction are
    // dropped: the file loader only reads the first one.
    void route(const std::uint8_t* bytes, std::size_t n, FunctionRef<void()> display);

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
    // Arms the capture, but only while the CaptureQueue is empty.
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
    // Disarms the capture and empties both buffers.
    void ResetReceiveBuffers();

    // ---- Routing flags (any thread) ----
    void SetDisplayEnabled(bool on) { displayEnabled_ = on; }
    bool displayEnabled() const { return displayEnabled_.load(); }
    void setDiscardReceived(bool on) { discardReceived_ = on; }
    bool discardReceived() const { return discardReceived_.load(); }

private:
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
};

}  // namespace qs
