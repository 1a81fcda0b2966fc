/*
 * Brings a serial port up in a fixed order and then shares it between two threads. The caller's
 * thread writes and drives the reset line, while the receive thread reads chunks and pushes them
 * into the router. Both use the same device, and the flags that pass between them are atomic. The
 * destructor stops and joins the receive thread before the members it uses go away.
 */
#include "batch/headless_port.h"

#include "platform/open_failure_line.h"
#include "protocol/byte_trace.h"
#include "protocol/chunk_router.h"
#include "protocol/outcome_texts.h"

namespace qs {

PortOpening HeadlessPort::open(const std::string& portName, std::int32_t baudRate, ChunkRouter& router,
                               const ResetWiring& wiring, ByteTrace* trace) {
    OpenFailure why = OpenFailure::Other;
    std::string systemMessage;
    std::unique_ptr<SerialDevice> device = openSerialDevice(portName, &why, &systemMessage);
    if (!device) {
        // The window's box, then its line for why where the system gave one.
        PortOpening failed{nullptr, {texts::kPortNotOpened}};
        if (std::string reason = openFailureLine(portName, why, systemMessage); !reason.empty())
            failed.failure.push_back(std::move(reason));
        return failed;
    }
    LineSettings settings;
    if (!device->getSettings(settings)) return {nullptr, {texts::kGetStateFailed}};
    // Built before the line is set up, so that the reset line goes through
    // the wiring.
    std::unique_ptr<HeadlessPort> port(new HeadlessPort(std::move(device), router, wiring, trace));
    port->raiseReset();
    settings.baudRate = baudRate;
    settings.dataBits = 8;
    settings.parity = Parity::None;
    settings.stopBits = 1;
    if (!port->device_->applySettings(settings)) return {nullptr, {texts::kSetStateFailed}};
    LineSettings check;
    if (!port->device_->getSettings(check)) return {nullptr, {texts::kGetStateFailed}};
    // Started last, so the early returns above destroy a port that has no thread. The raw pointer
    // stays good when the unique_ptr is moved, and the destructor joins the thread before the
    // object ends.
    port->receiver_ = std::thread([p = port.get()] { p->readLoop(); });
    return {std::move(port), {}};
}

HeadlessPort::HeadlessPort(std::unique_ptr<SerialDevice> device, ChunkRouter& router, const ResetWiring& wiring,
                           ByteTrace* trace)
    : device_(std::move(device)), router_(router), trace_(trace), wiring_(wiring) {}

HeadlessPort::~HeadlessPort() {
    {
        // Cleared under the mutex so that the receive thread cannot test the flag, miss the
        // notification and then sleep out its whole failure pause.
        std::lock_guard lock(stopMutex_);
        running_ = false;
    }
    stopped_.notify_all();
    device_->interruptWaits();
    if (receiver_.joinable()) receiver_.join();
}

bool HeadlessPort::writeBlock(std::string_view bytes) {
    // Traced before the write, so that the answer never comes ahead of it.
    if (trace_) trace_->sent(bytes);
    return device_->write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void HeadlessPort::setResetLevel(bool high) {
    if (trace_) trace_->decision(high ? "reset line raised" : "reset line dropped");
    resetLineWorks_ = driveResetLines(
        wiring_, high, [this](bool on) { return device_->setDtr(on); },
        [this](bool on) { return device_->setRts(on); });
    // Records the level last asked for, even where no line could be driven; resetLineWorks_ tells
    // the two cases apart.
    resetRaised_ = high;
}

void HeadlessPort::readLoop() {
    std::uint8_t buffer[kReadChunk];
    while (running_) {
        const long n = device_->readAvailable(buffer, sizeof buffer);
        if (n > 0) {
            if (trace_) trace_->received(buffer, static_cast<std::size_t>(n));
            // Nobody reads the loader's words beside its answers here.
            router_.route(buffer, static_cast<std::size_t>(n), [] {});
        } else if (n == 0) {
            device_->waitReadable(kIdleWait);
        } else if (device_->gone()) {
            // Unplugged: no read will succeed again.
            gone_ = true;
            return;
        } else {
            std::unique_lock lock(stopMutex_);
            // A failing read returns at once, so without this pause the loop would spin; the
            // destructor can cut it short.
            stopped_.wait_for(lock, kReadFailurePause, [&] { return !running_; });
        }
    }
}

}  // namespace qs
