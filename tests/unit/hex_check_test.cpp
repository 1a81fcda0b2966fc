/*
 * Runs the record checker and the small hex helpers beside it against fixed tables. A checker case
 * copies its text, hands it to CheckHexRecords, which edits it in place, and compares both the
 * result code and the text left behind. The same table feeds a second test that checks the text of
 * each passing case again with repair and long records off. Further tests pin the result numbers,
 * cut one text at every length, and try ParseHex, WriteHexByte and IsHexText at their limits.
 */
#include "hex/hex_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/hex_text.h"

namespace qs {
namespace {

constexpr const char* kCrLf = "\r\n";

// One record as text; the checksum is computed unless one is given.
std::string record(std::uint32_t address, std::uint32_t type, const std::vector<std::uint8_t>& data, bool upper = true,
                   int checksum = -1) {
    return test::hexRecordText(address, type, data, upper, checksum);
}

// Counts up from first and wraps at 256 through the cast: bytes(255, 0x01) gives 0x01 to 0xFF.
// Neighbours differ, so a lost or shifted byte shows in a split.
std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t first = 0) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint8_t>(first + i);
    }
    return v;
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& v, std::size_t from, std::size_t n) {
    return {v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

// One call and what it must leave. A long record that passes comes back split, but when a later
// record fails, the long ones stay whole and only the checksum repairs made before the failure
// remain.
struct CheckCase {
    const char* name;
    std::string input;
    bool fixChecksums;
    bool allowLongRecords;
    HexCheckResult expected;
    std::string expectedText;  // the normalised text, or the text left after a failure
};

std::vector<CheckCase> checkCases() {
    // The bytes 03 00 00 00 02 00 30 add up to 0x35, and 0x100 - 0x35 gives the checksum CB. The
    // next constant ends in CC, one too high, so repair has to turn it into this one.
    const std::string good = ":03000000020030CB";
    const std::string bad = ":03000000020030CC";
    const std::string end = ":00000001FF";
    const auto data32 = bytes(32, 0x40);
    const auto data33 = bytes(33, 0x80);
    const auto data40 = bytes(40, 0x10);
    const auto data255 = bytes(255, 0x01);
    const std::string rec32 = record(0x1000, 0x00, data32) + kCrLf;
    const std::string rec33 = record(0x2000, 0x00, data33) + kCrLf;
    // The 33 bytes become 32 at 0x2000 and one at 0x2020, each piece with its own checksum and in
    // lower case, though the input is in upper case.
    const std::string rec33Split = record(0x2000, 0x00, slice(data33, 0, 32), false) + kCrLf +
                                   record(0x2020, 0x00, slice(data33, 32, 1), false) + kCrLf;

    std::string rec255Split;
    // The pieces start at 0x8000, 0x8020 and so on to 0x80E0. At offset 224 only 255 - 224 = 31
    // bytes are left, and slice does not check its range.
    for (std::size_t first = 0; first < 255; first += 32) {
        const std::size_t n = first + 32 <= 255 ? 32 : 255 - first;  // seven of 32, one of 31
        rec255Split +=
            record(static_cast<std::uint32_t>(0x8000 + first), 0x00, slice(data255, first, n), false) + kCrLf;
    }

    const std::string fff0 = ":21FFF000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20E0\r\n";
    // The second piece would start at 0xFFF0 + 0x20 = 0x10010, but the address field has 16 bits
    // and holds 0010. Its checksum uses the wrapped address: 01 + 00 + 10 + 00 + 20 is 0x31, which
    // gives CF.
    const std::string fff0Split =
        ":20fff000000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f01\r\n"
        ":0100100020cf\r\n";

    // Splitting is not limited to data records: 40 bytes of type 04 become 32 and 8, and both
    // pieces keep the type.
    const std::string type04 = record(0x0000, 0x04, data40) + kCrLf;
    const std::string type04Split = record(0x0000, 0x04, slice(data40, 0, 32), false) + kCrLf +
                                    record(0x0020, 0x04, slice(data40, 32, 8), false) + kCrLf;

    // The right checksum would be 2F, so the forced 00 is wrong. With repair on the pieces get
    // fresh checksums; with it off the record comes back whole.
    const std::string rec33BadSum = record(0x2000, 0x00, data33, true, 0x00) + kCrLf;

    // Rows with two faults fix the order of the checks: colon, digits of the count, count above 32
    // when long records are off, line length, remaining digits, checksum. So :FF000000020030CB is
    // TooManyDataBytes with long records off and BadLineLength with them on. A record takes 11 + 2
    // * count characters, 17 for count 03. A CR must come next unless the text stops there, and
    // the character after it passes as the LF, even an X or a tab.
    return {
        // Single records and checksums.
        {"good", good + kCrLf, false, false, HexCheckResult::Valid, good + kCrLf},
        {"good_with_repair_on", good + kCrLf, true, false, HexCheckResult::Valid, good + kCrLf},
        {"bad_checksum", bad + kCrLf, false, false, HexCheckResult::BadChecksum, bad + kCrLf},
        {"bad_checksum_repaired", bad + kCrLf, true, false, HexCheckResult::Repaired, good + kCrLf},
        {"lower_case", ":03000000020030cb\r\n", false, false, HexCheckResult::Valid, ":03000000020030cb\r\n"},
        {"mixed_case", ":03000000020030Cb\r\n", false, false, HexCheckResult::Valid, ":03000000020030Cb\r\n"},
        {"lower_case_repaired_upper", ":03000000020030cc\r\n", true, false, HexCheckResult::Repaired, good + kCrLf},
        {"end_record", end + kCrLf, false, false, HexCheckResult::Valid, end + kCrLf},
        {"empty", "", false, false, HexCheckResult::Valid, ""},
        {"empty_all_flags", "", true, true, HexCheckResult::Valid, ""},

        // Line ends.
        {"lf_only", good + "\n" + end + "\n", false, false, HexCheckResult::BadLineLength, good + "\n" + end + "\n"},
        {"space_after_last", good + kCrLf + " ", false, false, HexCheckResult::NoColon, good + kCrLf + " "},
        {"eof_mark_after_last", good + kCrLf + "\x1A", false, false, HexCheckResult::NoColon, good + kCrLf + "\x1A"},
        {"empty_line_after_last", good + kCrLf + kCrLf, false, false, HexCheckResult::NoColon, good + kCrLf + kCrLf},
        {"nul_after_last", good + kCrLf + std::string(1, '\0'), false, false, HexCheckResult::NoColon,
         good + kCrLf + std::string(1, '\0')},
        {"last_without_line_end", good + kCrLf + end, false, false, HexCheckResult::Valid, good + kCrLf + end},
        {"last_with_cr_only", good + kCrLf + end + "\r", false, false, HexCheckResult::Valid,
         good + kCrLf + end + "\r"},
        {"char_after_cr_taken_as_lf", end + "\rX" + good + kCrLf, false, false, HexCheckResult::Valid,
         end + "\rX" + good + kCrLf},
        {"leading_space", " " + good + kCrLf, false, false, HexCheckResult::NoColon, " " + good + kCrLf},

        // Count against line length, and which check comes first.
        {"count_says_more", ":04000000020030CB\r\n", false, false, HexCheckResult::BadLineLength,
         ":04000000020030CB\r\n"},
        {"count_says_fewer", ":02000000020030CB\r\n", false, false, HexCheckResult::BadLineLength,
         ":02000000020030CB\r\n"},
        {"count_above_32_before_length", ":FF000000020030CB\r\n", false, false, HexCheckResult::TooManyDataBytes,
         ":FF000000020030CB\r\n"},
        {"count_above_32_allowed_length_wrong", ":FF000000020030CB\r\n", false, true, HexCheckResult::BadLineLength,
         ":FF000000020030CB\r\n"},
        {"trailing_chars_on_line", good + "00" + kCrLf, false, false, HexCheckResult::BadLineLength,
         good + "00" + kCrLf},
        {"cr_inside_line", ":0300000002\r0030CB\r\n", false, false, HexCheckResult::BadLineLength,
         ":0300000002\r0030CB\r\n"},
        {"cr_inside_line_cr_at_expected_end", ":0300000002\r030CB\r\n", false, false, HexCheckResult::BadLineLength,
         ":0300000002\r030CB\r\n"},
        {"length_before_digits", ":03000000020030CG00\r\n", false, false, HexCheckResult::BadLineLength,
         ":03000000020030CG00\r\n"},

        // Digits.
        {"non_hex_count", ":G3000000020030CB\r\n", false, false, HexCheckResult::NonHex, ":G3000000020030CB\r\n"},
        {"cr_in_count", ":\r\n", false, false, HexCheckResult::NonHex, ":\r\n"},
        {"non_hex_address", ":030000g0020030CB\r\n", false, false, HexCheckResult::NonHex, ":030000g0020030CB\r\n"},
        {"non_hex_type", ":030000 0020030CB\r\n", false, false, HexCheckResult::NonHex, ":030000 0020030CB\r\n"},
        {"non_hex_type_low", ":0300000-020030CB\r\n", false, false, HexCheckResult::NonHex, ":0300000-020030CB\r\n"},
        {"non_hex_data", ":0300000002003@CB\r\n", false, false, HexCheckResult::NonHex, ":0300000002003@CB\r\n"},
        {"non_hex_checksum_before_repair", ":03000000020030CG\r\n", true, false, HexCheckResult::NonHex,
         ":03000000020030CG\r\n"},
        {"high_byte_not_hex", ":03000000020030C\xC2\r\n", false, false, HexCheckResult::NonHex,
         ":03000000020030C\xC2\r\n"},
        {"backtick_not_hex", ":03000000020030C`\r\n", false, false, HexCheckResult::NonHex, ":03000000020030C`\r\n"},

        // Truncated at the end of the text.
        {"colon_only", good + kCrLf + ":", false, true, HexCheckResult::NonHex, good + kCrLf + ":"},
        {"one_count_digit", good + kCrLf + ":0", false, true, HexCheckResult::NonHex, good + kCrLf + ":0"},
        {"count_only", ":03", false, true, HexCheckResult::BadLineLength, ":03"},
        {"cut_in_data", ":0300000002", false, true, HexCheckResult::BadLineLength, ":0300000002"},
        {"cut_in_checksum", ":03000000020030C", true, true, HexCheckResult::BadLineLength, ":03000000020030C"},
        {"long_count_cut", ":FF00", false, true, HexCheckResult::BadLineLength, ":FF00"},
        {"long_count_cut_not_allowed", ":FF00", false, false, HexCheckResult::TooManyDataBytes, ":FF00"},

        // Repair followed by a failure keeps the repaired digits in place.
        {"repair_then_failure", ":03000000020030cc\r\n" + end + kCrLf + "X", true, false, HexCheckResult::NoColon,
         good + kCrLf + end + kCrLf + "X"},
        {"repair_then_too_long", bad + kCrLf + rec33, true, false, HexCheckResult::TooManyDataBytes,
         good + kCrLf + rec33},

        // Long records.
        {"32_bytes_not_allowed", rec32, false, false, HexCheckResult::Valid, rec32},
        {"33_bytes_not_allowed", rec33, false, false, HexCheckResult::TooManyDataBytes, rec33},
        {"33_bytes_split", rec33, false, true, HexCheckResult::Valid, rec33Split},
        {"255_bytes_split", record(0x8000, 0x00, data255) + kCrLf, false, true, HexCheckResult::Valid, rec255Split},
        {"fff0_split_wraps", fff0, false, true, HexCheckResult::Valid, fff0Split},
        {"fff0_not_allowed", fff0, false, false, HexCheckResult::TooManyDataBytes, fff0},
        {"type_04_kept", type04, false, true, HexCheckResult::Valid, type04Split},
        {"split_repaired_lower_case", rec33BadSum, true, true, HexCheckResult::Repaired, rec33Split},
        {"split_bad_checksum_repair_off", rec33BadSum, false, true, HexCheckResult::BadChecksum, rec33BadSum},
        {"split_last_without_line_end", good + kCrLf + rec33.substr(0, rec33.size() - 2), false, true,
         HexCheckResult::Valid, good + kCrLf + rec33Split},
        {"records_around_split_copied", good + kCrLf + rec33 + bad + kCrLf + end, true, true, HexCheckResult::Repaired,
         good + kCrLf + rec33Split + good + kCrLf + end},
        {"split_then_failure_keeps_input", rec33 + bad + kCrLf + "?", true, true, HexCheckResult::NoColon,
         rec33 + good + kCrLf + "?"},
        {"split_keeps_char_after_cr_of_others", rec33 + end + "\r\t" + end, false, true, HexCheckResult::Valid,
         rec33Split + end + "\r\t" + end},
    };
}

class CheckHexRecordsTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckHexRecordsTest, GivesCodeAndText) {
    const CheckCase& c = GetParam();
    // GetParam gives a const reference and the checker edits its argument, so it gets a copy.
    std::string text = c.input;
    EXPECT_EQ(CheckHexRecords(text, c.fixChecksums, c.allowLongRecords), c.expected);
    EXPECT_EQ(text, c.expectedText);
}

// The row's name replaces the default number, as in
// Cases/CheckHexRecordsTest.GivesCodeAndText/good. Names must be unique and hold only letters,
// digits and underscores, or GoogleTest refuses them at start-up.
INSTANTIATE_TEST_SUITE_P(Cases, CheckHexRecordsTest, ::testing::ValuesIn(checkCases()),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The normalised text checks again as valid and unchanged, with neither
// repair nor long records: every record in it is correct and short.
TEST(CheckHexRecords, NormalisedTextIsStable) {
    for (const CheckCase& c : checkCases()) {
        if (static_cast<int>(c.expected) >= 2) {
            continue;
        }
        std::string text = c.expectedText;
        // A long record left whole would give TooManyDataBytes here, and a wrong checksum in a
        // split piece BadChecksum. Rows that were Repaired must now be Valid.
        EXPECT_EQ(CheckHexRecords(text, false, false), HexCheckResult::Valid) << c.name;
        EXPECT_EQ(text, c.expectedText) << c.name;
    }
}

// The tests here depend on these numbers too: they take a code below 2 as a pass, which holds only
// while Valid and Repaired are the two lowest.
TEST(CheckHexRecords, ResultNumbers) {
    // Callers compare against these numbers.
    EXPECT_EQ(static_cast<int>(HexCheckResult::Valid), 0);
    EXPECT_EQ(static_cast<int>(HexCheckResult::Repaired), 1);
    EXPECT_EQ(static_cast<int>(HexCheckResult::BadChecksum), 2);
    EXPECT_EQ(static_cast<int>(HexCheckResult::NoColon), 3);
    EXPECT_EQ(static_cast<int>(HexCheckResult::BadLineLength), 4);
    EXPECT_EQ(static_cast<int>(HexCheckResult::NonHex), 5);
    EXPECT_EQ(static_cast<int>(HexCheckResult::LineLengthDiffers), 6);
    EXPECT_EQ(static_cast<int>(HexCheckResult::TooManyDataBytes), 7);
}

TEST(CheckHexRecords, TextCutAnywhereIsHandled) {
    // Every prefix of a text with a long record passes exactly when it ends
    // after a whole record (with or without its CR and LF). Strings of their
    // own exact size let AddressSanitizer see a read past the end.
    const std::vector<std::string> records = {":03000000020030CB", record(0xFFF0, 0x00, bytes(70)), ":00000001FF"};
    std::string full;
    std::vector<std::size_t> wholeEnds = {0};
    for (const std::string& r : records) {
        full += r;
        // Three lengths are whole for each record: after its last digit, after the CR and after
        // the LF. For the first record, with 17 characters, these are 17, 18 and 19. Length 0 is
        // in the list from the start, as an empty text is Valid.
        wholeEnds.push_back(full.size());
        wholeEnds.push_back(full.size() + 1);
        full += kCrLf;
        wholeEnds.push_back(full.size());
    }
    for (std::size_t n = 0; n <= full.size(); ++n) {
        std::string text = full.substr(0, n);
        // Long records have to be allowed, since the middle one holds 70 bytes. Without the flag
        // even its whole ends would give TooManyDataBytes.
        const HexCheckResult result = CheckHexRecords(text, false, true);
        const bool whole = std::find(wholeEnds.begin(), wholeEnds.end(), n) != wholeEnds.end();
        EXPECT_EQ(static_cast<int>(result) < 2, whole) << "cut at " << n << ", result " << static_cast<int>(result);
    }
}

// The field digits is signed so that a negative count can be tried, and -1 in expected means
// failure. Seven digits reach 0x0FFFFFFF, still positive in 32 bits.
struct ParseCase {
    std::string text;
    std::size_t offset;
    int digits;
    std::int32_t expected;
};

TEST(ParseHex, Table) {
    // A digit count of 0 or below gives 0 whatever the offset, even 9 in a text of two. Otherwise
    // one bad or absent digit makes the whole result -1: 12G4 does not give 0x12. The single
    // characters include the ASCII neighbours of the digit ranges, such as / and : around 0 to 9,
    // or @ and G around A to F.
    const ParseCase cases[] = {
        {"0", 0, 1, 0},
        {"ff", 0, 2, 255},
        {"Ab", 0, 2, 0xAB},
        {"aF", 0, 2, 0xAF},
        {"1234", 0, 4, 0x1234},
        {"x12y", 1, 2, 0x12},
        {"FFFFFFF", 0, 7, 0x0FFFFFFF},
        {"", 0, 0, 0},
        {"12", 2, 0, 0},
        {"12", 9, 0, 0},
        {"12", 0, -1, 0},
        {"12G4", 0, 4, -1},
        {"G", 0, 1, -1},
        {"g", 0, 1, -1},
        {"@", 0, 1, -1},
        {"`", 0, 1, -1},
        {"/", 0, 1, -1},
        {":", 0, 1, -1},
        {" 1", 0, 2, -1},
        {"\x86", 0, 1, -1},
        {"\xC1", 0, 1, -1},
        {std::string(1, '\0'), 0, 1, -1},
        {"12", 1, 2, -1},  // runs past the end
        {"12", 2, 1, -1},
        {"12", 5, 1, -1},
        {"", 0, 2, -1},
        {"G1", 0, 4, -1},  // bad digit before the end
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(ParseHex(c.text, c.offset, c.digits), c.expected)
            << '"' << c.text << "\" offset " << c.offset << " digits " << c.digits;
    }
}

TEST(ParseHex, AgreesWithTheDigitRuleForEveryByte) {
    for (int c = 0; c < 256; ++c) {
        // The length of 1 makes byte 0 a text of one NUL, not an empty text, which IsHexText would
        // accept. From 0x80 up the char is negative where char is signed.
        const std::string text(1, static_cast<char>(c));
        const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        EXPECT_EQ(ParseHex(text, 0, 1) >= 0, digit) << c;
        EXPECT_EQ(IsHexText(text, 1), digit) << c;
    }
}

TEST(WriteHexByte, Table) {
    // Only the low eight bits count: 0x120 gives 20, and -1, whose low bits are all ones, gives
    // ff.
    const std::pair<int, const char*> cases[] = {
        {0x00, "00"}, {0x0A, "0a"}, {0xAB, "ab"}, {0xFF, "ff"}, {0x1FF, "ff"}, {0x120, "20"}, {-1, "ff"},
    };
    for (const auto& [value, expected] : cases) {
        // The third x shows a write past two characters. As no terminator is written, the string
        // below is built with a length of 2.
        char out[3] = {'x', 'x', 'x'};
        WriteHexByte(value, out);
        EXPECT_EQ(std::string(out, 2), expected) << value;
        EXPECT_EQ(out[2], 'x') << "wrote more than two characters for " << value;
    }
}

TEST(IsHexText, Table) {
    // The limit is a maximum, not an exact length: one digit passes with 2, three do not. Empty
    // text passes even with 0, while a space or a minus sign is refused.
    const std::tuple<std::string, std::size_t, bool> cases[] = {
        {"", 2, true},     {"", 0, true},       {"0", 2, true},    {"aF", 2, true},  {"9f", 2, true},
        {"abc", 2, false}, {"1g", 2, false},    {" 1", 2, false},  {"-1", 2, false}, {"ffff", 4, true},
        {"FfFf", 4, true}, {"12345", 4, false}, {"12G", 4, false}, {"g", 0, false},  {"1", 0, false},
    };
    for (const auto& [text, maxDigits, expected] : cases) {
        EXPECT_EQ(IsHexText(text, maxDigits), expected) << '"' << text << "\" max " << maxDigits;
    }
}

}  // namespace
}  // namespace qs
