// The termios backend against a pseudo-terminal: the test holds the master
// (the far end of the line), the backend opens the slave by name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_device.h"

namespace qs {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Long enough never to end a working transfer on a loaded machine.
constexpr auto kTransferDeadline = 10s;

class PosixSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        // The slave stays open here too, so the pty outlives a closed device.
        path_ = ::ttyname(slave_);
        ASSERT_EQ(path_.rfind("/dev/pts/", 0), 0u) << path_;
        int flags = ::fcntl(master_, F_GETFL);
        ASSERT_EQ(::fcntl(master_, F_SETFL, flags | O_NONBLOCK), 0);
    }

    void TearDown() override {
        closeMaster();
        if (slave_ >= 0) ::close(slave_);
    }

    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    void writeMaster(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                pollfd p{master_, POLLOUT, 0};
                ASSERT_GE(::poll(&p, 1, 1000), 0);
            }
        }
    }

    // Reads from the master until `count` bytes came or the deadline passed.
    Bytes readMaster(std::size_t count, std::chrono::milliseconds deadline = kTransferDeadline) {
        Bytes got;
        const auto end = Clock::now() + deadline;
        while (got.size() < count && Clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            std::uint8_t buf[512];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    // Reads from the device the way the receive thread does.
    static Bytes readDevice(SerialDevice& dev, std::size_t count) {
        Bytes got;
        const auto end = Clock::now() + kTransferDeadline;
        while (got.size() < count && Clock::now() < end) {
            if (!dev.waitReadable(50ms)) continue;
            std::uint8_t buf[1024];
            long n = dev.readAvailable(buf, sizeof buf);
            if (n < 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    std::string portName() const { return path_.substr(std::string("/dev/").size()); }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

TEST_F(PosixSerialTest, OpensByPathAndByPortName) {
    {
        auto dev = openSystemSerial(path_);
        ASSERT_NE(dev, nullptr);
    }
    auto dev = openSerialDevice(portName());  // "pts/N"
    ASSERT_NE(dev, nullptr) << portName();
    const Bytes hello{'h', 'i'};
    ASSERT_TRUE(dev->write(hello.data(), hello.size()));
    EXPECT_EQ(readMaster(hello.size()), hello);
}

// Closing a port stops its reader: its wait for bytes must end then, not
// when its time is up; what arrives later is still read.
TEST_F(PosixSerialTest, AStopEndsTheWaitForBytesAtOnceAndLeavesTheBytesReadable) {
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    std::promise<bool> waited;
    std::future<bool> result = waited.get_future();
    std::thread reader([&] { waited.set_value(dev->waitReadable(60s)); });
    dev->interruptWaits();
    EXPECT_EQ(result.wait_for(10s), std::future_status::ready);
    reader.join();
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(dev->waitReadable(60s));  // ends at once again
    const Bytes hello{'h', 'i'};
    ASSERT_EQ(::write(master_, hello.data(), hello.size()), 2);
    EXPECT_EQ(readDevice(*dev, hello.size()), hello);
}

TEST(PosixSerialOpen, RefusesWhatIsNoTerminal) {
    char file[] = "/tmp/quillstar-not-a-tty-XXXXXX";
    int fd = ::mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::pair<std::string, OpenFailure> cases[] = {
        {"/dev/quillstar-no-such-device", OpenFailure::NoSuchDevice},
        {file, OpenFailure::NotSerial},
        {"/dev/null", OpenFailure::NotSerial},
    };
    for (const auto& [path, reason] : cases) {
        OpenFailure why = OpenFailure::None;
        EXPECT_EQ(openSystemSerial(path, &why), nullptr) << path;
        EXPECT_EQ(why, reason) << path;
    }
    ::unlink(file);
}

TEST_F(PosixSerialTest, SecondOpenIsRefusedUntilTheFirstCloses) {
    auto first = openSystemSerial(path_);
    ASSERT_NE(first, nullptr);
    OpenFailure why = OpenFailure::None;
    EXPECT_EQ(openSystemSerial(path_, &why), nullptr);
    EXPECT_EQ(why, OpenFailure::InUse);
    EXPECT_EQ(openSerialDevice(portName()), nullptr);
    first.reset();
    EXPECT_NE(openSystemSerial(path_, &why), nullptr);
    EXPECT_EQ(why, OpenFailure::None);
}

TEST_F(PosixSerialTest, SettingsAreAppliedAndReadBack) {
    const LineSettings cases[] = {
        {5236, 8, Parity::None, 1},   {4431, 8, Parity::None, 1}, {300, 8, Parity::None, 1},
        {115200, 8, Parity::None, 1}, {1200, 8, Parity::None, 2}, {9600, 8, Parity::None, 1},
    };
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    for (const LineSettings& want : cases) {
        SCOPED_TRACE(want.baudRate);
        ASSERT_TRUE(dev->applySettings(want));
        LineSettings back;
        ASSERT_TRUE(dev->getSettings(back));
        EXPECT_EQ(back.baudRate, want.baudRate);
        EXPECT_EQ(back.dataBits, want.dataBits);
        EXPECT_EQ(back.parity, want.parity);
        EXPECT_EQ(back.stopBits, want.stopBits);
    }
}

TEST_F(PosixSerialTest, FramingTheDriverIgnoresIsReportedAsFailure) {
    // The pty driver forces 8 data bits and no parity whatever it is given;
    // only the read-back after applying can tell.
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    for (const LineSettings& s : {LineSettings{9600, 7, Parity::Even, 1}, LineSettings{9600, 8, Parity::Odd, 1}}) {
        EXPECT_FALSE(dev->applySettings(s)) << s.dataBits;
        LineSettings back;
        ASSERT_TRUE(dev->getSettings(back));
        EXPECT_EQ(back.dataBits, 8);
        EXPECT_EQ(back.parity, Parity::None);
    }
}

TEST_F(PosixSerialTest, RefusesSettingsWithoutMeaning) {
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    LineSettings good;
    ASSERT_TRUE(dev->getSettings(good));
    const LineSettings bad[] = {
        {0, 8, Parity::None, 1}, {-9600, 8, Parity::None, 1}, {9600, 9, Parity::None, 1}, {9600, 8, Parity::None, 3}};
    for (const LineSettings& s : bad) EXPECT_FALSE(dev->applySettings(s)) << s.baudRate << " " << s.dataBits;
    LineSettings after;
    ASSERT_TRUE(dev->getSettings(after));
    EXPECT_EQ(after.baudRate, good.baudRate);
}

TEST_F(PosixSerialTest, BytesPassUnchangedBothWays) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each would be eaten or changed by a cooked line: ICRNL/ONLCR, XON/XOFF,
    // VINTR/VEOF/VERASE, PARMRK's 0xFF doubling.
    const Case cases[] = {
        {"CR", {'\r'}},
        {"LF", {'\n'}},
        {"CR LF", {'\r', '\n'}},
        {"NUL", {0x00}},
        {"XON XOFF", {0x11, 0x13}},
        {"0xFF", {0xFF}},
        {"Ctrl-C Ctrl-D DEL", {0x03, 0x04, 0x7F}},
        {"all 256 values", all},
    };
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeMaster(c.bytes);
        EXPECT_EQ(readDevice(*dev, c.bytes.size()), c.bytes);

        ASSERT_TRUE(dev->write(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(readMaster(c.bytes.size()), c.bytes);
    }
    // Nothing echoed back to the far end, nothing left over on either side.
    EXPECT_TRUE(readMaster(1, 200ms).empty());
    std::uint8_t buf[16];
    EXPECT_EQ(dev->readAvailable(buf, sizeof buf), 0);
}

TEST_F(PosixSerialTest, LargeWriteFromSeveralThreadsArrivesWhole) {
    // Each thread writes blocks of one byte value; blocks must not interleave.
    constexpr std::size_t kBlock = 3000;
    constexpr int kThreads = 3;
    constexpr int kBlocksEach = 4;
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&dev, t] {
            Bytes block(kBlock, static_cast<std::uint8_t>('a' + t));
            for (int i = 0; i < kBlocksEach; ++i) EXPECT_TRUE(dev->write(block.data(), block.size()));
        });
    }
    // The pty buffer is smaller than what is written: the writers wait on
    // POLLOUT until this reader drains it.
    Bytes got = readMaster(kBlock * kThreads * kBlocksEach);
    for (auto& w : writers) w.join();
    ASSERT_EQ(got.size(), kBlock * kThreads * kBlocksEach);
    for (std::size_t b = 0; b < got.size(); b += kBlock)
        for (std::size_t i = 1; i < kBlock; ++i) ASSERT_EQ(got[b + i], got[b]) << "block at " << b;
}

// What the line held before the open (left unread by its last user) answers
// nothing the new user sends.
TEST_F(PosixSerialTest, BytesHeldFromBeforeTheOpenAreDropped) {
    writeMaster({'o', 'l', 'd', '\n'});
    pollfd held{slave_, POLLIN, 0};
    ASSERT_EQ(::poll(&held, 1, 10000), 1);  // waiting in the line's queue
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    const Bytes fresh{'n', 'e', 'w'};
    writeMaster(fresh);
    EXPECT_EQ(readDevice(*dev, fresh.size()), fresh);
}

TEST_F(PosixSerialTest, WaitReadableEndsWhenAByteArrivesAndTimesOutOtherwise) {
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);

    auto start = Clock::now();
    EXPECT_FALSE(dev->waitReadable(300ms));
    auto waited = Clock::now() - start;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 5s);

    std::thread sender([this] {
        std::this_thread::sleep_for(100ms);
        writeMaster({'x'});
    });
    start = Clock::now();
    EXPECT_TRUE(dev->waitReadable(20s));
    waited = Clock::now() - start;
    sender.join();
    EXPECT_LT(waited, 10s);
    std::uint8_t b = 0;
    EXPECT_EQ(dev->readAvailable(&b, 1), 1);
    EXPECT_EQ(b, 'x');
}

