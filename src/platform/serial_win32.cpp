// Win32 backend of SerialDevice.
//
// The port is opened for overlapped I/O with read time-outs off (a read
// waits until its buffer is full). The receive thread's wait for bytes is a
// read of one byte, ended at once by that byte arriving or by a stop (an
// event of ours) and taken back when its time is up; the byte is handed out
// by the next read. Reads of what is waiting ask for exactly the count the
// driver holds, so they never wait. This is also what Wine supports on a COM
// port linked to a tty, where WaitCommEvent and the "wait for the first
// byte" time-outs are not there.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/local_endpoint_name.h"
#include "platform/open_failure_line.h"
#include "platform/serial_device.h"

namespace qs {
namespace {

// A write that moves no byte for this long fails instead of hanging its
// caller (hardware flow control never released, say), as on Linux.
constexpr DWORD kWriteStallMs = 5000;
constexpr std::size_t kWriteChunk = 256;

// An event for one overlapped operation, closed with the object.
class IoEvent {
public:
    IoEvent() : event_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~IoEvent() {
        if (event_) ::CloseHandle(event_);
    }
    IoEvent(const IoEvent&) = delete;
    IoEvent& operator=(const IoEvent&) = delete;
    HANDLE get() const { return event_; }

private:
    HANDLE event_;
};

class Win32SerialDevice final : public SerialDevice {
public:
    Win32SerialDevice(HANDLE port, HANDLE claim, std::string path) : port_(port), claim_(claim), path_(std::move(path)) {}

    ~Win32SerialDevice() override {
        ::CancelIo(port_);
        ::CloseHandle(port_);
        ::CloseHandle(claim_);
    }

    Win32SerialDevice(const Win32SerialDevice&) = delete;
    Win32SerialDevice& operator=(const Win32SerialDevice&) = delete;

    bool getSettings(LineSettings& out) override {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!::GetCommState(port_, &dcb)) return false;
        out.baudRate = static_cast<std::int32_t>(dcb.BaudRate);
        out.dataBits = dcb.ByteSize;
        out.parity = dcb.Parity == ODDPARITY ? Parity::Odd : dcb.Parity == EVENPARITY ? Parity::Even : Parity::None;
        out.stopBits = dcb.StopBits == TWOSTOPBITS ? 2 : 1;
        return true;
    }

    bool applySettings(const LineSettings& in) override {
        if (in.baudRate <= 0 || in.dataBits < 5 || in.dataBits > 8 || (in.stopBits != 1 && in.stopBits != 2))
            return false;
        std::lock_guard lock(settingsMutex_);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!::GetCommState(port_, &dcb)) return false;
        // Any integer rate goes to the driver as it is, as termios2 does.
        dcb.BaudRate = static_cast<DWORD>(in.baudRate);
        dcb.ByteSize = static_cast<BYTE>(in.dataBits);
        dcb.Parity = in.parity == Parity::Odd ? ODDPARITY : in.parity == Parity::Even ? EVENPARITY : NOPARITY;
        dcb.fParity = in.parity != Parity::None;
        dcb.StopBits = in.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
        dcb.fBinary = TRUE;
        // No flow control of any kind, and no byte treated specially.
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        dcb.fRtsControl = rtsOn_.load() ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        // SetCommState drives DTR as the DCB says: keep the line as it is.
        dcb.fDtrControl = dtrOn_.load() ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
        if (!::SetCommState(port_, &dcb) || !setTimeouts(in.baudRate)) return false;
        LineSettings back;
        return getSettings(back) && back.dataBits == in.dataBits && back.parity == in.parity &&
               back.stopBits == in.stopBits;
    }

