// The preferences file's bytes.
#include <gtest/gtest.h>

#include "app/preferences.h"

namespace qs {
namespace {

// The twelve integers are stored in this order, so 429 is MainLeft, 197 is MainTop and the final 0
// is PortIndex.
PreferencesRecord ordinaryRecord() {
    PreferencesRecord r;
    r.fields = {429, 197, 480, 640, 100, 200, 110, 210, 120, 220, 6, 0};
    r.hasTexts = true;
    r.logDirectory = ".";
    r.fileDirectory = "/home/op/hex";
    r.lastHexFile = "/home/op/hex/blink.hex";
    r.portNames = {"COM1", "SIM"};
    return r;
}

TEST(PreferencesFormat, IntegersAreBigEndianAndSigned) {
    PreferencesRecord r = ordinaryRecord();
    r.fields[PreferencesRecord::MainLeft] = -8;
    r.fields[PreferencesRecord::PortIndex] = -1;
    std::string bytes = encodePreferences(r);
    // -8 in two's complement is FFFFFFF8, high byte first. The explicit length of 4 matters in the
    // next check, where the literal holds zero bytes.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFF\xFF\xF8", 4));
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x00\x00\x00\xC5", 4));  // 197
    // PortIndex is field 11, so it starts at byte 11 * 4 = 44.
    EXPECT_EQ(bytes.substr(44, 4), std::string("\xFF\xFF\xFF\xFF", 4));

    auto back = decodePreferences(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fields, r.fields);
}

TEST(PreferencesFormat, TextsAndNamesFollowTheIntegers) {
    std::string bytes = encodePreferences(ordinaryRecord());
    // Twelve integers of four bytes end at byte 48. Each text ends in a zero byte and each name in
    // a colon: 2 + 13 + 23 + 9 = 47 bytes.
    EXPECT_EQ(bytes.substr(48), std::string(".\0/home/op/hex\0/home/op/hex/blink.hex\0COM1:SIM:", 47));
    auto back = decodePreferences(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->hasTexts);
    EXPECT_EQ(back->fileDirectory, "/home/op/hex");
    EXPECT_EQ(back->lastHexFile, "/home/op/hex/blink.hex");
    EXPECT_EQ(back->portNames, (std::vector<std::string>{"COM1", "SIM"}));
}

TEST(PreferencesFormat, EmptyStateIsFiftyOneBytes) {
    PreferencesRecord r;
    r.hasTexts = true;
    std::string bytes = encodePreferences(r);
    // 48 bytes of integers plus one terminating zero for each of the three empty texts.
    EXPECT_EQ(bytes.size(), 51u);
    auto back = decodePreferences(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->portNames.empty());
}

TEST(PreferencesFormat, ShortFiles) {
    std::string bytes = encodePreferences(ordinaryRecord());
    // One byte short of the twelve integers, so the whole record is refused. From 48 bytes on the
    // integers are kept, and byte 49 alone is a text without its terminator, so hasTexts stays
    // false.
    EXPECT_FALSE(decodePreferences(bytes.substr(0, 47)));
    for (std::size_t n : {48u, 49u}) {
        auto r = decodePreferences(bytes.substr(0, n));
        ASSERT_TRUE(r) << n;
        EXPECT_FALSE(r->hasTexts) << n;
        EXPECT_EQ(r->fields[PreferencesRecord::MainTop], 197);
    }
}

TEST(PreferencesFormat, AColonInANameSplitsIt) {
    PreferencesRecord r = ordinaryRecord();
    // Written as "COM1::", which reads back as COM1 and an empty name.
    r.portNames = {"COM1:"};
    auto back = decodePreferences(encodePreferences(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->portNames, (std::vector<std::string>{"COM1", ""}));
}

TEST(PreferencesFormat, ReaderTakesOnlyTheFirstThousandBytes) {
    PreferencesRecord r = ordinaryRecord();
    std::string bytes = encodePreferences(r);
    bytes.resize(48 + 3);
    // Three bytes become five: two texts of "." and an empty third, each terminated. The names
    // then start at byte 53.
    bytes.replace(48, 3, std::string(".\0.\0\0", 5));
    // Two bytes bring the length to 55, from where 188 names of five bytes reach exactly 995.
    bytes += "X:";
    while (bytes.size() < 995) bytes += "COM9:";
    ASSERT_EQ(bytes.size(), 995u);
    bytes += "LONGNAME:XYZ:";  // crosses byte 1000
    auto back = decodePreferences(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->portNames.back(), "LONGN");  // cut at byte 1000
}

TEST(PreferencesFormat, WriterKeepsWithinAThousandBytes) {
    PreferencesRecord r = ordinaryRecord();
    r.portNames.clear();
    // All 300 names would take 2890 bytes with their colons, far beyond the limit, so the writer
    // has to leave some out.
    for (int i = 0; i < 300; ++i) r.portNames.push_back("ttyUSB" + std::to_string(i));
    std::string bytes = encodePreferences(r);
    EXPECT_LE(bytes.size(), kPreferencesMaxBytes);
    auto back = decodePreferences(bytes);
    ASSERT_TRUE(back);
    // Whole names, in order, from the first.
    ASSERT_FALSE(back->portNames.empty());
    for (std::size_t i = 0; i < back->portNames.size(); ++i)
        EXPECT_EQ(back->portNames[i], "ttyUSB" + std::to_string(i));

    // A folder too long to fit is stored empty rather than cut.
    r.portNames = {"COM1"};
    // Only the oversized text is given up. The hex file and the port name stored after it must
    // still come through.
    r.fileDirectory = std::string(2000, 'd');
    back = decodePreferences(encodePreferences(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fileDirectory, "");
    EXPECT_EQ(back->lastHexFile, "/home/op/hex/blink.hex");
    EXPECT_EQ(back->portNames, std::vector<std::string>{"COM1"});
}

}  // namespace
}  // namespace qs
