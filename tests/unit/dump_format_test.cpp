// The listing line of Display and the extraction of the records from the
// loader's reply, as golden text.
#include <gtest/gtest.h>

#include <string>

#include "hex/hex_check.h"
#include "memory/dump_runner.h"

namespace qs {
namespace {

TEST(FormatDumpLine, GoldenLines) {
    struct Case {
        const char* name;
        std::int32_t address;
        std::string text;
        // Counted in characters of the text, not in bytes; it points at the first hex digit to
        // read.
        std::size_t position;
        // Counted in bytes, so each one takes two characters of the text.
        std::size_t count;
        std::string line;
    };
    // The character column starts at index 57 whatever the count. A full line has 4 address
    // digits, 2 blanks, 23 characters for eight bytes, " - ", 23 more and 2 blanks, which makes
    // 57. Sixteen characters and the blank between the halves bring it to 74. Three bytes end at
    // index 14, so 43 blanks follow. Position 9 in the record skips the colon and eight header
    // digits.
    const Case cases[] = {
        {"sixteen bytes: dash, blank between the halves, 74 characters", 0x0100, "5175696C6C737461722064756D707319", 0,
         16, "0100  51 75 69 6C 6C 73 74 61 - 72 20 64 75 6D 70 73 19  Quillsta r dumps."},
        {"three bytes: blanks to column 56, 60 characters", 0x0120, "30310A", 0, 3,
         "0120  30 31 0A" + std::string(43, ' ') + "01."},
        {"control bytes up to 0x19 are dots; 0x1A, 0x7F and above show as themselves", 0x0200, "001A1F207E7F80FF0119",
         0, 10, "0200  00 1A 1F 20 7E 7F 80 FF - 01 19" + std::string(20, ' ') + ".\x1A\x1F ~\x7F\x80\xFF .."},
        {"eight bytes: no dash and no extra blank", 0x0010, "4142434445464748", 0, 8,
         "0010  41 42 43 44 45 46 47 48" + std::string(28, ' ') + "ABCDEFGH"},
        {"nine bytes: dash and extra blank after the eighth", 0x0010, "414243444546474849", 0, 9,
         "0010  41 42 43 44 45 46 47 48 - 49" + std::string(23, ' ') + "ABCDEFGH I"},
        {"the record's case is kept, the address is lower case", 0xABCD, "6c6C4a", 0, 3,
         "abcd  6c 6C 4a" + std::string(43, ' ') + "llJ"},
        {"only the lowest four address digits", 0x12345, "41", 0, 1, "2345  41" + std::string(49, ' ') + "A"},
        {"bytes from the position on", 0x0000, ":0300000041424300", 9, 3,
         "0000  41 42 43" + std::string(43, ' ') + "ABC"},
        {"a blank byte at the end stays", 0x0000, "4120", 0, 2, "0000  41 20" + std::string(46, ' ') + "A "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old content shows that the function replaces the line and does not append to it.
        std::string line = "left over";
        const std::size_t next = FormatDumpLine(line, c.address, c.text, c.position, c.count);
        EXPECT_EQ(line, c.line);
        // The result is the position after the last digit read, ready for the next call: from 9
        // with three bytes it is 15.
        EXPECT_EQ(next, c.position + 2 * c.count);
        // A line without bytes ends after its address, so it has no character column to look at.
        if (c.count > 0) {
            EXPECT_EQ(line[kDumpCharColumn - 1], ' ');
        }
    }
    std::string full;
    FormatDumpLine(full, 0, std::string(32, '4'), 0, 16);
    EXPECT_EQ(full.size(), 74u);
}

TEST(FormatDumpLine, TakesAtMostSixteenBytesAndNothingPastTheText) {
    // 64 digits, which are 32 bytes or two full lines.
    const std::string text(2 * 32, 'A');
    std::string line;
    // 32 bytes are asked for but 16 are taken, so the result is 32 and not 64. The call for 0x0200
    // goes on from there and reaches the end at 64.
    EXPECT_EQ(FormatDumpLine(line, 0x01F0, text, 0, 32), 32u);
    EXPECT_EQ(line.size(), 74u);
    EXPECT_TRUE(line.starts_with("01f0  AA AA"));
    EXPECT_EQ(FormatDumpLine(line, 0x0200, text, 32, 16), 64u);

    // Past the end: only the bytes that are there.
    EXPECT_EQ(FormatDumpLine(line, 0, "414", 0, 2), 2u);
    // "414" holds one whole byte and a lone digit. The digit is not shown, and the result stops at
    // 2, before it.
    EXPECT_EQ(line, "0000  41" + std::string(49, ' ') + "A");
    // A start beyond the text reads nothing: the position comes back unchanged, and the line is
    // the address without trailing blanks.
    EXPECT_EQ(FormatDumpLine(line, 0x0300, "41", 5, 4), 5u);
    EXPECT_EQ(line, "0300");
}

TEST(ExtractDumpText, LineBreaksBetweenRecordsAreRepairedAndTheTextEndsAtTheFirstNonRecord) {
    // One data byte, 41, at address 0000. The checksum BE brings the sum of the record's bytes to
    // zero: 01 + 41 + BE = 100, of which the low byte counts.
    const std::string r1 = ":0100000041BE";
    const std::string r2 = ":0100010042BC";
    const std::string end = ":00000001FF";
    struct Case {
        const char* name;
        std::string reply;
        std::string text;
        bool passesCheck;
    };
    // A lone CR or LF before a colon becomes CR LF, and records that touch get one inserted. With
    // LF CR the LF stays and only the CR is completed, giving "\n\r\n", which the check then
    // rejects. A break inside a record is not joined. Without any colon the text is empty, and the
    // check accepts that.
    const Case cases[] = {
        {"echo and prompt dropped", "D 0 1\r\n\r\n" + r1 + "\r\n" + r2 + "\r\n" + end + "\r\n>",
         r1 + "\r\n" + r2 + "\r\n" + end + "\r\n", true},
        {"lone LF", r1 + "\n" + r2 + "\r\n>", r1 + "\r\n" + r2 + "\r\n", true},
        {"lone CR", r1 + "\r" + r2 + "\r\n>", r1 + "\r\n" + r2 + "\r\n", true},
        {"nothing between records", r1 + r2 + end + "\r\n>", r1 + "\r\n" + r2 + "\r\n" + end + "\r\n", true},
        {"an empty line ends the text", r1 + "\r\n\r\n" + r2 + "\r\n>", r1 + "\r\n", true},
        {"text after the records ends it", r1 + "\r\nE: bad\r\n" + r2, r1 + "\r\n", true},
        {"LF CR between records stays", r1 + "\n\r" + r2 + "\r\n>", r1 + "\n\r\n" + r2 + "\r\n", false},
        {"a break inside a line is left", ":0100\r000041BE\r\n>", ":0100\r000041BE\r\n", false},
        {"no break after the last record keeps the rest", r1 + ">", r1 + ">", false},
        {"no colon", "D 0 1\r\n>", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = extractDumpText(c.reply);
        EXPECT_EQ(text, c.text);
        // The check gets text itself, so this copy shows whether it changed anything. Text that
        // passes must come out as it went in.
        const std::string before = text;
        const HexCheckResult result = CheckHexRecords(text, false, false);
        EXPECT_EQ(result == HexCheckResult::Valid, c.passesCheck) << static_cast<int>(result);
        if (c.passesCheck) {
            EXPECT_EQ(text, before);
        }
    }
}

}  // namespace
}  // namespace qs