    // One reader (the receive thread) calls this and waitReadable.
    long readAvailable(std::uint8_t* buf, std::size_t max) override {
        if (max == 0) return 0;
        std::size_t n = 0;
        if (haveAhead_) {
            buf[n++] = ahead_;
            haveAhead_ = false;
        }
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(port_, &errors, &status)) return n > 0 ? static_cast<long>(n) : fail();
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(max - n, status.cbInQue));
        if (want == 0) return static_cast<long>(n);
        const long got = read(buf + n, want, INFINITE);
        if (got < 0) return n > 0 ? static_cast<long>(n) : -1;
        return static_cast<long>(n + static_cast<std::size_t>(got));
    }

    bool waitReadable(std::chrono::milliseconds timeout) override {
        if (haveAhead_ || bytesWaiting()) return true;
        if (interrupted_.load()) return false;
        const DWORD wait = static_cast<DWORD>(std::clamp<long long>(timeout.count(), 0, MAXDWORD - 1));
        const long got = read(&ahead_, 1, wait);
        if (got < 0) return true;  // the next read reports the failure
        haveAhead_ = got == 1;
        return haveAhead_;
    }

    void interruptWaits() override {
        interrupted_.store(true);
        ::SetEvent(stop_.get());
    }

    bool write(const std::uint8_t* data, std::size_t n) override {
        std::lock_guard lock(writeMutex_);
        while (n > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min(n, kWriteChunk));
            IoEvent done;
            OVERLAPPED ov{};
            ov.hEvent = done.get();
            DWORD written = 0;
            if (!::WriteFile(port_, data, chunk, &written, &ov)) {
                if (::GetLastError() != ERROR_IO_PENDING) return false;
                // The write time-outs end a write that stalls; this wait is
                // for the driver's answer.
                if (!::GetOverlappedResult(port_, &ov, &written, TRUE)) return false;
            }
            if (written == 0) return false;  // timed out without progress
            data += written;
            n -= written;
        }
        return true;
    }

    bool setDtr(bool on) override {
        // Remembered even when the driver refuses (Wine's pty-backed ports
        // do), so that a later SetCommState asks for the line the user chose.
        dtrOn_.store(on);
        return ::EscapeCommFunction(port_, on ? SETDTR : CLRDTR) != 0;
    }

    bool setRts(bool on) override {
        rtsOn_.store(on);
        return ::EscapeCommFunction(port_, on ? SETRTS : CLRRTS) != 0;
    }

    bool sendBreak(std::chrono::milliseconds length) override {
        if (!::SetCommBreak(port_)) return false;
        ::Sleep(static_cast<DWORD>(length.count()));
        return ::ClearCommBreak(port_) != 0;
    }

    std::optional<ModemLines> modemLines() override {
        DWORD bits = 0;
        if (!::GetCommModemStatus(port_, &bits)) return std::nullopt;
        return ModemLines{(bits & MS_CTS_ON) != 0, (bits & MS_DSR_ON) != 0, (bits & MS_RLSD_ON) != 0,
                          (bits & MS_RING_ON) != 0};
    }

    bool gone() const override { return gone_.load(); }

    // False when the driver refuses the time-outs.
    bool setTimeouts(std::int32_t baudRate) {
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = 0;  // all three 0: a read waits for its count
        t.ReadTotalTimeoutMultiplier = 0;
        t.ReadTotalTimeoutConstant = 0;
        // A chunk may take the time its bytes need on the wire (ten bits a
        // byte, rounded up) plus the stall limit; one that ends short with
        // nothing written has made no progress for that long.
        t.WriteTotalTimeoutMultiplier = static_cast<DWORD>(10000 / std::max(baudRate, 1) + 1);
        t.WriteTotalTimeoutConstant = kWriteStallMs;
        return ::SetCommTimeouts(port_, &t) != 0;
    }

