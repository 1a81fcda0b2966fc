/*
 * Sends each received chunk to one destination under routerLock_, testing discard, prompt wait,
 * armed capture, kept tail and display in that order. Waiters share the condition variable
 * routerChanged_ and test their own condition again at each wake, so a change that can satisfy one
 * of them notifies them all. What they waited for stays in its buffer until TakeResponse,
 * PopCaptured or a reset removes it.
 */
#include "protocol/chunk_router.h"

#include <cstring>

namespace qs {
namespace {

constexpr std::uint8_t kPrompt = '>';

}  // namespace

ChunkRouter::ChunkRouter() : response_(kInitialResponseCapacity) {}

void ChunkRouter::route(const std::uint8_t* bytes, std::size_t n, FunctionRef<void()> display) {
    if (n == 0) return;
    std::unique_lock lock(routerLock_);
    if (discardReceived_) return;
    if (awaitingPrompt_) {
        // Grows by the chunk's size, so the copy below always fits: with 1000 bytes held of 1024,
        // a chunk of 100 makes the capacity 1124.
        if (responseLength_ + n > response_.size()) {
            std::vector<std::uint8_t> grown(response_.size() + n);
            std::memcpy(grown.data(), response_.data(), responseLength_);
            response_.swap(grown);
        }
        std::memcpy(response_.data() + responseLength_, bytes, n);
        responseLength_ += n;
        // Only the new chunk is searched. It is stored whole, with anything after the prompt, and
        // the chunks that follow take another route.
        if (std::memchr(bytes, kPrompt, n)) awaitingPrompt_ = false;
    } else if (captureArmed_) {
        // The first chunk disarms the capture whatever its length; when an answer arrives in two
        // chunks, the second joins the queue only while keepAnswerTail_ is set.
        captureArmed_ = false;
        // What does not fit is dropped; the loader reads only the first byte
        // of an answer.
        captureQueue_.append(bytes, n);
    } else if (keepAnswerTail_) {
        captureQueue_.append(bytes, n);
    } else {
        if (displayEnabled_) display();
        return;
    }
    // Woken once the lock is let go, so that the waiter (a record's answer is
    // on a load's critical path) does not block on it first.
    lock.unlock();
    routerChanged_.notify_all();
}

void ChunkRouter::setAwaitingPrompt() {
    std::lock_guard lock(routerLock_);
    awaitingPrompt_ = true;
}

bool ChunkRouter::clearAwaitingPrompt() {
    std::lock_guard lock(routerLock_);
    const bool wasSet = awaitingPrompt_.exchange(false);
    routerChanged_.notify_all();
    return wasSet;
}

int ChunkRouter::ResponseLength() {
    std::lock_guard lock(routerLock_);
    return static_cast<int>(responseLength_);
}

std::string ChunkRouter::TakeResponse() {
    std::lock_guard lock(routerLock_);
    std::string taken(reinterpret_cast<const char*>(response_.data()), responseLength_);
    responseLength_ = 0;
    routerChanged_.notify_all();
    return taken;
}

std::size_t ChunkRouter::responseCapacity() {
    std::lock_guard lock(routerLock_);
    return response_.size();
}

void ChunkRouter::waitForResponseChange(int seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(routerLock_);
    routerChanged_.wait_for(lock, timeout,
                            [&] { return !awaitingPrompt_ || static_cast<int>(responseLength_) != seen; });
}

void ChunkRouter::ArmCapture(bool on) {
    std::lock_guard lock(routerLock_);
    if (on && captureQueue_.count() == 0) captureArmed_ = true;
}

void ChunkRouter::ArmFreshCapture(bool keepTail) {
    std::lock_guard lock(routerLock_);
    // No notify is needed here: an emptied queue with the capture armed satisfies none of the
    // capture waits.
    captureQueue_.clear();
    captureArmed_ = true;
    keepAnswerTail_ = keepTail;
}

bool ChunkRouter::waitCaptured(std::uint8_t byte, std::chrono::milliseconds timeout) {
    std::unique_lock lock(routerLock_);
    return routerChanged_.wait_for(lock, timeout, [&] { return captureQueue_.holds(byte); });
}

bool ChunkRouter::waitCapturedAny(std::chrono::milliseconds timeout) {
    std::unique_lock lock(routerLock_);
    return routerChanged_.wait_for(lock, timeout, [&] { return captureQueue_.count() > 0; });
}

bool ChunkRouter::waitCaptureDisarmed(std::chrono::milliseconds timeout) {
    std::unique_lock lock(routerLock_);
    // ResetReceiveBuffers disarms the capture too, so true alone does not prove that an answer
    // came.
    return routerChanged_.wait_for(lock, timeout, [&] { return !captureArmed_; });
}

int ChunkRouter::PopCaptured() {
    std::lock_guard lock(routerLock_);
    return captureQueue_.pop();
}

int ChunkRouter::capturedCount() {
    std::lock_guard lock(routerLock_);
    return captureQueue_.count();
}

void ChunkRouter::ResetReceiveBuffers() {
    std::lock_guard lock(routerLock_);
    captureArmed_ = false;
    keepAnswerTail_ = false;
    captureQueue_.clear();
    responseLength_ = 0;
    routerChanged_.notify_all();
}

}  // namespace qs
