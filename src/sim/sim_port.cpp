// The "SIM" port: the process-wide simulated TX9Q52 behind the SerialDevice
// interface, with the line paced at the applied baud rate.
//
// Host to chip: write() stamps each byte with the time it has fully crossed
// the line (one frame after the byte before it, or after now when the line
// is idle) and queues it; one thread per open device hands each byte to the
// chip at that time. Chip to host: the chip itself spaces its output by the
// frame time (Tx9q52::setCharTime), so a byte is readable once its arrival
// time has passed, and waitReadable sleeps on the chip until exactly then.
//
// Choices: the queue of bytes on their way holds kTxQueueBytes, like a
// driver's buffer; write() blocks while it is full. Closing drains what is
// queued (like tcdrain) unless the chip has vanished. Opening and closing do
// not touch DTR. Every open starts at 9600 8N1. With an adapter model
// (sim_port.h) reads see the chip's bytes through its ReceiveHold. A baud rate of zero or below
// is refused (applySettings returns false, nothing changes); any positive
// rate is taken. A frame is 1 start bit, the data bits, a parity bit if any
// and the stop bits: 10 bit times for 8N1.
#include "sim/sim_port.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/serial_device.h"
#include "sim/tx9q52.h"

namespace qs {
namespace {

using sim::BoardResetWiring;
using sim::Clock;
using sim::ReceiveHold;
using sim::UsbAdapterModel;

constexpr std::size_t kTxQueueBytes = 4096;

std::atomic<bool> simPortOpen{false};

std::mutex adapterMutex;
std::optional<UsbAdapterModel> adapterModel;

BoardResetWiring resetWiring;  // under adapterMutex

std::optional<UsbAdapterModel> currentAdapterModel() {
    std::lock_guard lock(adapterMutex);
    return adapterModel;
}

BoardResetWiring currentResetWiring() {
    std::lock_guard lock(adapterMutex);
    return resetWiring;
}

std::chrono::nanoseconds frameTime(const LineSettings& s) {
    const int bits = 1 + s.dataBits + (s.parity == Parity::None ? 0 : 1) + s.stopBits;
    return std::chrono::nanoseconds(std::int64_t{1'000'000'000} * bits / s.baudRate);
}

class SimSerialDevice final : public SerialDevice {
public:
    SimSerialDevice(sim::Tx9q52& chip, std::optional<UsbAdapterModel> adapter, BoardResetWiring wiring)
        : chip_(chip), wiring_(wiring) {
        // Asked for at open, as the termios backend asks its driver.
        if (adapter) {
            lowLatency_ = adapter->hasLowLatencyMode;
            hasDtrLine_ = adapter->hasDtrLine;
            hold_.emplace(lowLatency_ ? adapter->lowLatencyTimer : adapter->latencyTimer);
        }
        // Opening changes nothing for the chip: the wired line starts where
        // its reset input stands, the other one raised.
        const bool wiredLevel = chip_.dtr() != wiring_.inverted;
        dtr_ = wiring_.line == BoardResetWiring::Line::Dtr ? wiredLevel : true;
        rts_ = wiring_.line == BoardResetWiring::Line::Rts ? wiredLevel : true;
        frame_ = frameTime(settings_);
        chip_.setCharTime(frame_);
        chip_.discardArrivedOutput();  // what the chip sent while nobody listened is gone
        carrier_ = std::thread([this] { carry(); });
    }

    ~SimSerialDevice() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        carrier_.join();
        simPortOpen.store(false);
    }

    bool getSettings(LineSettings& out) override {
        if (chip_.vanished()) return false;
        std::lock_guard lock(mutex_);
        out = settings_;
        return true;
    }

    bool applySettings(const LineSettings& in) override {
        if (in.baudRate <= 0 || in.dataBits <= 0 || in.stopBits <= 0 || chip_.vanished()) return false;
        std::lock_guard lock(mutex_);
        settings_ = in;
        frame_ = frameTime(settings_);
        chip_.setCharTime(frame_);
        chip_.lineRate(settings_.baudRate);
        return true;
    }

    long readAvailable(std::uint8_t* buf, std::size_t max) override {
        if (chip_.vanished()) return -1;
        if (hold_) return static_cast<long>(hold_->take(chip_, buf, max, Clock::now()));
        return static_cast<long>(chip_.takeOutput(buf, max));
    }

    bool waitReadable(std::chrono::milliseconds timeout) override {
        const Clock::time_point deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
        if (!chip_.waitOutput(deadline, &interrupted_)) return false;
        if (!hold_ || chip_.vanished()) return true;
        const std::optional<Clock::time_point> release = hold_->releaseTime(chip_);
        if (!release) return true;  // taken by another reader meanwhile: let the read say
        // The adapter's timer: nothing but its running out passes the bytes on.
        // Slept until the time has truly come: a sleep may end up to a tick
        // early (Windows counts whole milliseconds).
        const Clock::time_point until = std::min(*release, deadline);
        while (Clock::now() < until) std::this_thread::sleep_until(until);
        return Clock::now() >= *release;
    }

    void interruptWaits() override {
        interrupted_.store(true);
        chip_.wakeWaiters();
    }

    // The chip vanishing is the SIM port's pulled adapter.
    bool gone() const override { return chip_.vanished(); }

    bool lowLatency() const override { return lowLatency_; }

    bool write(const std::uint8_t* data, std::size_t n) override {
        std::unique_lock lock(mutex_);
        for (std::size_t i = 0; i < n; ++i) {
            changed_.wait(lock, [&] { return onTheWay_.size() < kTxQueueBytes || chip_.vanished(); });
            if (chip_.vanished()) return false;
            const bool idle = onTheWay_.empty();
            lineFree_ = std::max(lineFree_, Clock::now()) + frame_;
            onTheWay_.push_back({lineFree_, data[i]});
            // The carrier sleeps without a deadline only while nothing is on
            // the way; otherwise it already wakes for the front byte, and a
            // wake-up per written byte would cost a context switch each.
            if (idle) changed_.notify_all();
        }
        return true;
    }

    bool setDtr(bool on) override { return setLine(dtr_, on); }
    bool setRts(bool on) override { return setLine(rts_, on); }

    bool sendBreak(std::chrono::milliseconds length) override {
        if (chip_.vanished() || !hasDtrLine_) return false;
        // The loader takes a break for no command; the line is only busy.
        std::this_thread::sleep_for(length);
        return true;
    }

    std::optional<ModemLines> modemLines() override {
        if (chip_.vanished() || !hasDtrLine_) return std::nullopt;
        // The board drives CTS and DSR; it has no carrier and no ring.
        return ModemLines{true, true, false, false};
    }

private:
    // One of the adapter's two output lines; the chip sees it only when it
    // is the wired one.
    bool setLine(bool& line, bool on) {
        std::lock_guard lock(mutex_);
        if (chip_.vanished() || !hasDtrLine_) return false;
        line = on;
        const bool& wired = wiring_.line == BoardResetWiring::Line::Dtr ? dtr_ : rts_;
        if (&line != &wired) return true;
        // Bytes that have already arrived reach the chip before the line changes.
        const Clock::time_point now = Clock::now();
        deliverDue(now);
        chip_.setDtr(wired != wiring_.inverted, now);
        return true;
    }

    struct InFlight {
        Clock::time_point arrival;
        std::uint8_t value;
    };

    // Called with mutex_ held; the chip never calls back, so the lock order
    // device -> chip is the only one.
    void deliverDue(Clock::time_point now) {
        while (!onTheWay_.empty() && onTheWay_.front().arrival <= now) {
            chip_.hostBytes(&onTheWay_.front().value, 1, onTheWay_.front().arrival);
            onTheWay_.pop_front();
        }
    }

    void carry() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (chip_.vanished()) onTheWay_.clear();
            if (onTheWay_.empty()) {
                if (stop_) return;
                changed_.wait(lock);
                continue;
            }
            const Clock::time_point next = onTheWay_.front().arrival;
            if (Clock::now() < next) {
                changed_.wait_until(lock, next);
                continue;
            }
            deliverDue(Clock::now());
            changed_.notify_all();  // room in the queue for a blocked writer
        }
    }