private:
    // One overlapped read of `want` bytes, waiting at most `waitMs` for them
    // (or until a stop). The count read, or -1 on failure.
    long read(std::uint8_t* buf, DWORD want, DWORD waitMs) {
        IoEvent done;
        OVERLAPPED ov{};
        ov.hEvent = done.get();
        DWORD got = 0;
        if (::ReadFile(port_, buf, want, &got, &ov)) return static_cast<long>(got);
        if (::GetLastError() != ERROR_IO_PENDING) return fail();
        HANDLE events[2] = {done.get(), stop_.get()};
        if (::WaitForMultipleObjects(2, events, FALSE, waitMs) != WAIT_OBJECT_0) {
            // Time is up, or we are stopped: take the read back. It may have
            // completed meanwhile; what it read is kept.
            ::CancelIoEx(port_, &ov);
        }
        if (!::GetOverlappedResult(port_, &ov, &got, TRUE)) {
            if (::GetLastError() == ERROR_OPERATION_ABORTED) return static_cast<long>(got);
            return fail();
        }
        return static_cast<long>(got);
    }

    bool bytesWaiting() {
        DWORD errors = 0;
        COMSTAT status{};
        // A port that fails here is left for the next read to report.
        return !::ClearCommError(port_, &errors, &status) || status.cbInQue > 0;
    }

    // A failed read: the device is gone when the system no longer knows its
    // name (an unplugged USB adapter) or says the device is no more.
    long fail() {
        const DWORD error = ::GetLastError();
        char target[256];
        const std::string name = path_.rfind("\\\\.\\", 0) == 0 ? path_.substr(4) : path_;
        if (error == ERROR_DEVICE_REMOVED || error == ERROR_BAD_COMMAND || error == ERROR_DEV_NOT_EXIST ||
            ::QueryDosDeviceA(name.c_str(), target, sizeof target) == 0)
            gone_.store(true);
        return -1;
    }

    HANDLE port_;
    HANDLE claim_;
    const std::string path_;
    IoEvent stop_;  // set by interruptWaits; stays set
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> gone_{false};
    std::atomic<bool> dtrOn_{false};
    std::atomic<bool> rtsOn_{true};  // raised at open, as the system does
    std::mutex writeMutex_;
    std::mutex settingsMutex_;
    // The byte the reader's wait read, handed out by its next read.
    std::uint8_t ahead_ = 0;
    bool haveAhead_ = false;
};

// The system's words for an error code, as the user's language has them.
std::string systemMessageOf(DWORD error) {
    char text[512] = {};
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                     text, sizeof text, nullptr);
    return std::string(text, n);
}

// Wine opens a COM port again while it is open, whatever the sharing mode;
// Windows does not. A named object per device, held while it is open, makes
// a second program of ours find the port in use there too (and goes with
// the process). Null when another holds it.
HANDLE claimPort(const std::string& path) {
    const std::string name = "Local\\quillstar-serial-" + portEndpointName(caselessDeviceKey(path));
    HANDLE claim = ::CreateMutexA(nullptr, FALSE, name.c_str());
    if (claim != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(claim);
        return nullptr;
    }
    return claim;
}

}  // namespace

std::unique_ptr<SerialDevice> openSystemSerial(const std::string& path, OpenFailure* why, std::string* systemMessage) {
    auto fail = [why](OpenFailure reason) -> std::unique_ptr<SerialDevice> {
        if (why) *why = reason;
        return nullptr;
    };
    // No sharing: a COM port is exclusive by nature, and a second open fails.
    HANDLE port = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const OpenFailure reason = openFailureOfWindowsError(error);
        if (systemMessage && reason == OpenFailure::Other) *systemMessage = systemMessageOf(error);
        return fail(reason);
    }
    if (::GetFileType(port) != FILE_TYPE_CHAR) {
        ::CloseHandle(port);
        return fail(OpenFailure::NotSerial);
    }
    HANDLE claim = claimPort(path);
    if (claim == nullptr) {
        ::CloseHandle(port);
        return fail(OpenFailure::InUse);
    }
    auto device = std::make_unique<Win32SerialDevice>(port, claim, path);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(port, &dcb) || !device->setTimeouts(static_cast<std::int32_t>(dcb.BaudRate)))
        return fail(OpenFailure::NotSerial);
    ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    if (why) *why = OpenFailure::None;
    return device;
}

}  // namespace qs
