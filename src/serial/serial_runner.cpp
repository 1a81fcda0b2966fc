#include "serial/serial_runner.h"

#include <future>

#include "platform/open_failure_line.h"
#include "platform/serial_device.h"
#include "protocol/outcome_texts.h"
#include "serial/serial_link.h"
#include "terminal/terminal.h"

namespace qs {

namespace {
constexpr const char* kReadFailedText = "Read failed on the serial port, sleeping 1 second.";
}  // namespace

SerialRunner::SerialRunner(SerialLink& link, std::int32_t baudRate, std::string portName,
                           std::vector<std::shared_ptr<SerialRunner>> predecessors)
    : link_(link), baudRate_(baudRate), portName_(std::move(portName)), predecessors_(std::move(predecessors)) {}

void SerialRunner::Execute() {
    // A stopped thread ends at once, its waits cut short; only then is its
    // device closed and free for us.
    for (auto& p : predecessors_) p->waitFinished();
    predecessors_.clear();
    // Closed again while we waited: never take the device at all.
    if (!receiveRunning_) return;

    OpenFailure why = OpenFailure::Other;
    std::string systemMessage;
    std::unique_ptr<SerialDevice> opened = openSerialDevice(portName_, &why, &systemMessage);
    if (!opened) {
        // The reason stands in the terminal while the box is up.
        const std::string reason = openFailureLine(portName_, why, systemMessage);
        link_.setOpenFailure(reason);
        if (!reason.empty()) link_.terminal_.AddTerminalLine(reason);
        // The box and the close path run on the main thread, in that order.
        link_.main_.runOnMain([this] {
            link_.shell_.messageBox(BoxKind::Error, texts::kPortNotOpened);
            if (link_.onOpenFailed) link_.onOpenFailed();
        });
        return;
    }
    // Another thread's write may hold the device a moment after this thread
    // lets go; the next receive thread, which waits for this one, must find
    // it closed. The wait is bounded, should a write block for long.
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> closedFuture = closed->get_future();
    serve(std::shared_ptr<SerialDevice>(opened.release(), [closed](SerialDevice* d) {
        delete d;
        closed->set_value();
    }));
    closedFuture.wait_for(kCloseWait);
}

void SerialRunner::serve(std::shared_ptr<SerialDevice> device) {
    link_.setPort(device);

    LineSettings settings;
    if (!device->getSettings(settings)) {
        link_.terminal_.AddTerminalLine(texts::kGetStateFailed);
        link_.clearPortIf(device.get());
        return;
    }
    link_.SetDtr();
    settings.baudRate = baudRate_;
    settings.dataBits = 8;
    settings.parity = Parity::None;
    settings.stopBits = 1;
    if (!device->applySettings(settings)) {
        link_.terminal_.AddTerminalLine(texts::kSetStateFailed);
        link_.clearPortIf(device.get());
        return;
    }
    LineSettings check;
    if (!device->getSettings(check)) {
        link_.terminal_.AddTerminalLine(texts::kGetStateFailed);
        link_.clearPortIf(device.get());
        return;
    }

    if (link_.takeReconnected(portName_)) link_.terminal_.AddTerminalLine("Serial port " + portName_ + " reconnected.");
    // The link outlives this thread's hand-overs; the runner may not.
    link_.main_.postToMain([&link = link_] {
        // Looked at when it runs: a window shutting down has let it go.
        if (link.onOpened) link.onOpened();
    });
    {
        // A stop from now on interrupts the loop's waits; one before this
        // is seen by the loop's first look at the flag.
        std::lock_guard lock(stopMutex_);
        device_ = device;
    }
    readLoop(device);
    {
        std::lock_guard lock(stopMutex_);
        device_.reset();
    }
    link_.clearPortIf(device.get());
    // Closed: no lines to show.
    link_.main_.postToMain([&link = link_] {
        if (link.onModemLines) link.onModemLines(std::nullopt);
    });
}

void SerialRunner::stop() {
    {
        // Under the lock, so that the receive thread stays the device's last
        // owner and closes it before it ends.
        std::lock_guard lock(stopMutex_);
        receiveRunning_ = false;
        if (device_) device_->interruptWaits();
    }
    stopped_.notify_all();
}

void SerialRunner::waitUntilStopped(std::chrono::milliseconds timeout) {
    std::unique_lock lock(stopMutex_);
    stopped_.wait_for(lock, timeout, [&] { return !receiveRunning_; });
}

void SerialRunner::watchModemLines(SerialDevice& device, ModemWatch& watch) {
    const auto now = std::chrono::steady_clock::now();
    if (watch.looked && now - watch.lastLook < kModemLinesPoll) return;
    watch.lastLook = now;
    const std::optional<ModemLines> lines = device.modemLines();
    if (watch.looked && lines == watch.last) return;
    watch.looked = true;
    watch.last = lines;
    // The link outlives this thread's hand-overs; the runner may not.
    link_.main_.postToMain([&link = link_, lines] {
        if (link.onModemLines) link.onModemLines(lines);
    });
}

void SerialRunner::readLoop(const std::shared_ptr<SerialDevice>& device) {
    std::uint8_t buffer[kReadChunk];
    ModemWatch watch;
    while (receiveRunning_) {
        watchModemLines(*device, watch);
        long n = device->readAvailable(buffer, sizeof buffer);
        if (n > 0) {
            link_.trace_.received(buffer, static_cast<std::size_t>(n));
            link_.terminal_.ReceiveRouter(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            // Where the system would sleep 50 ms, wait up to 50 ms for bytes.
            device->waitReadable(kIdleWait);
        } else if (device->gone()) {
            // Unplugged: no read will succeed again, so say it once and end.
            link_.deviceGone(portName_);
            return;
        } else {
            link_.terminal_.AddTerminalLine(kReadFailedText);
            waitUntilStopped(kReadFailurePause);
            Shell& shell = link_.shell_;  // outlives this thread; the runner may not
            link_.main_.postToMain([&shell] { shell.beep(); });
        }
    }
}

}  // namespace qs
