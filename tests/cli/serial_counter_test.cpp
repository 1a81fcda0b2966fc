// The serial counter: numbers in steps, never one twice when ports take
// them at once, the log of every number, and a counter that cannot be used
// refused with its reason.
#include "batch/serial_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "cli_files.h"

namespace qs {
namespace {

// Each test writes a counter file into the fixture's folder, points SerialCounter objects at it,
// and compares what they return with the text left on disk. That file holds the next number to
// give out and is the state that separate counter objects share. A number is first reserved, which
// moves the file on, and then settled, which only adds its outcome to the log.
class SerialCounterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.path().empty()); }
    std::string counterWith(const std::string& text) {
        const std::string path = folder.file("serial.txt");
        test::writeText(path, text);
        return path;
    }
    test::TempFolder folder;
};

TEST_F(SerialCounterTest, NumbersGoUpByTheStepAndAreLogged) {
    const std::string path = counterWith("  100\r\n");
    SerialCounter counter(path, 5, 0xFFFF);
    EXPECT_EQ(counter.check(), "");
    EXPECT_EQ(counter.reserve("A").number, 100u);
    EXPECT_EQ(counter.reserve("B").number, 105u);
    // Both numbers are reserved before either is settled, so the log must keep the order of the
    // calls and not group the lines by number. The reason is logged for a spoiled number only:
    // "ok" does not appear.
    EXPECT_TRUE(counter.settle(100, "A", true, "ok"));
    EXPECT_TRUE(counter.settle(105, "B", false, "refused"));
    // Two reservations in steps of 5 take 100 to 110. The spoiled 105 is not given back. The
    // blanks and CR LF of the first text are gone after the rewrite.
    EXPECT_EQ(test::readText(path), "110\n");
    EXPECT_EQ(test::readText(counter.logPath()), "100 reserved A\n105 reserved B\n100 used A\n105 spoiled B refused\n");
}

TEST_F(SerialCounterTest, PortsAtOnceNeverShareANumber) {
    const std::string path = counterWith("1\n");
    constexpr int kPorts = 4;
    constexpr int kEach = 25;
    std::mutex mutex;
    std::vector<std::uint64_t> taken;
    std::vector<std::thread> ports;
    for (int p = 0; p < kPorts; ++p) {
        ports.emplace_back([&, p] {
            // A counter object of each port's own, as separate processes have.
            SerialCounter counter(path, 1, 0xFFFFFFFF);
            for (int i = 0; i < kEach; ++i) {
                const auto number = counter.reserve("P" + std::to_string(p)).number;
                // A failed assertion here returns from the lambda alone, ending this port's
                // thread; the comparison after the joins then fails too, as numbers are missing.
                ASSERT_TRUE(number);
                // The lock guards the shared vector only and is taken after reserve(), so the
                // reservations themselves still race.
                const std::lock_guard lock(mutex);
                taken.push_back(*number);
            }
        });
    }
    for (std::thread& t : ports) t.join();
    // The threads finish in no fixed order; sorted, 4 ports with 25 each must give exactly 1 to
    // 100, so a repeat or a gap shows.
    std::sort(taken.begin(), taken.end());
    std::vector<std::uint64_t> expected(kPorts * kEach);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i + 1;
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(test::readText(path), std::to_string(kPorts * kEach + 1) + "\n");
}

TEST_F(SerialCounterTest, UnusableCountersAreRefusedWithTheReason) {
    const struct {
        std::optional<std::string> text;  // none: no file
        std::uint64_t largest;
        std::string message;
    } cases[] = {
        {std::nullopt, 0xFFFF, "Could not read the serial counter"},
        {"", 0xFFFF, "does not hold a decimal number"},
        {"12a\n", 0xFFFF, "does not hold a decimal number"},
        {"-3\n", 0xFFFF, "does not hold a decimal number"},
        {"65536\n", 0xFFFF, "next number 65536 does not fit the serial field (at most 65535)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        const std::string path = folder.file("serial.txt");
        // The cases share one path, so the file of the case before must go, or a case without text
        // would find it.
        std::filesystem::remove(path);
        if (c.text) test::writeText(path, *c.text);
        SerialCounter counter(path, 1, c.largest);
        EXPECT_NE(counter.check().find(c.message), std::string::npos) << counter.check();
        const SerialCounter::Reservation reserved = counter.reserve("SIM");
        EXPECT_FALSE(reserved.number);
        EXPECT_NE(reserved.message.find(c.message), std::string::npos);
        // A refused reservation must leave the file as it was. With no file both sides are empty
        // strings.
        EXPECT_EQ(c.text ? test::readText(path) : std::string(), c.text.value_or(""));
    }
}

}  // namespace
}  // namespace qs
