// Images as bytes at addresses: read from records (address records, a byte
// given twice), written back as the window's dump writes them, merged,
// filled and turned into raw binary and back.
#include "hex/hex_image.h"

#include <gtest/gtest.h>

#include "hex/hex_check.h"
#include "support/hex_text.h"

namespace qs {
namespace {

using test::hexRecordLine;

// When the records give no image, the EXPECT records the failure and an empty image is returned,
// so the calling test goes on without reading an empty optional.
HexImage read(const std::string& text) {
    const ImageReading reading = imageFromRecords(text);
    EXPECT_TRUE(reading.image) << text;
    return reading.image.value_or(HexImage{});
}

TEST(HexImage, AddressRecordsMoveTheDataAfterThem) {
    // Linear base 0x0001 puts offset 0x10 at 0x10010. The segment record then replaces that base
    // with 0x1000 * 16 = 0x10000, where offset 0xFFFF is 0x1FFFF and the byte after it wraps to
    // 0x10000, not 0x20000.
    const std::string text = hexRecordLine(0, {0x00, 0x01}, 0x04) + hexRecordLine(0x10, {0xAA, 0xBB}) +
                             hexRecordLine(0, {0x10, 0x00}, 0x02) + hexRecordLine(0xFFFF, {0x01, 0x02}) +
                             hexRecordLine(0, {0, 0, 0, 0}, 0x05) + ":00000001FF\r\n";
    const HexImage image = read(text);
    // Types 04, 02 and 05 count; the end record does not.
    EXPECT_EQ(image.noDataRecords, 3u);
    // The segment base 0x10000 and an address that wraps within it.
    const std::map<std::uint32_t, std::uint8_t> expected{
        {0x10010, 0xAA}, {0x10011, 0xBB}, {0x1FFFF, 0x01}, {0x10000, 0x02}};
    EXPECT_EQ(image.bytes, expected);
}

TEST(HexImage, AByteGivenTwiceMustAgree) {
    EXPECT_TRUE(imageFromRecords(hexRecordLine(0x20, {1, 2}) + hexRecordLine(0x21, {2, 3})).image);
    // Address 0x21 is 2 in both records and passes; 0x22 is 3 and then 9, so it is the one
    // reported.
    const ImageReading clash = imageFromRecords(hexRecordLine(0x20, {1, 2, 3}) + hexRecordLine(0x21, {2, 9}));
    EXPECT_FALSE(clash.image);
    EXPECT_EQ(clash.conflictAddress, 0x22u);
}

TEST(HexImage, WrittenInRecordsOfSixteenWithinRuns) {
    HexImage image;
    // Twenty bytes in one run make a record of 16 and one of 4. The gap before 0x100 starts a new
    // record even though the last one has room.
    for (std::uint32_t a = 0; a < 20; ++a) image.bytes[a] = static_cast<std::uint8_t>(a);
    image.bytes[0x100] = 0x55;
    image.bytes[0x1FFFF] = 0x66;  // just below 128 KiB: its own linear address record
    const std::vector<std::uint8_t> first16 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::string expected = hexRecordLine(0, first16) + hexRecordLine(0x10, {16, 17, 18, 19}) +
                                 hexRecordLine(0x100, {0x55}) + hexRecordLine(0, {0x00, 0x01}, 0x04) +
                                 hexRecordLine(0xFFFF, {0x66}) + ":00000001FF\r\n";
    EXPECT_EQ(intelHexText(image), expected);
    std::string text = intelHexText(image);
    EXPECT_EQ(CheckHexRecords(text, false, false), HexCheckResult::Valid);
    EXPECT_EQ(read(text).bytes, image.bytes);
}

TEST(HexImage, RangesSpanAndData) {
    HexImage image;
    image.bytes = {{2, 'a'}, {3, 'b'}, {7, 'c'}};
    const std::vector<AddressSpan> ranges = imageRanges(image);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first, 2u);
    EXPECT_EQ(ranges[0].size(), 2u);
    EXPECT_EQ(ranges[1].first, 7u);
    EXPECT_EQ(imageSpan(image)->size(), 6u);
    EXPECT_EQ(imageData(image), "abc");
    // The literal is split before c because c is a hex digit and would otherwise be read as part
    // of the \xEE escape. Addresses 4 to 6 are the gap, so three fill bytes appear that imageData
    // leaves out.
    EXPECT_EQ(binaryOf(image, 0xEE), "ab\xEE\xEE\xEE" "c");
    EXPECT_FALSE(imageSpan(HexImage{}));
}

TEST(HexImage, MergeRefusesDifferentBytesAndKeepsWhatItHad) {
    HexImage into;
    into.bytes = {{0x10, 1}, {0x11, 2}};
    HexImage same;
    same.bytes = {{0x11, 2}, {0x12, 3}};
    EXPECT_FALSE(mergeImage(into, same));
    EXPECT_EQ(into.bytes.size(), 3u);
    HexImage other;
    // Address 0x05 is new and lies below the clash at 0x12. The size staying at 3 shows that
    // nothing is added when the merge is refused, not even bytes before the clash.
    other.bytes = {{0x05, 9}, {0x12, 4}, {0x13, 5}};
    EXPECT_EQ(mergeImage(into, other), 0x12u);
    EXPECT_EQ(into.bytes.size(), 3u);
}

TEST(HexImage, FillGivesTheGapsOfTheSpan) {
    HexImage image;
    image.bytes = {{4, 1}, {8, 2}};
    fillGaps(image, 0xFF);
    // The size is checked first because operator[] on the next line would itself insert a missing
    // address. Span 4 to 8 holds five bytes, three of them filled.
    EXPECT_EQ(image.bytes.size(), 5u);
    EXPECT_EQ(image.bytes[6], 0xFF);
    EXPECT_EQ(image.bytes.begin()->first, 4u);
}

TEST(HexImage, BinaryFromAnOffset) {
    const HexImage image = imageFromBinary("xyz", 0x3FFE);
    const std::map<std::uint32_t, std::uint8_t> expected{{0x3FFE, 'x'}, {0x3FFF, 'y'}, {0x4000, 'z'}};
    EXPECT_EQ(image.bytes, expected);
}

}  // namespace
}  // namespace qs
