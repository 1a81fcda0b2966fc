// One open serial device. Backends: termios (Linux, serial_posix.cpp); the
// in-process simulated chip behind the port name "SIM" lives beside the
// simulator (sim/sim_port.cpp), so this layer routes the name and knows no chip. A device object is used by one receive
// thread for reading and by any thread for writing and DTR; a backend makes
// write(), setDtr() and the reads safe to call concurrently.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qs {

enum class Parity { None, Odd, Even };

// Line settings as values: read them, change fields, apply, read back.
struct LineSettings {
    std::int32_t baudRate = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
};

// The input lines of the modem interface, as the driver last saw them.
struct ModemLines {
    bool cts = false;
    bool dsr = false;
    bool dcd = false;
    bool ri = false;
    bool operator==(const ModemLines&) const = default;
};

class SerialDevice {
public:
    virtual ~SerialDevice() = default;  // closes the device

    // Read the driver's settings / apply them. False on failure.
    virtual bool getSettings(LineSettings& out) = 0;
    virtual bool applySettings(const LineSettings& in) = 0;

    // Copies up to max bytes that are waiting, without waiting for more.
    // Returns the count (0 when nothing waits) or -1 when the read failed.
    virtual long readAvailable(std::uint8_t* buf, std::size_t max) = 0;

    // Waits up to timeout for bytes to arrive. Returns true when bytes wait
    // (or the device failed, so that the next read reports it), false when
    // the time ran out.
    virtual bool waitReadable(std::chrono::milliseconds timeout) = 0;

    // Ends the waitReadable in progress, and every later one, at once: the
    // reader is being stopped and should not sleep out its wait. Any thread.
    virtual void interruptWaits() = 0;

    // Writes all bytes, returning when the driver has taken them. False on
    // failure.
    virtual bool write(const std::uint8_t* data, std::size_t n) = 0;

    // Raises (true) or drops DTR. False where the device has no such line.
    virtual bool setDtr(bool on) = 0;
    // The same for RTS.
    virtual bool setRts(bool /*on*/) { return false; }
    // Holds the line in the break state for `length`, then releases it;
    // blocks the calling thread meanwhile. False where the device cannot.
    virtual bool sendBreak(std::chrono::milliseconds /*length*/) { return false; }
    // CTS, DSR, DCD and RI now; nothing where the device has no such lines
    // (a pseudo-terminal). Any thread.
    virtual std::optional<ModemLines> modemLines() { return std::nullopt; }

    // After a failed read: true when the device has gone (unplugged: its
    // node no longer exists, or the driver reported a hang-up), false when
    // the device is still there and the read failed all the same.
    virtual bool gone() const { return false; }

    // Whether the driver passes received bytes on at once (low-latency mode,
    // asked for at open and undone at close). False where the driver has no
    // such mode or refused it: reads work the same, bytes only come later.
    virtual bool lowLatency() const { return false; }
};

// Why a device could not be opened, as far as the system tells.
enum class OpenFailure {
    None,
    NoSuchDevice,      // no node at the path (an adapter not plugged in)
    PermissionDenied,  // the node's owner or group does not let us in
    InUse,             // another open holds it exclusively
    NotSerial,         // opened, but no terminal device
    Other,
};

// Opens a device by port name for exclusive use. Returns nullptr when it
// cannot be opened (missing, or held by someone else), with the reason in
// *why when given, and in *systemMessage the system's own words for an
// Other reason where it has them (Windows' message for its error code;
// empty otherwise).
std::unique_ptr<SerialDevice> openSerialDevice(const std::string& portName, OpenFailure* why = nullptr,
                                               std::string* systemMessage = nullptr);

// Port names. "SIM" is the simulator and maps to itself. On Linux COM1..COM9
// map to /dev/ttyS0..; a name that begins with "/" is a path; anything else
// is looked up under /dev/ (ttyUSB0, pts/3). On Windows a name that begins
// with \\.\ is a device path as given; anything else (COM5, COM12) is
// opened as \\.\NAME, the form that reaches every COM number.
std::string devicePathForPort(const std::string& portName);

// Backends, used by openSerialDevice: the system's own, termios on Linux
// (serial_posix.cpp) or Win32 on Windows (serial_win32.cpp), chosen by the
// build; openSimSerial is defined by the simulator's library (sim/sim_port.cpp).
std::unique_ptr<SerialDevice> openSystemSerial(const std::string& path, OpenFailure* why = nullptr,
                                               std::string* systemMessage = nullptr);
std::unique_ptr<SerialDevice> openSimSerial(OpenFailure* why = nullptr);

}  // namespace qs
