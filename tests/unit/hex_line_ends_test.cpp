// Hex files with the line ends of every platform's tools: the line-end pass
// alone, and the file check built on it.
#include "hex/hex_line_ends.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hex/hex_check.h"
#include "support/hex_text.h"

namespace qs {
namespace {

const std::string kGood = ":03000000020030CB";
const std::string kBad = ":03000000020030CC";
const std::string kEnd = ":00000001FF";
// The control character 0x1A, which old DOS tools put at the end of a text file.
const std::string kEof = "\x1A";

// The field changed is the expected return value, so a row also fails when the text comes out
// right but the pass reports it wrongly.
struct LineEndCase {
    const char* name;
    std::string input;
    std::string expected;
    bool changed;
};

std::vector<LineEndCase> lineEndCases() {
    const std::string crlf = kGood + "\r\n" + kEnd + "\r\n";
    // Two rules meet here. An LF without a CR before it gets one, wherever it stands, even as the
    // first character. Filler after the last record (blanks, tabs, empty lines, 0x1A) goes, and
    // the last record then ends in CR LF, but only when filler runs to the very end and a record
    // comes before it: with an X behind it, or with nothing but filler, it stays. Without filler a
    // missing last line end is not added. A CR with no LF after it is left as it is.
    return {
        {"empty", "", "", false},
        {"crlf", crlf, crlf, false},
        {"lf", kGood + "\n" + kEnd + "\n", crlf, true},
        {"mixed", kGood + "\n" + kEnd + "\r\n", crlf, true},
        {"mixed_lf_last", kGood + "\r\n" + kEnd + "\n", crlf, true},
        {"lf_first_character", "\n" + kGood, "\r\n" + kGood, true},
        {"last_without_line_end", kGood + "\n" + kEnd, kGood + "\r\n" + kEnd, true},
        {"last_with_cr_only", kGood + "\r\n" + kEnd + "\r", kGood + "\r\n" + kEnd + "\r", false},
        {"char_after_last_cr_kept", kEnd + "\r" + kEof, kEnd + "\r" + kEof, false},
        {"empty_lines_after_last", crlf + "\r\n\r\n", crlf, true},
        {"empty_lf_lines_after_last", kGood + "\n" + kEnd + "\n\n\n", crlf, true},
        {"blanks_after_last", crlf + " \t ", crlf, true},
        {"blank_line_after_last", crlf + "  \r\n", crlf, true},
        {"blanks_ending_last_line", kGood + "\r\n" + kEnd + "  \n", crlf, true},
        {"eof_mark", crlf + kEof, crlf, true},
        {"eof_mark_after_lf", kGood + "\n" + kEnd + "\n" + kEof, crlf, true},
        {"eof_mark_without_line_end", kGood + "\r\n" + kEnd + kEof, crlf, true},
        {"eof_mark_then_empty_line", crlf + kEof + "\r\n", crlf, true},
        {"only_filler_stays", " \r\n\t" + kEof, " \r\n\t" + kEof, false},
        {"only_lf", "\n", "\r\n", true},
        {"empty_line_between_records_kept", kGood + "\r\n\r\n" + kEnd + "\r\n", kGood + "\r\n\r\n" + kEnd + "\r\n",
         false},
        {"empty_lf_line_between_records", kGood + "\n\n" + kEnd + "\n", kGood + "\r\n\r\n" + kEnd + "\r\n", true},
        {"cr_cr_lf_kept", kGood + "\r\r\n" + kEnd + "\r\n", kGood + "\r\r\n" + kEnd + "\r\n", false},
        {"lone_cr_kept", kGood + "\r" + kEnd + "\r\n", kGood + "\r" + kEnd + "\r\n", false},
        {"filler_before_garbage_kept", crlf + " \x1A" + "X", crlf + " \x1A" + "X", false},
    };
}

TEST(NormaliseLineEnds, Table) {
    for (const LineEndCase& c : lineEndCases()) {
        std::string text = c.input;
        // The pass edits its argument, so each row works on a copy and both the report and the
        // text are compared.
        EXPECT_EQ(normaliseLineEnds(text), c.changed) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

// There is no field for long records, because the tests using these rows always allow them.
struct FileCheckCase {
    const char* name;
    std::string input;
    bool fixChecksums;
    HexCheckResult expected;
    std::string expectedText;  // the normalised text, or the text left after a failure
};

std::vector<FileCheckCase> fileCheckCases() {
    const std::string crlf = kGood + "\r\n" + kEnd + "\r\n";
    std::vector<std::uint8_t> data40(40);
    for (std::size_t i = 0; i < data40.size(); ++i) data40[i] = static_cast<std::uint8_t>(0x10 + i);
    // The 40 bytes run from 0x10 to 0x37. A split puts the first 32 at 0x1000 and the other 8 at
    // 0x1020, which is what these two vectors are for.
    const std::vector<std::uint8_t> first32(data40.begin(), data40.begin() + 32);
    const std::vector<std::uint8_t> last8(data40.begin() + 32, data40.end());
    const std::string rec40 = test::hexRecordText(0x1000, 0x00, data40);
    // The right checksum would be 3C, so the forced 00 needs a repair.
    const std::string rec40BadSum = test::hexRecordText(0x1000, 0x00, data40, true, 0x00);
    const std::string rec40Split = test::hexRecordText(0x1000, 0x00, first32, false) + "\r\n" +
                                   test::hexRecordText(0x1020, 0x00, last8, false) + "\r\n";
    // The changes of the line-end pass stay in the text even when the check then fails: two lone
    // LFs come back as two CR LFs with NoColon. Empty lines are dropped only after the last
    // record; between records they remain and give NoColon. In repair_before_lone_lf_counts the
    // wrong checksum stands in a line that already ends in CR LF and the lone LF comes later, and
    // the result must still be Repaired, not Valid.
    return {
        // Line ends of each kind check alike.
        {"crlf", crlf, false, HexCheckResult::Valid, crlf},
        {"lf", kGood + "\n" + kEnd + "\n", false, HexCheckResult::Valid, crlf},
        {"mixed", kGood + "\n" + kEnd + "\r\n", false, HexCheckResult::Valid, crlf},
        {"lf_last_without_line_end", kGood + "\n" + kEnd, false, HexCheckResult::Valid, kGood + "\r\n" + kEnd},
        {"empty", "", false, HexCheckResult::Valid, ""},

        // What follows the last record.
        {"crlf_empty_lines_after_last", crlf + "\r\n\r\n", false, HexCheckResult::Valid, crlf},
        {"lf_empty_lines_after_last", kGood + "\n" + kEnd + "\n\n", false, HexCheckResult::Valid, crlf},
        {"crlf_blanks_after_last", crlf + "  \t", false, HexCheckResult::Valid, crlf},
        {"crlf_eof_mark", crlf + kEof, false, HexCheckResult::Valid, crlf},
        {"lf_eof_mark", kGood + "\n" + kEnd + "\n" + kEof, false, HexCheckResult::Valid, crlf},
        {"only_empty_lines", "\n\n", false, HexCheckResult::NoColon, "\r\n\r\n"},
        {"only_blanks", "   \r\n", false, HexCheckResult::NoColon, "   \r\n"},
        {"garbage_after_last", kGood + "\n" + kEnd + "\nX", false, HexCheckResult::NoColon,
         kGood + "\r\n" + kEnd + "\r\nX"},
        {"empty_line_between_records", kGood + "\n\n" + kEnd + "\n", false, HexCheckResult::NoColon,
         kGood + "\r\n\r\n" + kEnd + "\r\n"},

        // Each failure keeps its own code, as with CR LF.
        {"lf_bad_checksum", kBad + "\n" + kEnd + "\n", false, HexCheckResult::BadChecksum,
         kBad + "\r\n" + kEnd + "\r\n"},
        {"lf_non_hex", ":0300000002G030CB\n", false, HexCheckResult::NonHex, ":0300000002G030CB\r\n"},
        {"lf_count_says_more", ":04000000020030CB\n", false, HexCheckResult::BadLineLength, ":04000000020030CB\r\n"},
        {"crlf_non_hex", ":0300000002G030CB\r\n", false, HexCheckResult::NonHex, ":0300000002G030CB\r\n"},

        // Repair and splitting.
        {"lf_bad_checksum_repaired", kBad + "\n" + kEnd + "\n", true, HexCheckResult::Repaired, crlf},
        {"repair_before_lone_lf_counts", kBad + "\r\n" + kEnd + "\n", true, HexCheckResult::Repaired, crlf},
        {"lf_long_record_split", rec40 + "\n" + kEnd + "\n", false, HexCheckResult::Valid, rec40Split + kEnd + "\r\n"},
        {"lf_long_record_repaired_and_split", rec40BadSum + "\n" + kEnd + "\n" + kEof, true, HexCheckResult::Repaired,
         rec40Split + kEnd + "\r\n"},
    };
}

TEST(CheckHexFile, Table) {
    for (const FileCheckCase& c : fileCheckCases()) {
        std::string text = c.input;
        EXPECT_EQ(CheckHexFile(text, c.fixChecksums, true), c.expected) << c.name;
        EXPECT_EQ(text, c.expectedText) << c.name;
    }
}

// The file check is the line-end pass followed by the record check, and a
// text that the record check passes is checked as it stands.
TEST(CheckHexFile, AgreesWithLineEndPassThenRecordCheck) {
    // Both tables are reused for their inputs alone. The expected values come from running the two
    // steps by hand, so a new row in either table is covered here as well.
    std::vector<std::string> inputs;
    for (const LineEndCase& c : lineEndCases()) inputs.push_back(c.input);
    for (const FileCheckCase& c : fileCheckCases()) inputs.push_back(c.input);
    for (const std::string& input : inputs) {
        // Repair changes both the code and the text, so each input is compared with it off and on.
        for (const bool fix : {false, true}) {
            std::string viaFile = input;
            const HexCheckResult fileResult = CheckHexFile(viaFile, fix, true);
            // Each route starts from its own copy of the input, since all three functions write
            // into the text they are given.
            std::string viaPass = input;
            normaliseLineEnds(viaPass);
            EXPECT_EQ(fileResult, CheckHexRecords(viaPass, fix, true)) << input;
            EXPECT_EQ(viaFile, viaPass) << input;

            std::string asIs = input;
            const HexCheckResult asIsResult = CheckHexRecords(asIs, fix, true);
            // A failure says nothing here: a file with lone LFs fails the plain record check and
            // yet passes the file check.
            if (asIsResult == HexCheckResult::Valid || asIsResult == HexCheckResult::Repaired) {
                std::string unchanged = input;
                // The record check accepts more than CR LF, so the line-end pass must leave such
                // texts alone. An end record followed by CR and 0x1A passes with 0x1A in the place
                // of the LF; if the pass cut that character off as filler, the file check would
                // leave a different text from the record check.
                EXPECT_FALSE(normaliseLineEnds(unchanged)) << input;
                EXPECT_EQ(fileResult, asIsResult) << input;
                EXPECT_EQ(viaFile, asIs) << input;
            }
        }
    }
}

}  // namespace
}  // namespace qs
