// The SIM port's USB adapter model: bytes held by the latency timer, and the
// low-latency mode asked for at open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial_device.h"
#include "sim/sim_port.h"
#include "sim/tx9q52.h"

namespace qs::sim {
namespace {

using std::chrono::milliseconds;

struct Arrival {
    // An offset from the start time the test picks, not a clock time.
    milliseconds at;
    std::string bytes;
};

struct HoldCase {
    const char* name;
    milliseconds hold;
    std::vector<Arrival> arrivals;
    // Reads in order, each at its time with the text it takes.
    std::vector<std::pair<milliseconds, std::string>> reads;
};

// The timer starts with the first byte held, and later bytes do not restart it: "ab" at 0 ms and
// "c" at 10 ms both go out at 16 ms, not at 26.
TEST(ReceiveHold, PassesBytesOnWhenTheTimerOfTheFirstRunsOut) {
    const std::vector<HoldCase> cases = {
        {"nothing before the timer",
         milliseconds(16),
         {{milliseconds(0), "G"}},
         {{milliseconds(0), ""}, {milliseconds(15), ""}, {milliseconds(16), "G"}, {milliseconds(40), ""}}},
        {"bytes within the timer go together",
         milliseconds(16),
         {{milliseconds(0), "ab"}, {milliseconds(10), "c"}},
         {{milliseconds(16), "abc"}}},
        {"a byte after the timer starts a new one",
         milliseconds(16),
         {{milliseconds(0), "a"}, {milliseconds(20), "b"}},
         {{milliseconds(30), "a"}, {milliseconds(35), ""}, {milliseconds(36), "b"}}},
        {"a late reader takes one batch at a time",
         milliseconds(16),
         {{milliseconds(0), "a"}, {milliseconds(17), "b"}},
         {{milliseconds(100), "a"}, {milliseconds(100), "b"}}},
        {"low latency", milliseconds(1), {{milliseconds(0), "G"}}, {{milliseconds(0), ""}, {milliseconds(1), "G"}}},
    };
    for (const HoldCase& c : cases) {
        Tx9q52 chip;  // character time 0: each byte reaches the adapter at its send time
        // Every send and read time is worked out from this one instant, so the test never sleeps
        // and does not depend on the machine's speed.
        const Clock::time_point t0 = Clock::now();
        // All arrivals are queued before the first read, so batches must come from the send times.
        // Read at 100 ms, "a" (due at 16) and "b" (sent at 17) still take two reads.
        for (const Arrival& a : c.arrivals) chip.sendUnsolicited(a.bytes, t0 + a.at);
        const ReceiveHold hold(c.hold);
        for (const auto& [at, expected] : c.reads) {
            std::uint8_t buf[64];
            const std::size_t n = hold.take(chip, buf, sizeof buf, t0 + at);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf), n), expected)
                << c.name << ", read at " << at.count() << " ms";
        }
    }
}

// The chip and the adapter model outlive a test, so both are put back; a model left set would
// change the ports that later tests open.
class SimAdapter : public ::testing::Test {
protected:
    void SetUp() override { simChip().resetForTest(); }
    void TearDown() override {
        setSimAdapterModel(std::nullopt);
        simChip().resetForTest();
    }
};

// Each device is a temporary that is gone at the end of its statement, which frees the exclusive
// port for the next open under another model.
TEST_F(SimAdapter, OpenAsksForLowLatencyWhereTheAdapterHasIt) {
    EXPECT_FALSE(openSimSerial()->lowLatency()) << "no adapter";
    setSimAdapterModel(UsbAdapterModel{});
    EXPECT_TRUE(openSimSerial()->lowLatency());
    setSimAdapterModel(UsbAdapterModel{.hasLowLatencyMode = false});
    EXPECT_FALSE(openSimSerial()->lowLatency());
}

TEST_F(SimAdapter, HeldBytesReachTheReaderThroughTheUsualWait) {
    setSimAdapterModel(UsbAdapterModel{.hasLowLatencyMode = false});
    auto dev = openSimSerial();
    ASSERT_NE(dev, nullptr);
    simChip().sendUnsolicited("OK");
    std::string got;
    // Bytes may come in several pieces, and the count of waits keeps a lost byte from hanging the
    // test.
    for (int waits = 0; got.size() < 2 && waits < 100; ++waits) {
        dev->waitReadable(milliseconds(50));
        std::uint8_t buf[8];
        const long n = dev->readAvailable(buf, sizeof buf);
        // Checked before the cast below, which would turn a negative count into a huge length.
        ASSERT_GE(n, 0);
        got.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, "OK");
}

}  // namespace
}  // namespace qs::sim
