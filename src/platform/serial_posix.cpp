// termios backend of SerialDevice for Linux.
//
// The line is driven through the kernel's own struct termios2 (TCGETS2 /
// TCSETS2 with BOTHER), so that any integer baud rate reaches the driver as
// given instead of being squeezed into the B* constants. <asm/termbits.h>
// defines a struct termios of its own that clashes with glibc's, so this file
// never includes <termios.h>: raw mode is set on the termios2 fields too.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/serial_device.h"

namespace qs {
namespace {

// The longest single wait of a blocked write; the loop re-checks and waits
// again, so this only bounds how long one poll() call sleeps.
constexpr std::chrono::milliseconds kWritePollStep{1000};
// A line that takes no byte for this long (hardware flow control with CTS
// never raised, say) fails the write instead of hanging its caller.
constexpr std::chrono::seconds kWriteStallLimit{5};

class PosixSerialDevice final : public SerialDevice {
public:
    PosixSerialDevice(int fd, std::string path)
        : fd_(fd), path_(std::move(path)), interrupt_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0) device_ = st.st_rdev;
    }

    // USB adapters (FTDI, CP210x, ...) hold received bytes up to their latency
    // timer (16 ms by default) before passing them on; the loader's one-letter
    // answer per record then costs that much each. ASYNC_LOW_LATENCY asks the
    // driver to pass them at once. Drivers without the mode (pseudo-terminals,
    // many CDC-ACM boards) refuse TIOCGSERIAL or TIOCSSERIAL: we read as before.
    void askLowLatency() {
        serial_struct serial{};
        if (::ioctl(fd_, TIOCGSERIAL, &serial) != 0) return;
        if ((serial.flags & ASYNC_LOW_LATENCY) != 0) {
            lowLatency_ = true;  // already on: nothing of ours to undo
            return;
        }
        const int before = serial.flags;
        serial.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(fd_, TIOCSSERIAL, &serial) != 0) return;
        flagsBefore_ = before;
        lowLatency_ = true;
    }

    bool lowLatency() const override { return lowLatency_; }

    ~PosixSerialDevice() override {
        // The flag outlives our descriptor in the driver; the next program
        // gets the device as we found it.
        if (flagsBefore_) {
            serial_struct serial{};
            if (::ioctl(fd_, TIOCGSERIAL, &serial) == 0) {
                serial.flags = (serial.flags & ~ASYNC_LOW_LATENCY) | (*flagsBefore_ & ASYNC_LOW_LATENCY);
                ::ioctl(fd_, TIOCSSERIAL, &serial);
            }
        }
        // TIOCEXCL stays on the tty while any other descriptor keeps it
        // alive (the master of a pty, another process); lift it so the next
        // open by an ordinary user is not refused. The flock goes with close.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        if (interrupt_ >= 0) ::close(interrupt_);
    }

    PosixSerialDevice(const PosixSerialDevice&) = delete;
    PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

    bool getSettings(LineSettings& out) override {
        termios2 tio{};
        if (::ioctl(fd_, TCGETS2, &tio) != 0) return false;
        out = toLineSettings(tio);
        return true;
    }

    bool applySettings(const LineSettings& in) override {
        if (in.baudRate <= 0 || in.dataBits < 5 || in.dataBits > 8 || (in.stopBits != 1 && in.stopBits != 2))
            return false;
        std::lock_guard lock(settingsMutex_);
        termios2 tio{};
        if (::ioctl(fd_, TCGETS2, &tio) != 0) return false;

        // Input speed follows output speed when CIBAUD is zero.
        tio.c_cflag &= ~(CBAUD | CIBAUD);
        tio.c_cflag |= BOTHER;
        tio.c_ospeed = static_cast<speed_t>(in.baudRate);
        tio.c_ispeed = static_cast<speed_t>(in.baudRate);

        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
        tio.c_cflag |= dataBitsFlag(in.dataBits);
        if (in.parity != Parity::None) tio.c_cflag |= PARENB;
        if (in.parity == Parity::Odd) tio.c_cflag |= PARODD;
        if (in.stopBits == 2) tio.c_cflag |= CSTOPB;

        if (::ioctl(fd_, TCSETS2, &tio) != 0) return false;

        // TCSETS2 succeeds even when a driver silently ignores a field, so
        // read back and insist on the framing. The rate may come back rounded
        // to what the UART's clock can divide; the caller reads that value.
        termios2 back{};
        if (::ioctl(fd_, TCGETS2, &back) != 0) return false;
        LineSettings got = toLineSettings(back);
        return got.dataBits == in.dataBits && got.parity == in.parity && got.stopBits == in.stopBits;
    }

    long readAvailable(std::uint8_t* buf, std::size_t max) override {
        if (max == 0) return 0;
        for (;;) {
            ssize_t n = ::read(fd_, buf, max);
            if (n > 0) return static_cast<long>(n);
            // With VMIN = 1 set at open, 0 means end of file: the far end of
            // a pty went away or the line was hung up.
            if (n == 0) {
                gone_ = true;
                return -1;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            gone_ = gone_ || hungUp() || nodeGone();
            return -1;
        }
    }

    bool gone() const override { return gone_; }

    bool waitReadable(std::chrono::milliseconds timeout) override {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() < 0) left = std::chrono::milliseconds{0};
            // The interrupt stays readable once written: it ends this wait
            // and every later one.
            pollfd p[2] = {{fd_, POLLIN, 0}, {interrupt_, POLLIN, 0}};
            int r = ::poll(p, 2, static_cast<int>(left.count()));
            if (r > 0 && p[1].revents != 0 && p[0].revents == 0) return false;
            if (r > 0) return true;  // POLLIN, or POLLERR/POLLHUP/POLLNVAL for the read to report
            if (r == 0) return false;
            if (errno != EINTR) return true;
        }
    }

    void interruptWaits() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(interrupt_, &one, sizeof one);
    }

    bool write(const std::uint8_t* data, std::size_t n) override {
        std::lock_guard lock(writeMutex_);
        std::size_t done = 0;
        auto lastProgress = std::chrono::steady_clock::now();
        while (done < n) {
            ssize_t w = ::write(fd_, data + done, n - done);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
                lastProgress = std::chrono::steady_clock::now();
                continue;
            }
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (std::chrono::steady_clock::now() - lastProgress > kWriteStallLimit) return false;
                pollfd p{fd_, POLLOUT, 0};
                int r = ::poll(&p, 1, static_cast<int>(kWritePollStep.count()));
                if (r < 0 && errno != EINTR) return false;
                if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
                continue;
            }
            return false;
        }
        return true;
    }

    bool setDtr(bool on) override { return setModemBit(TIOCM_DTR, on); }
    bool setRts(bool on) override { return setModemBit(TIOCM_RTS, on); }

    bool sendBreak(std::chrono::milliseconds length) override {
        // TIOCSBRK/TIOCCBRK rather than tcsendbreak, whose length the driver
        // picks: the user chose this one.
        if (::ioctl(fd_, TIOCSBRK) != 0) return false;
        std::this_thread::sleep_for(length);
        return ::ioctl(fd_, TIOCCBRK) == 0;
    }

    std::optional<ModemLines> modemLines() override {
        int bits = 0;
        if (::ioctl(fd_, TIOCMGET, &bits) != 0) return std::nullopt;
        return ModemLines{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_CAR) != 0,
                          (bits & TIOCM_RNG) != 0};
    }

