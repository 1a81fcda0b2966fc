// A serial port for a caller without a window: opened and set up on the
// caller's thread, then read by a receive thread of its own that hands every
// chunk to a ChunkRouter, where the loader layer finds its answers. Writes
// and DTR go straight to the device from the caller's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/serial_device.h"
#include "protocol/line_writer.h"
#include "protocol/reset_line.h"
#include "protocol/reset_wiring.h"

namespace qs {

class ByteTrace;
class ChunkRouter;
class HeadlessPort;

struct PortOpening {
    std::unique_ptr<HeadlessPort> port;  // null when the port could not be used
    std::vector<std::string> failure;    // what the window shows for it, in order
};

class HeadlessPort final : public LineWriter, public ResetLine {
public:
    static constexpr std::size_t kReadChunk = 1024;
    // One wait for bytes before the running flag is looked at again.
    static constexpr std::chrono::milliseconds kIdleWait{50};
    static constexpr std::chrono::milliseconds kReadFailurePause{1000};

    // Opens `portName`, sets it to 8N1 at `baudRate` as the window does
    // (the reset line raised before the rate is applied, through `wiring`)
    // and starts reading into `router`, which must outlive the port. Every
    // byte written and read goes to `trace` too, when given; it must
    // outlive the port as well.
    static PortOpening open(const std::string& portName, std::int32_t baudRate, ChunkRouter& router,
                            const ResetWiring& wiring = {}, ByteTrace* trace = nullptr);

    // Stops the receive thread, waits for it and closes the device.
    ~HeadlessPort() override;
    HeadlessPort(const HeadlessPort&) = delete;
    HeadlessPort& operator=(const HeadlessPort&) = delete;

    bool writeBlock(std::string_view bytes) override;
    bool disconnected() const override { return gone_.load(); }

    void raiseReset() override { setResetLevel(true); }
    void dropReset() override { setResetLevel(false); }
    bool resetRaised() const override { return resetRaised_.load(); }
    // Whether the last reset line call reached a line: false for a
    // pseudo-terminal, which has none, and for a wiring of none.
    bool resetLineWorks() const override { return resetLineWorks_.load(); }

private:
    HeadlessPort(std::unique_ptr<SerialDevice> device, ChunkRouter& router, const ResetWiring& wiring,
                 ByteTrace* trace);
    void setResetLevel(bool high);
    void readLoop();

    std::unique_ptr<SerialDevice> device_;
    ChunkRouter& router_;
    ByteTrace* const trace_;
    std::atomic<bool> running_{true};
    std::atomic<bool> gone_{false};
    const ResetWiring wiring_;
    std::atomic<bool> resetRaised_{false};
    std::atomic<bool> resetLineWorks_{false};
    std::mutex stopMutex_;
    std::condition_variable stopped_;
    std::thread receiver_;
};

}  // namespace qs
