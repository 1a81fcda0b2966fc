// The serial port while it is open: the receive thread (SerialRunner), the
// transmit primitives, the baud rate and the DTR line with its indicator.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/main_thread.h"
#include "platform/serial_device.h"
#include "platform/shell.h"
#include "protocol/byte_trace.h"
#include "protocol/line_writer.h"
#include "protocol/reset_line.h"
#include "protocol/reset_wiring.h"
#include "serial/port_reconnect.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class Terminal;
class SerialRunner;

class SerialLink final : public LineWriter, public ResetLine {
public:
    // Failure results of ChangeBaudRate.
    static constexpr std::int32_t kBaudNoSettings = -1;  // no port, or settings unreadable
    static constexpr std::int32_t kBaudNotApplied = -2;
    static constexpr std::int32_t kBaudNoReadBack = -3;

    SerialLink(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal);
    // Stops every receive thread and waits for them, serving hand-overs.
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Creates a receive thread for the port and starts it at once. A thread
    // that was stopped but has not ended yet is waited for by the new thread
    // before it opens its device, so a quick Close then Open never has two
    // threads reading or the old one holding the port. A thread still running
    // is left alone: the new thread's exclusive open then fails.
    void startReceiving(std::int32_t baudRate, const std::string& portName);
    // Clears the running flag of every receive thread; does not wait.
    void StopReceiving();

    // Called on the main thread when a receive thread could not open its
    // device, after its error box was closed (the window's close path).
    std::function<void()> onOpenFailed;
    // Why the last open failed, as its terminal line says it; empty when the
    // system gave no reason a user can act on.
    std::string lastOpenFailure();
    // Called on the main thread once, after a receive thread found its
    // device gone (unplugged) and showed so; the window's close path.
    std::function<void()> onDisconnected;
    // Whether a port whose device went away is opened again when the same
    // device comes back (Options, Reconnect automatically; main thread).
    void setReconnectAutomatically(bool on);
    bool reconnectAutomatically() const { return reconnectAutomatically_; }
    // Called on the main thread when the device of a disconnected port can
    // be opened again, with its port name; the window reopens it.
    std::function<void(const std::string&)> onDeviceBack;
    // Says "Serial port NAME reconnected." once the next receive thread for
    // portName has opened and set up its device.
    void announceReconnect(const std::string& portName);
    // Set when the open device went away, until the next startReceiving: a
    // long operation stops waiting for answers that cannot come.
    bool disconnected() const override { return disconnected_.load(); }
    // Called on the main thread with the input lines as a receive thread
    // sees them: at its start and whenever they change; nothing where the
    // device has no such lines.
    std::function<void(std::optional<ModemLines>)> onModemLines;
    // Called on the main thread once a receive thread has opened its device
    // and applied the line settings, before it reads (the command line waits
    // for it). Set before startReceiving.
    std::function<void()> onOpened;

    // Transmit primitives: one synchronous write each; failure with no port.
    bool SendByte(std::uint8_t value);
    bool SendBlock(const std::uint8_t* bytes, std::size_t count);
    bool SendBlock(std::string_view text) {
        return SendBlock(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    // The loader layer's way to the port.
    bool writeBlock(std::string_view bytes) override { return SendBlock(bytes); }

    // The rate read back from the open port, or kBaudNoSettings (also when no
    // port is open), kBaudNotApplied or kBaudNoReadBack.
    std::int32_t ChangeBaudRate(std::int32_t rate);

    // The reset line at `on` through the wiring (DTR as the design has it,
    // or as Options, Reset wiring chose).
    bool SetDtrLine(bool on);
    // Whether the last reset line call reached a line: false for a
    // pseudo-terminal, which has none, for a wiring of none, and before the
    // port has opened.
    bool dtrLineWorks() const { return dtrLineWorks_.load(); }
    // Drive the reset line and show it on the DTR indicator (any thread: the
    // line and DtrIsSet change at once, the indicator on the main thread).
    void SetDtr();
    void ClearDtr();
    // Main thread; the lines follow it from their next change on.
    void setResetWiring(const ResetWiring& wiring);
    ResetWiring resetWiring();

    // The other lines of the modem interface, as they are. False (nothing
    // for modemLines) with no port or where the device has no such line.
    bool SetRtsLine(bool on);
    bool SendBreak(std::chrono::milliseconds length);
    std::optional<ModemLines> modemLines();
    // The loader layer's reset line: as above.
    void raiseReset() override { SetDtr(); }
    void dropReset() override { ClearDtr(); }
    bool resetRaised() const override { return state_.DtrIsSet.load(); }
    bool resetLineWorks() const override { return dtrLineWorks(); }

    bool portOpen();  // a receive thread holds an open device

    // Every byte written and received, while Debug, Trace to file runs.
    ByteTrace& trace() { return trace_; }

private:
    friend class SerialRunner;
    std::shared_ptr<SerialDevice> port();
    void setPort(std::shared_ptr<SerialDevice> device);
    void clearPortIf(const SerialDevice* device);
    void setOpenFailure(std::string reason);
    // The receive thread's report that its device has gone.
    void deviceGone(const std::string& portName);
    // True once for the port name given to announceReconnect.
    bool takeReconnected(const std::string& portName);
    void showDtrSoon();
    void showDtr(bool set);
    void reapEndedRunners();

    MainControls& ui_;
    AppState& state_;
    MainThread& main_;
    Shell& shell_;
    Terminal& terminal_;

    std::mutex portMutex_;
    std::shared_ptr<SerialDevice> port_;  // PortHandle
    std::string lastOpenFailure_;         // under portMutex_
    std::atomic<bool> dtrLineWorks_{false};
    ResetWiring wiring_;  // under portMutex_
    std::atomic<bool> disconnected_{false};
    bool reconnectAutomatically_ = true;  // main thread only
    std::mutex reconnectMutex_;
    std::string reconnecting_;  // the port name announceReconnect was given
    PortReconnect reconnect_{main_};
    std::mutex runnersMutex_;
    std::vector<std::shared_ptr<SerialRunner>> runners_;
    ByteTrace trace_;
};

}  // namespace qs
