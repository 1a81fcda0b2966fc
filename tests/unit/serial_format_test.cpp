// The serial number's formats: the bytes each gives, the largest number it
// holds, and the texts it is named by.
#include "hex/serial_format.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(SerialFormat, BytesOfEachFormat) {
    // Each row is checked both ways: the format's own limits, and the bytes it gives for one
    // number.
    const struct {
        const char* format;
        std::uint64_t number;
        // A std::string, because the bytes may start with zero; bcd:5 passes the length 3, since a
        // plain literal would end at that zero.
        std::string bytes;
        // Set by the digits, not the bytes: bcd:5 fills three bytes as bcd:6 does, yet stops at
        // 99999.
        std::uint64_t largest;
    } cases[] = {
        {"u16le", 0x1234, "\x34\x12", 0xFFFF},
        {"u16be", 0x1234, "\x12\x34", 0xFFFF},
        {"u32le", 0x12345678, "\x78\x56\x34\x12", 0xFFFFFFFF},
        {"u32be", 0x12345678, "\x12\x34\x56\x78", 0xFFFFFFFF},
        {"bcd:6", 123456, "\x12\x34\x56", 999999},
        {"bcd:5", 1234, std::string("\x00\x12\x34", 3), 99999},
        {"ascii:6", 42, "000042", 999999},
        {"ascii:1", 7, "7", 9},
        {"bcd:19", 1234567890123456789u, "\x01\x23\x45\x67\x89\x01\x23\x45\x67\x89", 9999999999999999999u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const auto format = parseSerialFormat(c.format);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->byteCount(), c.bytes.size());
        EXPECT_EQ(format->largest(), c.largest);
        EXPECT_EQ(serialFieldBytes(*format, c.number), c.bytes);
    }
}

// Names are case-sensitive. Digit counts stop at 19, because twenty nines would not fit in 64
// bits.
TEST(SerialFormat, OtherNamesAreRefused) {
    for (const char* text : {"", "u8", "U16LE", "bcd", "bcd:", "bcd:0", "bcd:20", "ascii:x", "ascii:3x", "hex:4"})
        EXPECT_FALSE(parseSerialFormat(text)) << text;
}

}  // namespace
}  // namespace qs
