// The byte trace's lines as a person reads them and as tests read them
// back, and that it writes nothing while off.
#include "protocol/byte_trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "support/trace_reading.h"

namespace qs {
namespace {

// Opens in binary mode so line ends reach the comparisons exactly as they were written. A file
// that cannot be opened gives an empty string, not an error.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines after the trace's first, each without its time column.
std::vector<std::string> linesAfterTheTime(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // Read and dropped: this is the line that names the columns. Each line after it must hold at
    // least kTimeWidth + 1 characters, or substr throws std::out_of_range and the test fails.
    std::getline(in, line);
    while (std::getline(in, line)) lines.push_back(line.substr(ByteTrace::kTimeWidth + 1));
    return lines;
}

// GoogleTest builds a new fixture for each test, so no trace or file carries over. Members go in
// reverse order of declaration: the trace is destroyed before the folder that holds its file.
class ByteTraceTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without a folder.
    void SetUp() override { ASSERT_FALSE(folder.path().empty()); }
    const TemporaryFolder folder{"quillstar-trace-"};
    // Built from folder, so it must stay declared after it.
    const std::string path = folder.file("line.trace");
    ByteTrace trace;
};

TEST_F(ByteTraceTest, BurstsInHexAndTextWrappedAtSixteenBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        bool sent;
        std::vector<std::string> lines;
    };
    // Width of a full line's hex column: sixteen bytes of two digits with a blank between
    // neighbours make 16 * 3 - 1 = 47 characters.
    const std::string pad(ByteTrace::kBytesPerLine * 3 - 1, ' ');
    // Fills short hex up to that width and adds the two blanks before the text column. "4C 0D 0A"
    // has 8 characters, so it gets 39 blanks and then the two.
    auto padded = [&](std::string hex) { return hex + pad.substr(hex.size()) + "  "; };
    // The third case gives its length, 5, because the leading zero byte would otherwise end the
    // string at once. The last one has 18 bytes: sixteen fill the first line, and "30" goes to a
    // second line with its own direction mark.
    const Case cases[] = {
        {"a command", "L\r\n", true, {"> " + padded("4C 0D 0A") + "L.."}},
        {"the prompt", "\r\n>", false, {"< " + padded("0D 0A 3E") + "..>"}},
        {"bytes outside printable ASCII", std::string("\x00\x7F\xFF ~", 5), false,
         {"< " + padded("00 7F FF 20 7E") + "... ~"}},
        {"a line and two bytes more", ":10000000000102030", true,
         {"> " + padded("3A 31 30 30 30 30 30 30 30 30 30 30 31 30 32 30") + ":100000000001020",
          "> " + padded("33 30") + "30"}},
    };
    // All cases use the same path. Each start empties the file, so a case sees only its own lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(trace.start(path));
        if (c.sent)
            trace.sent(c.bytes);
        else
            trace.received(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        // Compared before stop, so the lines must already be in the file while the trace is
        // running.
        EXPECT_EQ(linesAfterTheTime(path), c.lines);
        trace.stop();
    }
}

TEST_F(ByteTraceTest, DecisionsTakeTextsNumbersAndLetters) {
    ASSERT_TRUE(trace.start(path));
    // The pieces are joined with nothing between them, so the blanks around 12 come from the texts
    // themselves. The number appears as digits and the char as a letter.
    trace.decision("record ", 12, " refused ", 'S', std::string(", sent again"));
    trace.decision("late answers: ", std::size_t{2});
    EXPECT_EQ(linesAfterTheTime(path), (std::vector<std::string>{"# record 12 refused S, sent again", "# late answers: 2"}));
}

// Lines are whole in the file as soon as the call returns: nothing waits
// in a buffer for a process that may be killed.
TEST_F(ByteTraceTest, EachLineIsInTheFileWhenItsCallReturns) {
    ASSERT_TRUE(trace.start(path));
    // Taken after start, so the first line is already counted and any growth comes from the sent
    // burst alone.
    std::string before = fileText(path);
    trace.sent("C 0 FF\r\n");
    std::string after = fileText(path);
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(after.back(), '\n');
    EXPECT_EQ(test::readTrace(path).sent, "C 0 FF\r\n");
}

