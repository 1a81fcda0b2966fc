// The "SIM" port: the process-wide chip behind the serial device interface.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "platform/serial_device.h"
#include "sim/tx9q52.h"

namespace qs {
namespace {

using sim::Clock;
using std::chrono::milliseconds;

class SimPort : public ::testing::Test {
protected:
    void SetUp() override { sim::simChip().resetForTest(); }
    void TearDown() override { sim::simChip().resetForTest(); }

    static bool send(SerialDevice& dev, std::string_view text) {
        return dev.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }

    // Reads until `end` has been seen or `limit` passes.
    static std::string readUntil(SerialDevice& dev, char end, milliseconds limit = milliseconds(5000)) {
        std::string got;
        const Clock::time_point deadline = Clock::now() + limit;
        while (got.find(end) == std::string::npos && Clock::now() < deadline) {
            dev.waitReadable(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
            std::uint8_t buf[256];
            long n = dev.readAvailable(buf, sizeof buf);
            if (n < 0) break;
            got.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
        }
        return got;
    }
};

TEST_F(SimPort, OpensExclusively) {
    std::unique_ptr<SerialDevice> first = openSerialDevice("SIM");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(openSerialDevice("SIM"), nullptr);
    first.reset();
    EXPECT_NE(openSimSerial(), nullptr);
}

TEST_F(SimPort, SettingsReadBackAndNonPositiveRatesAreRefused) {
    auto dev = openSimSerial();
    LineSettings s;
    ASSERT_TRUE(dev->getSettings(s));
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.parity, Parity::None);
    EXPECT_EQ(s.stopBits, 1);
    s.baudRate = 5236;
    ASSERT_TRUE(dev->applySettings(s));
    for (int bad : {0, -9600}) {
        LineSettings b = s;
        b.baudRate = bad;
        EXPECT_FALSE(dev->applySettings(b));
    }
    LineSettings back;
    ASSERT_TRUE(dev->getSettings(back));
    EXPECT_EQ(back.baudRate, 5236);
}

TEST_F(SimPort, DtrPulseResetsTheChipAndBringsTheBanner) {
    auto dev = openSimSerial();
    ASSERT_TRUE(dev->setDtr(false));
    EXPECT_EQ(sim::simChip().mode(), sim::Mode::Reset);
    ASSERT_TRUE(dev->setDtr(true));
    EXPECT_EQ(readUntil(*dev, '>'), sim::kBanner);
    ASSERT_EQ(sim::simChip().log().dtr.size(), 2u);
}

TEST_F(SimPort, AnswerTakesItsTimeOnTheWire) {
    auto dev = openSimSerial();
    LineSettings s;
    dev->getSettings(s);
    s.baudRate = 4800;  // ~2.08 ms a character
    dev->applySettings(s);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(send(*dev, "R\r\n"));
    const std::string answer = readUntil(*dev, '>');
    const Clock::duration took = Clock::now() - start;
    ASSERT_EQ(answer.back(), '>');
    // The CR must cross the line before the chip answers, then every answer
    // byte crosses it back.
    const auto frame = std::chrono::microseconds(1'000'000 * 10 / 4800);
    const Clock::duration wire = frame * (2 + static_cast<long>(answer.size()));
    EXPECT_GE(took, wire * 95 / 100);
    EXPECT_LT(took, wire + std::chrono::seconds(2));
}

TEST_F(SimPort, WaitReadableEndsWhenTheAnswerArrivesOrAtItsTimeOut) {
    auto dev = openSimSerial();
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(dev->waitReadable(milliseconds(100)));
    EXPECT_GE(Clock::now() - start, milliseconds(95));

    start = Clock::now();
    send(*dev, "\r");
    EXPECT_TRUE(dev->waitReadable(milliseconds(10000)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    std::uint8_t b = 0;
    EXPECT_EQ(dev->readAvailable(&b, 1), 1);
    EXPECT_EQ(b, '\r');
}

// Closing a port stops its reader: its wait for bytes must end then, not
// when its time is up; what arrives later is still read.
TEST_F(SimPort, AStopEndsTheWaitForBytesAtOnceAndLeavesTheBytesReadable) {
    auto dev = openSimSerial();
    std::promise<bool> waited;
    std::future<bool> result = waited.get_future();
    std::thread reader([&] { waited.set_value(dev->waitReadable(milliseconds(60000))); });
    dev->interruptWaits();
    EXPECT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    reader.join();
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(dev->waitReadable(milliseconds(60000)));  // ends at once again
    send(*dev, "\r");
    // The echo, and perhaps already the prompt after it.
    EXPECT_TRUE(readUntil(*dev, '\r').starts_with("\r"));
}

TEST_F(SimPort, FlashSurvivesReopeningAndClosingDeliversWhatWasWritten) {
    {
        auto dev = openSimSerial();
        LineSettings s;
        dev->getSettings(s);
        s.baudRate = 115200;
        dev->applySettings(s);
        send(*dev, "L\r\n:01002000429D\r\n");
    }  // closing waits until the queued bytes have reached the chip
    EXPECT_EQ(sim::simChip().log().receivedText(), "L\r\n:01002000429D\r\n");
    auto dev = openSimSerial();
    send(*dev,
         "\x03"
         "C 20 20\r\n");
    EXPECT_NE(readUntil(*dev, '=').find('='), std::string::npos);
    EXPECT_EQ(sim::simChip().memory(sim::Memory::Flash)[0x20], 0x42);
}

TEST_F(SimPort, WriteLargerThanTheDriverBufferArrivesWhole) {
    std::string big;
    for (int i = 0; i < 6000; ++i) big.push_back(static_cast<char>('a' + i % 26));
    {
        auto dev = openSimSerial();
        LineSettings s;
        dev->getSettings(s);
        s.baudRate = 2'000'000;
        dev->applySettings(s);
        sim::simChip().setDtr(false);  // held in reset: the bytes arrive but get no echo
        ASSERT_TRUE(send(*dev, big));
    }
    EXPECT_EQ(sim::simChip().log().receivedText(), big);
}

TEST_F(SimPort, VanishedChipFailsTheDeviceAndCannotBeOpened) {
    auto dev = openSimSerial();
    sim::simChip().setFaults({.vanishAfterBytes = 2});
    send(*dev, "\r\n\r\n");
    EXPECT_TRUE(dev->waitReadable(milliseconds(5000)));
    std::uint8_t buf[16];
    // The prompt for the first CR may come first; the failure follows.
    long n = 0;
    for (int i = 0; i < 100 && n >= 0; ++i) {
        dev->waitReadable(milliseconds(50));
        n = dev->readAvailable(buf, sizeof buf);
    }
    EXPECT_EQ(n, -1);
    EXPECT_FALSE(send(*dev, "\r"));
    EXPECT_FALSE(dev->setDtr(true));
    dev.reset();
    EXPECT_EQ(openSimSerial(), nullptr);
    sim::simChip().clearFaults();
    EXPECT_NE(openSimSerial(), nullptr);
}

// A reader thread and a writer thread on one device, as the receive thread
// and the loader use it; run under ThreadSanitizer as well.
TEST_F(SimPort, ConcurrentReaderAndWriter) {
    auto dev = openSimSerial();
    LineSettings s;
    dev->getSettings(s);
    s.baudRate = 921600;
    dev->applySettings(s);
    constexpr int kCommands = 20;
    std::atomic<int> prompts{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        std::uint8_t buf[64];
        while (!stop) {
            if (!dev->waitReadable(milliseconds(20))) continue;
            long n = dev->readAvailable(buf, sizeof buf);
            for (long i = 0; i < n; ++i)
                if (buf[i] == '>') ++prompts;
        }
    });
    for (int i = 0; i < kCommands; ++i) {
        send(*dev, "R\r\n");
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (prompts.load() <= i && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
    }
    stop = true;
    reader.join();
    EXPECT_EQ(prompts.load(), kCommands);
    EXPECT_EQ(sim::simChip().log().commands.size(), static_cast<std::size_t>(kCommands));
}

}  // namespace
}  // namespace qs
