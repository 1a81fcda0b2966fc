// Which records of a checked file reach the chip, and the refusal of data
// beyond its 64 KiB.
#include "hex/hex_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/hex_text.h"

namespace qs {
namespace {

// Puts the type before the data, the other way round from hexRecordLine, so the type stands next
// to the address in the tables below. The text ends in CR LF.
std::string line(std::uint32_t address, std::uint32_t type, const std::vector<std::uint8_t>& data) {
    return test::hexRecordLine(address, data, type);
}

// The value is stored high byte first and gives address bits 16 to 31: extendedLinear(1) moves the
// data after it to 0x10000.
std::string extendedLinear(std::uint16_t upper) {
    return line(0, 0x04, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
}

// A segment counts in steps of 16 bytes: 0x1000 gives base 0x10000, and 0x0FFF gives 0xFFF0.
std::string extendedSegment(std::uint16_t segment) {
    return line(0, 0x02, {static_cast<std::uint8_t>(segment >> 8), static_cast<std::uint8_t>(segment)});
}

// When fits is true, firstAddressBeyond is 0. When it is false, expectedText equals the input, as
// a refused file is left whole.
struct RecordsCase {
    const char* name;
    std::string input;
    bool fits;
    std::uint32_t firstAddressBeyond;
    std::string expectedText;
};

std::vector<RecordsCase> recordsCases() {
    const std::string data = line(0x0100, 0x00, {0x01, 0x02, 0x03});
    const std::string data2 = line(0x0020, 0x00, {0xAA, 0x55});
    const std::string end = ":00000001FF\r\n";
    const std::string startLinear = line(0, 0x05, {0x00, 0x00, 0x01, 0x00});
    const std::string startSegment = line(0, 0x03, {0x00, 0x00, 0x01, 0x00});
    // Sixteen bytes at offset 8 of segment 0x0FFF run from 0xFFF8 to 0x10007, and so cross 64 KiB
    // in the middle of the record.
    std::vector<std::uint8_t> bytes16(16, 0x5A);
    std::vector<std::uint8_t> bytes32(32, 0x11);
    // The address reported is that of the first byte beyond, in file order: 0x20020 although
    // 0x10020 follows, and 0x10000 for a record that starts at 0xFFF8. A base beyond 64 KiB is no
    // reason to refuse by itself; a record with at least one data byte has to follow it. Records
    // of type 04 with no data or four bytes are kept and do not move the base. An offset that
    // wraps, as with 32 bytes at 0xFFF0, stays below 64 KiB and fits.
    return {
        {"data_and_end_only", data + data2 + end, true, 0, data + data2 + end},
        {"empty", "", true, 0, ""},

        // Records that are no data.
        {"linear_zero_at_start", extendedLinear(0) + data + end, true, 0, data + end},
        {"segment_zero_at_start", extendedSegment(0) + data + end, true, 0, data + end},
        {"start_linear", data + startLinear + end, true, 0, data + end},
        {"start_segment", data + startSegment + end, true, 0, data + end},
        {"several_dropped", extendedLinear(0) + data + extendedLinear(0) + data2 + startLinear + end, true, 0,
         data + data2 + end},
        {"dropped_last_without_line_end", data + startLinear.substr(0, startLinear.size() - 2), true, 0, data},
        {"lower_case_digits", ":020000040000fa\r\n" + data, true, 0, data},
        {"end_record_kept", end, true, 0, end},

        // Data moved to 64 KiB and above.
        {"linear_one", data2 + extendedLinear(1) + data + end, false, 0x10100, data2 + extendedLinear(1) + data + end},
        {"linear_high", extendedLinear(0x0800) + data2, false, 0x8000020, extendedLinear(0x0800) + data2},
        {"first_in_file_order", extendedLinear(2) + data2 + extendedLinear(1) + data2, false, 0x20020,
         extendedLinear(2) + data2 + extendedLinear(1) + data2},
        {"segment_at_64k", extendedSegment(0x1000) + data2, false, 0x10020, extendedSegment(0x1000) + data2},
        {"segment_crossing_64k", extendedSegment(0x0FFF) + line(0x0008, 0x00, bytes16), false, 0x10000,
         extendedSegment(0x0FFF) + line(0x0008, 0x00, bytes16)},
        {"refused_even_after_dropped", extendedLinear(0) + data + extendedLinear(1) + data2, false, 0x10020,
         extendedLinear(0) + data + extendedLinear(1) + data2},

        // Kept: no data beyond 64 KiB, but not a record to leave out.
        {"linear_nonzero_without_data", data + extendedLinear(1) + end, true, 0, data + extendedLinear(1) + end},
        {"linear_nonzero_then_zero", extendedLinear(1) + extendedLinear(0) + data, true, 0, extendedLinear(1) + data},
        {"linear_nonzero_empty_data_record", extendedLinear(1) + line(0x0000, 0x00, {}) + end, true, 0,
         extendedLinear(1) + line(0x0000, 0x00, {}) + end},
        {"segment_below_64k", extendedSegment(0x0800) + data2, true, 0, extendedSegment(0x0800) + data2},
        {"linear_of_other_length", line(0, 0x04, {}) + line(0, 0x04, {0, 0, 0, 0}) + data, true, 0,
         line(0, 0x04, {}) + line(0, 0x04, {0, 0, 0, 0}) + data},
        {"other_types_kept", line(0, 0x06, {0x01}) + data, true, 0, line(0, 0x06, {0x01}) + data},
        {"offset_wraps_below_64k", line(0xFFF0, 0x00, bytes32) + end, true, 0, line(0xFFF0, 0x00, bytes32) + end},
    };
}

TEST(DropNoDataRecords, Table) {
    for (const RecordsCase& c : recordsCases()) {
        std::string text = c.input;
        // The call rewrites the text and returns the verdict, so both are checked, also for
        // refused files, where the text must not have changed.
        const ChipRecords result = dropNoDataRecords(text);
        EXPECT_EQ(result.fits, c.fits) << c.name;
        EXPECT_EQ(result.firstAddressBeyond, c.firstAddressBeyond) << c.name;
        EXPECT_EQ(text, c.expectedText) << c.name;
    }
}

TEST(EndEveryRecordWithCrLf, Table) {
    const std::string data = ":03000000020030CB";
    const std::string end = ":00000001FF";
    const std::string crlf = data + "\r\n" + end + "\r\n";
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    // The character after a record's CR is replaced by LF whatever it is, so a CR CR, a CR X and a
    // final CR 0x1A all become CR LF with no change in length. A last record without a line end
    // gets both characters, and one with only a CR gets the LF. The empty text stays empty.
    const Case cases[] = {
        {"empty", "", ""},
        {"crlf_kept", crlf, crlf},
        {"last_without_line_end", data + "\r\n" + end, crlf},
        {"last_with_cr_only", data + "\r\n" + end + "\r", crlf},
        {"character_after_last_cr", data + "\r\n" + end + "\r\x1A", crlf},
        {"cr_cr_between_records", data + "\r\r" + end + "\r\n", crlf},
        {"other_character_after_cr", data + "\rX" + end + "\r\n", crlf},
        {"long_record", std::string(":20000000") + std::string(64, '0') + "E0\r\n" + end,
         std::string(":20000000") + std::string(64, '0') + "E0\r\n" + end + "\r\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.input;
        // The return value must be true exactly when the text changes, so it is worked out from
        // the two columns and needs no field of its own.
        EXPECT_EQ(endEveryRecordWithCrLf(text), c.input != c.expected) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(BeyondAddressSpaceMessage, Table) {
    // The address is in upper-case hex without leading zeros, so its width varies: five digits for
    // 0x10000, the lowest address beyond 64 KiB, and eight for the highest 32-bit value. The
    // message has two lines with CR LF between them and none at the end.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x10000, "File holds data beyond the chip's address space\r\nFirst address: 0x10000"},
        {0x10020, "File holds data beyond the chip's address space\r\nFirst address: 0x10020"},
        {0x8000020, "File holds data beyond the chip's address space\r\nFirst address: 0x8000020"},
        {0xFFFFFFFF, "File holds data beyond the chip's address space\r\nFirst address: 0xFFFFFFFF"},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(beyondAddressSpaceMessage(address), expected) << address;
}

}  // namespace
}  // namespace qs