private:
    // A pseudo-terminal has no modem lines and refuses this (ENOTTY or
    // EINVAL).
    bool setModemBit(int bit, bool on) { return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0; }

    // An unplugged USB adapter's tty stays open as a zombie that fails every
    // read with EIO and reports POLLHUP; a closed pty master does the same.
    bool hungUp() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
    }

    // The name we opened no longer leads to our device: removed with the
    // adapter, or a link made again to another one.
    bool nodeGone() const {
        struct stat st {};
        return ::stat(path_.c_str(), &st) != 0 || st.st_rdev != device_;
    }

    static tcflag_t dataBitsFlag(int bits) {
        switch (bits) {
            case 5:
                return CS5;
            case 6:
                return CS6;
            case 7:
                return CS7;
            default:
                return CS8;
        }
    }

    static LineSettings toLineSettings(const termios2& tio) {
        LineSettings s;
        s.baudRate = static_cast<std::int32_t>(tio.c_ospeed);
        switch (tio.c_cflag & CSIZE) {
            case CS5:
                s.dataBits = 5;
                break;
            case CS6:
                s.dataBits = 6;
                break;
            case CS7:
                s.dataBits = 7;
                break;
            default:
                s.dataBits = 8;
                break;
        }
        // Mark and space parity (CMSPAR) have no LineSettings value; they read
        // as odd or even and are cleared by the next apply.
        if ((tio.c_cflag & PARENB) == 0)
            s.parity = Parity::None;
        else
            s.parity = (tio.c_cflag & PARODD) != 0 ? Parity::Odd : Parity::Even;
        s.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
        return s;
    }

    int fd_;
    const std::string path_;
    const int interrupt_;  // eventfd: written to end the reader's waits
    dev_t device_ = 0;
    std::atomic<bool> gone_{false};
    bool lowLatency_ = false;
    std::optional<int> flagsBefore_;  // set when we switched low latency on
    std::mutex writeMutex_;
    std::mutex settingsMutex_;
};

