// A serial number put into the text that goes to the chip: the records that
// hold its bytes are rewritten and pass the check, bytes no record holds get
// a record of their own before the end record, and nothing else changes.
#include "hex/hex_patch.h"

#include <gtest/gtest.h>

#include "hex/hex_check.h"
#include "hex/hex_image.h"
#include "support/hex_text.h"

namespace qs {
namespace {

using test::hexRecordLine;

const std::string kEnd = ":00000001FF\r\n";

std::map<std::uint32_t, std::uint8_t> bytesOf(const std::string& text) {
    std::string checked = text;
    EXPECT_EQ(CheckHexRecords(checked, false, false), HexCheckResult::Valid) << text;
    return imageFromRecords(text).image.value_or(HexImage{}).bytes;
}

TEST(HexPatch, HeldBytesAreRewrittenWithNewChecksums) {
    // The field spans the end of one record and the start of the next.
    std::string text = hexRecordLine(0x10, {1, 2, 3, 4}) + hexRecordLine(0x14, {5, 6, 7, 8}) + kEnd;
    patchHexText(text, 0x12, "\xA1\xA2\xA3");
    const std::map<std::uint32_t, std::uint8_t> expected{{0x10, 1},    {0x11, 2},    {0x12, 0xA1}, {0x13, 0xA2},
                                                         {0x14, 0xA3}, {0x15, 6},    {0x16, 7},    {0x17, 8}};
    EXPECT_EQ(bytesOf(text), expected);
    EXPECT_EQ(text.substr(text.size() - kEnd.size()), kEnd);
}

TEST(HexPatch, UnheldBytesGetARecordBeforeTheEndRecord) {
    std::string text = hexRecordLine(0x10, {1, 2}) + kEnd;
    patchHexText(text, 0x11, "\xB1\xB2\xB3");
    EXPECT_EQ(text.find(hexRecordLine(0x12, {0xB2, 0xB3}) + kEnd), text.size() - kEnd.size() - 17);
    const std::map<std::uint32_t, std::uint8_t> expected{{0x10, 1}, {0x11, 0xB1}, {0x12, 0xB2}, {0x13, 0xB3}};
    EXPECT_EQ(bytesOf(text), expected);

    std::string noEnd = hexRecordLine(0, {9});
    patchHexText(noEnd, 0x100, "Z");
    EXPECT_EQ(noEnd, hexRecordLine(0, {9}) + hexRecordLine(0x100, {'Z'}));
}

TEST(HexPatch, FirstHeldAddress) {
    const std::string text = hexRecordLine(0x20, {1, 2, 3, 4}) + hexRecordLine(0x08, {1}) + kEnd;
    EXPECT_FALSE(firstHeldAddress(text, 0x10, 0x10));
    EXPECT_EQ(firstHeldAddress(text, 0x1E, 4), 0x20u);
    EXPECT_EQ(firstHeldAddress(text, 0x00, 0x30), 0x08u);
    EXPECT_FALSE(firstHeldAddress(text, 0x24, 2));
}

}  // namespace
}  // namespace qs
