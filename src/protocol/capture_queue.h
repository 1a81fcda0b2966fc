// The CaptureQueue: where a record's answer from the loader lands while the
// file loader waits for it. A fixed array; stored bytes always sit at head to
// head + count - 1, without wrap-around. Not thread-safe: Terminal guards it
// with RouterLock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qs {

class CaptureQueue {
public:
    static constexpr std::size_t kSize = 512;

    // Stores the bytes after those held. When they would run past the end,
    // the held bytes first move to the front. Bytes that still do not fit
    // are dropped; returns how many were stored.
    std::size_t append(const std::uint8_t* bytes, std::size_t n) {
        if (head_ + count_ + n > kSize) {
            std::memmove(bytes_, bytes_ + head_, count_);
            head_ = 0;
        }
        const std::size_t stored = std::min(n, kSize - head_ - count_);
        std::memcpy(bytes_ + head_ + count_, bytes, stored);
        count_ += stored;
        return stored;
    }

    // The oldest byte, or -1 when none is held (nothing changes then).
    int pop() {
        if (count_ == 0) return -1;
        --count_;
        return bytes_[head_++];
    }

    void clear() { head_ = count_ = 0; }

    // Whether a held byte is `value`.
    bool holds(std::uint8_t value) const { return std::memchr(bytes_ + head_, value, count_) != nullptr; }

    int head() const { return static_cast<int>(head_); }
    int count() const { return static_cast<int>(count_); }
    std::uint8_t at(std::size_t position) const { return bytes_[position]; }

private:
    std::uint8_t bytes_[kSize] = {};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace qs
