/*
 * Checks the time put before each displayed line, with a clock that moves only when a test
 * advances it. The fixture switches stamps on; the tests then route chunks and compare the text,
 * the displayed count and the log file. In text mode every new line is stamped, while in HEX and
 * mixed mode a new line is stamped only after a pause.
 */
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fake_terminal_clock.h"
#include "terminal_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// 13:05:09.042
constexpr std::chrono::milliseconds kStart = 13h + 5min + 9s + 42ms;

// The clock is set and handed over before the menu click switches the stamps on, so no stamp can
// come from the real time.
struct TimestampTest : TerminalFixture {
    FakeTerminalClock clock;
    TimestampTest() {
        clock.setTimeOfDay(kStart);
        terminal.setClock(clock);
        terminal.Timestamps1Click();
    }
};

// A stamp is 12 characters and a blank, 13 in all. Times of a day or more wrap round, so 24h + 1s
// gives 00:00:01. A prefix counts only at the very start of the text and with its blank, so a time
// printed by the device later in a line is not taken for a stamp.
TEST(TimestampFormat, IsHoursMinutesSecondsMillisecondsAndABlank) {
    EXPECT_EQ(Timestamper::format(kStart), "13:05:09.042 ");
    EXPECT_EQ(Timestamper::format(0ms), "00:00:00.000 ");
    EXPECT_EQ(Timestamper::format(24h - 1ms), "23:59:59.999 ");
    EXPECT_EQ(Timestamper::format(24h + 1s), "00:00:01.000 ");
    EXPECT_EQ(Timestamper::prefixLength("13:05:09.042 abc"), Timestamper::kStampLength);
    EXPECT_EQ(Timestamper::prefixLength("13:05:09.042abc"), 0u);
    EXPECT_EQ(Timestamper::prefixLength("> 13:05:09.042 "), 0u);
}

TEST_F(TimestampTest, MenuItemIsOffAtFirstAndFlips) {
    // A separate set of controls shows the state before any click, since the fixture has already
    // clicked the item once.
    MainControls fresh;
    EXPECT_FALSE(fresh.Timestamps1.checked());
    EXPECT_TRUE(ui.Timestamps1.checked());
    EXPECT_TRUE(terminal.timestamps());
    terminal.Timestamps1Click();
    EXPECT_FALSE(terminal.timestamps());
    route("plain");
    EXPECT_EQ(shown(), "plain");
}

// Chunks with the time that passes before each, in ASCII and HEX.
struct StampCase {
    const char* name;
    PrintingMode mode;
    std::vector<std::pair<std::chrono::milliseconds, std::string>> chunks;  // pause before, bytes
    std::string after;
};

class TimestampCaseTest : public TimestampTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(TimestampCaseTest, StampsTheLinesThatStart) {
    const StampCase& c = GetParam();
    // ASCII needs no click, as the terminal starts in that mode.
    if (c.mode == PrintingMode::Hex) terminal.HEX1Click();
    if (c.mode == PrintingMode::Mixed) terminal.MIXED1Click();
    for (const auto& [pause, chunk] : c.chunks) {
        // The clock moves before the chunk is routed, so the chunk carries the later time.
        clock.advance(pause);
        route(chunk);
    }
    EXPECT_EQ(shown(), c.after);
    // The count includes the stamps and the line ends, not just the bytes received.
    EXPECT_EQ(terminal.displayedCount(), static_cast<int>(c.after.size()));
}

// The stamp shows when the first character of a line came, not when the line before it ended: 042
// + 500 + 1 gives 543 for the "x" after the LF. In HEX, "B" follows after 50ms and gets no stamp,
// while "C" comes 101ms later, at 042 + 50 + 101 = 193, and gets one. A pause inside a line, as
// before "go", adds nothing. Four backspaces after two characters stop at the stamp and leave it
// whole.
INSTANTIATE_TEST_SUITE_P(Cases, TimestampCaseTest,
                         ::testing::Values(StampCase{"AsciiEveryLineGetsItsTime",
                                                     PrintingMode::Ascii,
                                                     {{0ms, "ab\r\ncd\r\n"}, {5ms, "ef"}},
                                                     "13:05:09.042 ab\r\n13:05:09.042 cd\r\n13:05:09.047 ef"},
                                           StampCase{"AsciiLineContinuedIsNotStampedAgain",
                                                     PrintingMode::Ascii,
                                                     {{0ms, "ab"}, {500ms, "cd\r"}, {1ms, "\nx"}},
                                                     "13:05:09.042 abcd\r\n13:05:09.543 x"},
                                           StampCase{"BackspacesStopAtTheStamp",
                                                     PrintingMode::Ascii,
                                                     {{0ms, "ab"}, {0ms, "\b\b\b\bZ"}},
                                                     "13:05:09.042 Z"},
                                           StampCase{"HexStampsOnlyALineThatStartsAfterAPause",
                                                     PrintingMode::Hex,
                                                     {{0ms, "A\n"}, {50ms, "B\n"}, {101ms, "C"}},
                                                     "13:05:09.042 41 0A\r\n42 0A\r\n13:05:09.193 43 "},
                                           StampCase{"HexLineWidthIgnoresTheStamp",
                                                     PrintingMode::Hex,
                                                     {{0ms, std::string(29, 'U')}},
                                                     "13:05:09.042 " +
                                                         [] {
                                                             std::string s;
                                                             // A HEX line holds 28 bytes whether it is stamped or
                                                             // not. The last of them loses its blank to the line
                                                             // end, and byte 29 starts a line without a stamp
                                                             // because no time has passed.
                                                             for (int i = 0; i < 27; ++i) s += "55 ";
                                                             return s + "55\r\n55 ";
                                                         }()},
                                           StampCase{"MixedLineAfterAPauseInTheMiddleOfALineIsNotStamped",
                                                     PrintingMode::Mixed,
                                                     {{0ms, "ok"}, {200ms, "go\n"}, {200ms, "x"}},
                                                     "13:05:09.042 okgo[0A]\r\n13:05:09.442 x"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimestampTest, LogFileGetsTheStamps) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    // The second descriptor keeps the temporary file reachable after logging has stopped, even if
    // the first stream is closed by then.
    const int fd = ::dup(::fileno(log));
    terminal.startLogging(log);
    route("hi\r\nyo");
    terminal.Stoplogging1Click();
    std::FILE* back = ::fdopen(fd, "rb");
    ASSERT_NE(back, nullptr);
    // Duplicated descriptors share one file position, which stands at the end after the writing,
    // so reading has to go back to the start.
    std::rewind(back);
    char buf[128] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf, back);
    std::fclose(back);
    // The second line has no line end yet, but it must be in the file with its stamp once logging
    // stops.
    EXPECT_EQ(std::string(buf, n), "13:05:09.042 hi\r\n13:05:09.042 yo");
}

TEST_F(TimestampTest, TrimCountsTheStamps) {
    // 5000 lines of 10 characters: 12 with CR LF, 25 with the stamp.
    std::string chunk;
    for (int i = 0; i < 40; ++i) chunk += "0123456789\r\n";
    for (int i = 0; i < 125; ++i) route(chunk);
    EXPECT_LE(terminal.displayedCount(), Terminal::kTrimThreshold);
    // 125 * 40 * 25 = 125000 characters are put on display, and three trims take their amount off
    // on the way. Counted without stamps it would be only 60000, and the trims would come too
    // late.
    EXPECT_EQ(terminal.displayedCount(), 125 * 40 * 25 - 3 * Terminal::kTrimAmount);
}

}  // namespace
}  // namespace qs::test
