// How the CRC command's range texts and the result line are formed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "memory/crc.h"

namespace qs {
namespace {

using namespace std::string_literals;

TEST(CrcText, FieldTextsAreTrimmedButNotReformatted) {
    struct Case {
        std::string field;
        std::string sent;
    };
    const Case cases[] = {
        {"3FFF", "3FFF"},       {"3fFf", "3fFf"}, {"", "0"},          {"   ", "0"}, {" 10", "10"},    {"10 \t", "10"},
        {"\r\n0FF\x01", "0FF"}, {"1 2", "1 2"},   {"00001", "00001"}, {"G", "G"},   {"\x7f", "\x7f"}, {"\xff", "\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(rangeField(c.field), c.sent) << '"' << c.field << '"';
}

TEST(CrcText, ResultLineTakesTheReplyFromTwoPastTheFirstEquals) {
    const RangeTexts range{"0", "3FFF"};
    struct Case {
        std::string reply;
        std::optional<std::string> shown;
    };
    const std::string head = "\r\nCRC-16 (range 0-3FFF) = ";
    const Case cases[] = {
        {"C 0 3FFF\r\nCRC16 = 1A2B\r\n>", head + "1A2B\r\n>"},
        {"no sign here\r\n>", std::nullopt},
        {"", std::nullopt},
        {"abc=", head},                     // "=" is the last character
        {"abc= ", head},                    // only the skipped character follows
        {"x=ab=cd", head + "b=cd"},         // the first "=" counts
        {"x= 12\0"s + "34>", head + "12"},  // a zero byte ends it
        {"=\t9", head + "9"},               // whatever follows "=" is skipped
    };
    for (const Case& c : cases) EXPECT_EQ(Crc::resultText(c.reply, range), c.shown) << c.reply;
}

TEST(CrcText, ResultLineShowsTheRangeAsSent) {
    EXPECT_EQ(Crc::resultText("= 0000", {"10", "3fff"}), "\r\nCRC-16 (range 10-3fff) = 0000");
}

}  // namespace
}  // namespace qs