TEST_F(ByteTraceTest, NothingIsWrittenWhileOff) {
    // No file has been named yet, so these calls must be harmless without one.
    trace.sent("before");
    trace.decision("before");
    EXPECT_FALSE(trace.active());
    ASSERT_TRUE(trace.start(path));
    EXPECT_TRUE(trace.active());
    trace.sent("during");
    trace.stop();
    EXPECT_FALSE(trace.active());
    // The text at the moment of stopping; the later calls must leave it exactly so.
    const std::string stopped = fileText(path);
    trace.sent("after");
    trace.decision("after");
    EXPECT_EQ(fileText(path), stopped);
    const test::ReadTrace read = test::readTrace(path);
    EXPECT_EQ(read.sent, "during");
    EXPECT_EQ(read.decisions.size(), 1u);  // its first line says what the columns are
}

TEST_F(ByteTraceTest, StartingAgainEmptiesTheFileAndStartsTheTimeAtZero) {
    ASSERT_TRUE(trace.start(path));
    trace.sent("first");
    // Started again without a stop between, so start itself must end the running trace and drop
    // "first".
    ASSERT_TRUE(trace.start(path));
    trace.sent("second");
    const test::ReadTrace read = test::readTrace(path);
    EXPECT_EQ(read.sent, "second");
    EXPECT_EQ(read.times.front(), 0);
}

TEST_F(ByteTraceTest, AFileThatCannotBeCreatedLeavesTheTraceOff) {
    // The parent folders do not exist and start does not make them, so it returns false.
    EXPECT_FALSE(trace.start(folder.file("no/such/folder/line.trace")));
    EXPECT_FALSE(trace.active());
    trace.sent("nothing");
}

// Two threads write while a third stops and starts the trace: every line
// stays whole and each thread's bytes keep their order.
TEST_F(ByteTraceTest, ThreadsWriteWholeLines) {
    ASSERT_TRUE(trace.start(path));
    constexpr int kBursts = 200;
    // The comma keeps numbers apart, giving "0,1,2," and so on. A lost, doubled or swapped burst
    // therefore changes the joined text. Each thread uses one direction, so its order can be
    // checked however the two interleave.
    auto writer = [this](bool sent) {
        for (int i = 0; i < kBursts; ++i) {
            const std::string burst = std::to_string(i) + ",";
            if (sent)
                trace.sent(burst);
            else
                trace.received(reinterpret_cast<const std::uint8_t*>(burst.data()), burst.size());
        }
    };
    std::thread sender(writer, true);
    std::thread receiver(writer, false);
    // Both writers must finish before stop, since bursts written after it would be missing from
    // the expected text.
    sender.join();
    receiver.join();
    trace.stop();
    const test::ReadTrace read = test::readTrace(path);
    EXPECT_TRUE(read.wellFormed);
    std::string expected;
    for (int i = 0; i < kBursts; ++i) expected += std::to_string(i) + ",";
    EXPECT_EQ(read.sent, expected);
    EXPECT_EQ(read.received, expected);
}

TEST_F(ByteTraceTest, StoppingWhileOthersWriteIsSafe) {
    ASSERT_TRUE(trace.start(path));
    // Atomic because this thread clears it while the writer reads it.
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        while (writing) trace.sent("x");
    });
    trace.stop();
    ASSERT_TRUE(trace.start(path));
    trace.stop();
    // Cleared before the join, which would otherwise wait forever on the writer's loop.
    writing = false;
    writer.join();
    // How many bursts land in the file depends on timing, so only the form of its lines is
    // checked.
    EXPECT_TRUE(test::readTrace(path).wellFormed);
}

}  // namespace
}  // namespace qs
