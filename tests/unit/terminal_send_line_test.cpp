/*
 * Checks the two helpers behind the send line. One turns the typed text and a mode into the bytes
 * to send, or into an error message for bad hex; the other keeps the lines already sent and walks
 * through them. The tests call both directly, without a terminal.
 */
#include <string>

#include "terminal/send_history.h"
#include "terminal/send_line_bytes.h"
#include "terminal_fixture.h"

namespace qs::test {
namespace {

struct BytesCase {
    const char* text;
    SendLineMode mode;
    bool ok;
    std::string bytes;  // when ok
    const char* error;  // a part of the message when not ok
};

// Hex digits may be in either case and pairs may stand together or apart, but a blank must not
// split a pair: "D A" fails at the blank. Positions in the messages count from 1, so the 'G' of
// "0G" is at 2, and "0D0" ends before position 4.
TEST(SendLineBytesTest, TextWithItsEndingOrHexDigits) {
    const BytesCase cases[] = {
        {"AT", SendLineMode::Text, true, "AT", ""},
        {"AT", SendLineMode::TextCr, true, "AT\r", ""},
        {"AT", SendLineMode::TextLf, true, "AT\n", ""},
        {"AT", SendLineMode::TextCrLf, true, "AT\r\n", ""},
        {"", SendLineMode::TextCrLf, true, "\r\n", ""},
        {" 0 D", SendLineMode::Text, true, " 0 D", ""},
        {"0D 0A 41", SendLineMode::Hex, true, bytes({0x0D, 0x0A, 0x41}), ""},
        {"0d0a41", SendLineMode::Hex, true, bytes({0x0D, 0x0A, 0x41}), ""},
        {"  ff\t00 7F ", SendLineMode::Hex, true, bytes({0xFF, 0x00, 0x7F}), ""},
        {"", SendLineMode::Hex, true, "", ""},
        {"0G", SendLineMode::Hex, false, "", "Not a hex digit: 'G' at position 2"},
        {"41 x1", SendLineMode::Hex, false, "", "Not a hex digit: 'x' at position 4"},
        {"0D0", SendLineMode::Hex, false, "", "Odd number of hex digits before position 4"},
        {"D A", SendLineMode::Hex, false, "", "Odd number of hex digits before position 2"},
    };
    for (const BytesCase& c : cases) {
        // The mode's number is used as the index, so the names must stand in the order of the
        // SendLineMode values.
        SCOPED_TRACE(std::string(c.text) + " in mode " + std::string(kSendLineModeNames[static_cast<int>(c.mode)]));
        const SendLineBytes got = sendLineBytes(c.text, c.mode);
        EXPECT_EQ(got.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(got.bytes, c.bytes);
        } else {
            EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
        }
    }
}

TEST(SendHistoryTest, UpAndDownWalkTheSentLinesAndBringTheDraftBack) {
    SendHistory h;
    EXPECT_FALSE(h.older("draft"));
    EXPECT_FALSE(h.newer());
    for (const char* line : {"one", "two", "two", "", "three"}) h.add(line);
    EXPECT_EQ(h.size(), 3u);  // the repeat and the empty line are not kept

    // The first step back stores the text being typed. The later calls pass lines of the history,
    // and these must not replace the stored draft, which comes back as "typing" after "three".
    EXPECT_EQ(h.older("typing"), "three");
    EXPECT_EQ(h.older("three"), "two");
    EXPECT_EQ(h.older("two"), "one");
    EXPECT_FALSE(h.older("one"));  // the oldest stays
    EXPECT_EQ(h.newer(), "two");
    EXPECT_EQ(h.newer(), "three");
    EXPECT_EQ(h.newer(), "typing");
    EXPECT_FALSE(h.newer());
}

TEST(SendHistoryTest, KeepsTheLatestHundred) {
    SendHistory h;
    for (int i = 0; i < 150; ++i) h.add("line " + std::to_string(i));
    EXPECT_EQ(h.size(), SendHistory::kCapacity);
    std::string oldest;
    while (auto line = h.older("")) oldest = *line;
    EXPECT_EQ(oldest, "line 50");
}

}  // namespace
}  // namespace qs::test