    sim::Tx9q52& chip_;
    std::optional<ReceiveHold> hold_;  // the adapter's timer, when there is an adapter
    bool lowLatency_ = false;
    bool hasDtrLine_ = true;
    const BoardResetWiring wiring_;
    bool dtr_ = true;  // the adapter's output lines, under mutex_
    bool rts_ = true;
    std::atomic<bool> interrupted_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    LineSettings settings_;
    std::chrono::nanoseconds frame_{};
    std::deque<InFlight> onTheWay_;
    Clock::time_point lineFree_{};
    bool stop_ = false;
    std::thread carrier_;
};

}  // namespace

std::unique_ptr<SerialDevice> openSimSerial(OpenFailure* why) {
    sim::Tx9q52& chip = sim::simChip();
    if (chip.vanished()) {
        if (why) *why = OpenFailure::NoSuchDevice;
        return nullptr;
    }
    bool expected = false;
    if (!simPortOpen.compare_exchange_strong(expected, true)) {
        if (why) *why = OpenFailure::InUse;
        return nullptr;
    }
    if (why) *why = OpenFailure::None;
    return std::make_unique<SimSerialDevice>(chip, currentAdapterModel(), currentResetWiring());
}

namespace sim {

void setSimAdapterModel(std::optional<UsbAdapterModel> model) {
    std::lock_guard lock(adapterMutex);
    adapterModel = model;
}

void setSimResetWiring(BoardResetWiring wiring) {
    std::lock_guard lock(adapterMutex);
    resetWiring = wiring;
}

std::optional<Clock::time_point> ReceiveHold::releaseTime(const Tx9q52& chip) const {
    const std::optional<Clock::time_point> first = chip.nextOutputTime();
    if (!first) return std::nullopt;
    return *first + hold_;
}

std::size_t ReceiveHold::take(Tx9q52& chip, std::uint8_t* buf, std::size_t max, Clock::time_point now) const {
    const std::optional<Clock::time_point> release = releaseTime(chip);
    if (!release || now < *release) return 0;
    return chip.takeOutput(buf, max, *release);
}

}  // namespace sim

}  // namespace qs