// Raw 8N1, as cfmakeraw would make it, plus CLOCAL so that a missing carrier
// neither blocks nor hangs up the line, and VMIN = 1 so that a read of 0 bytes
// means end of file rather than "nothing yet" (O_NONBLOCK gives EAGAIN then).
// The rate and the hardware flow control stay as the driver holds them.
bool makeRaw(int fd) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0) return false;
    tio.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXOFF | IXANY | IMAXBEL);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return ::ioctl(fd, TCSETS2, &tio) == 0;
}

OpenFailure openFailureOf(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case EIO:  // a node whose driver found no UART behind it (a ghost ttyS1..3)
            return OpenFailure::NoSuchDevice;
        case EACCES:
        case EPERM:
            return OpenFailure::PermissionDenied;
        case EBUSY:  // TIOCEXCL of another process
            return OpenFailure::InUse;
        default:
            return OpenFailure::Other;
    }
}

}  // namespace

// The reasons Linux gives are named by openFailureLine; errno's words add
// nothing a user can act on.
std::unique_ptr<SerialDevice> openSystemSerial(const std::string& path, OpenFailure* why, std::string*) {
    auto fail = [why](OpenFailure reason) -> std::unique_ptr<SerialDevice> {
        if (why) *why = reason;
        return nullptr;
    };
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(openFailureOf(errno));
    // Ask before taking the lock, so that a plain file is called what it is.
    if (!::isatty(fd)) {
        ::close(fd);
        return fail(OpenFailure::NotSerial);
    }
    // TIOCEXCL alone does not stop root (CAP_SYS_ADMIN passes it); the flock
    // does. The lock comes first so that a refused open never touches the
    // exclusive flag of the one who holds the device.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return fail(OpenFailure::InUse);
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return fail(OpenFailure::Other);
    }
    // From here the device object owns the fd and undoes TIOCEXCL on the way out.
    auto device = std::make_unique<PosixSerialDevice>(fd, path);
    if (!makeRaw(fd)) return fail(OpenFailure::NotSerial);
    // What the driver kept from before this open (a pseudo-terminal keeps
    // what its last user left unread) answers nothing we send: dropped, as
    // the Windows backend does.
    ::ioctl(fd, TCFLSH, TCIFLUSH);
    device->askLowLatency();
    if (why) *why = OpenFailure::None;
    return device;
}

}  // namespace qs