TEST_F(PosixSerialTest, ReadAndWriteFailAfterTheFarEndCloses) {
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    closeMaster();
    EXPECT_TRUE(dev->waitReadable(5s));
    std::uint8_t buf[16];
    EXPECT_EQ(dev->readAvailable(buf, sizeof buf), -1);
    EXPECT_TRUE(dev->gone()) << "a hang-up, not a failed read of a device still there";
    EXPECT_EQ(dev->readAvailable(buf, sizeof buf), -1);  // and keeps failing
    const std::uint8_t b = 'x';
    EXPECT_FALSE(dev->write(&b, 1));
}

TEST_F(PosixSerialTest, PseudoTerminalHasNoLowLatencyModeAndStillWorks) {
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    EXPECT_FALSE(dev->lowLatency());
    const std::uint8_t b = 'k';
    ASSERT_TRUE(::write(master_, &b, 1) == 1);
    EXPECT_EQ(readDevice(*dev, 1), Bytes{'k'});
}

TEST_F(PosixSerialTest, PseudoTerminalHasNoDtr) {
    auto dev = openSystemSerial(path_);
    ASSERT_NE(dev, nullptr);
    EXPECT_FALSE(dev->setDtr(true));
    EXPECT_FALSE(dev->setDtr(false));
    // The device is still usable afterwards.
    const std::uint8_t b = '>';
    ASSERT_TRUE(dev->write(&b, 1));
    EXPECT_EQ(readMaster(1), Bytes{'>'});
}

}  // namespace
}  // namespace qs
