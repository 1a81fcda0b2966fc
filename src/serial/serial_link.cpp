/*
 * Shares one open serial device between the receive thread, which sets and clears it, and the
 * callers that send, change the rate or drive lines. Each caller takes its own shared_ptr from
 * port() and works on it without holding portMutex_, so a slow write blocks no one who only needs
 * the pointer. Receive threads are kept in runners_ until they have finished, and a new one is
 * given the stopped ones to wait for. What touches the window is handed to the main thread.
 */
#include "serial/serial_link.h"

#include <algorithm>

#include "serial/serial_runner.h"
#include "terminal/terminal.h"

namespace qs {

SerialLink::SerialLink(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal)
    : ui_(ui), state_(state), main_(main), shell_(shell), terminal_(terminal) {}

SerialLink::~SerialLink() {
    StopReceiving();
    std::vector<std::shared_ptr<SerialRunner>> runners;
    {
        // The list is emptied under the lock but waited on without it: a hand-over served during
        // the wait may call StopReceiving, which takes the same mutex.
        std::lock_guard lock(runnersMutex_);
        runners.swap(runners_);
    }
    // A runner may be handing its error box over; keep serving while waiting.
    for (auto& r : runners) r->waitServing(main_);
}

void SerialLink::reapEndedRunners() {
    std::lock_guard lock(runnersMutex_);
    std::erase_if(runners_, [](const std::shared_ptr<SerialRunner>& r) { return r->finished(); });
}

void SerialLink::startReceiving(std::int32_t baudRate, const std::string& portName) {
    reapEndedRunners();
    disconnected_ = false;
    reconnect_.cancel();  // the user opened a port: no other reopens it
    std::vector<std::shared_ptr<SerialRunner>> stopped;
    {
        std::lock_guard lock(runnersMutex_);
        // Only stopped threads are passed on. Waiting for one that still runs could last until
        // somebody stops it.
        for (auto& r : runners_)
            if (!r->receiveRunning()) stopped.push_back(r);
    }
    auto runner = std::make_shared<SerialRunner>(*this, baudRate, portName, std::move(stopped));
    {
        std::lock_guard lock(runnersMutex_);
        // Listed before it starts, so that a StopReceiving from then on reaches it.
        runners_.push_back(runner);
    }
    runner->start();
}

void SerialLink::StopReceiving() {
    std::lock_guard lock(runnersMutex_);
    // Stopped runners stay in the list, because the next startReceiving must find those that have
    // not ended.
    for (auto& r : runners_) r->stop();
}

std::shared_ptr<SerialDevice> SerialLink::port() {
    std::lock_guard lock(portMutex_);
    return port_;
}

void SerialLink::setPort(std::shared_ptr<SerialDevice> device) {
    std::lock_guard lock(portMutex_);
    port_ = std::move(device);
}

void SerialLink::clearPortIf(const SerialDevice* device) {
    std::lock_guard lock(portMutex_);
    // Clears only the caller's own device, so a thread that ends late cannot drop one set by its
    // successor.
    if (port_.get() == device) port_.reset();
}

void SerialLink::deviceGone(const std::string& portName) {
    // Set on the receive thread before anything is handed over, so a waiting operation can give up
    // without the main thread's help.
    disconnected_ = true;
    terminal_.AddTerminalLine("Serial port " + portName + " was disconnected.");
    // The link outlives the receive thread's hand-overs; the runner may not.
    main_.postToMain([this, portName] {
        // Without a window's close path (one shutting down) nothing reopens.
        if (!onDisconnected) return;
        // The close path runs first, so the window already shows the port closed when the watch
        // begins.
        onDisconnected();
        if (!reconnectAutomatically_) return;
        reconnect_.watch(portName, [this, portName] {
            if (onDeviceBack) onDeviceBack(portName);
        });
    });
}

void SerialLink::setReconnectAutomatically(bool on) {
    // Switching on starts no watch for a port already lost; the option is read when a
    // disconnection is handled.
    reconnectAutomatically_ = on;
    if (!on) reconnect_.cancel();
}

void SerialLink::announceReconnect(const std::string& portName) {
    std::lock_guard lock(reconnectMutex_);
    reconnecting_ = portName;
}

bool SerialLink::takeReconnected(const std::string& portName) {
    std::lock_guard lock(reconnectMutex_);
    // Another port's name leaves the announcement standing: after "A" is announced, opening "B"
    // returns false and a later "A" still returns true.
    if (reconnecting_.empty() || reconnecting_ != portName) return false;
    reconnecting_.clear();
    return true;
}

bool SerialLink::portOpen() { return port() != nullptr; }

std::string SerialLink::lastOpenFailure() {
    std::lock_guard lock(portMutex_);
    return lastOpenFailure_;
}

void SerialLink::setOpenFailure(std::string reason) {
    std::lock_guard lock(portMutex_);
    lastOpenFailure_ = std::move(reason);
}

bool SerialLink::SendByte(std::uint8_t value) { return SendBlock(&value, 1); }

bool SerialLink::SendBlock(const std::uint8_t* bytes, std::size_t count) {
    auto device = port();
    if (!device) return false;
    // Traced before the write, so that the answer never comes ahead of it.
    trace_.sent(bytes, count);
    return device->write(bytes, count);
}

std::int32_t SerialLink::ChangeBaudRate(std::int32_t rate) {
    auto device = port();
    LineSettings settings;
    // Reading the present settings first also fills in the fields that are not changed here, so
    // only the rate differs when they are applied.
    if (!device || !device->getSettings(settings)) return kBaudNoSettings;
    settings.baudRate = rate;
    if (!device->applySettings(settings)) return kBaudNotApplied;
    if (!device->getSettings(settings)) return kBaudNoReadBack;
    return settings.baudRate;
}

bool SerialLink::SetDtrLine(bool on) {
    auto device = port();
    if (!device) return false;
    trace_.decision(on ? "reset line raised" : "reset line dropped");
    // resetWiring() locks portMutex_ itself and returns a copy, so the lines are driven with no
    // lock held. The two lambdas let driveResetLines choose between DTR and RTS.
    const bool reached = driveResetLines(
        resetWiring(), on, [&](bool level) { return device->setDtr(level); },
        [&](bool level) { return device->setRts(level); });
    // With no port the function has returned above, and the earlier value stays.
    dtrLineWorks_ = reached;
    return reached;
}

void SerialLink::setResetWiring(const ResetWiring& wiring) {
    std::lock_guard lock(portMutex_);
    wiring_ = wiring;
}

ResetWiring SerialLink::resetWiring() {
    std::lock_guard lock(portMutex_);
    return wiring_;
}

bool SerialLink::SetRtsLine(bool on) {
    auto device = port();
    return device && device->setRts(on);
}

bool SerialLink::SendBreak(std::chrono::milliseconds length) {
    auto device = port();
    return device && device->sendBreak(length);
}

std::optional<ModemLines> SerialLink::modemLines() {
    auto device = port();
    if (!device) return std::nullopt;
    return device->modemLines();
}

void SerialLink::SetDtr() {
    // The result is not used: DtrIsSet and the indicator follow the level asked for, even with no
    // port open. The flag is set before showDtrSoon, which reads it.
    SetDtrLine(true);
    state_.DtrIsSet = true;
    showDtrSoon();
}

void SerialLink::ClearDtr() {
    SetDtrLine(false);
    state_.DtrIsSet = false;
    showDtrSoon();
}

void SerialLink::showDtrSoon() {
    // Drawn as the line is when drawn, so a worker's earlier change handed
    // over late cannot undo a later one; on the main thread at once, without
    // running other hand-overs in the middle of the caller's work.
    if (main_.isMainThread())
        showDtr(state_.DtrIsSet);
    else
        main_.postToMain([this] { showDtr(state_.DtrIsSet); });
}

void SerialLink::showDtr(bool set) {
    // Red marks the active state, so exactly one of the two bubbles is red and its label bold.
    ui_.SETDTRBubble.setColour(set ? colours::red : Colour::buttonFace());
    ui_.CLRDTRBubble.setColour(set ? Colour::buttonFace() : colours::red);
    ui_.Label_DTRSET.setFontBold(set);
    ui_.Label_DTRCLR.setFontBold(!set);
    ui_.SETDTRBubble.repaint();
    ui_.CLRDTRBubble.repaint();
    if (ui_.Memo1.canFocus()) ui_.Memo1.setFocus();
}

}  // namespace qs
