// An image as the bytes it puts at each address, for the image tools (hex
// info, merge, convert) and for a raw binary dump: read from Intel HEX
// records or from a binary file, written as Intel HEX the way the window's
// dump writes it (16 data bytes a record, CR LF) or as raw binary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct HexImage {
    std::map<std::uint32_t, std::uint8_t> bytes;
    std::size_t noDataRecords = 0;  // address (02, 04) and start (03, 05) records read
};

// An address range, both ends included.
struct AddressSpan {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::size_t size() const { return last - first + 1; }
};

struct ImageReading {
    std::optional<HexImage> image;  // none: a byte given twice, differently
    std::uint32_t conflictAddress = 0;
};

// text: checked (CheckHexFile) with every record ended by CR LF. Extended
// segment and linear address records move the data after them; a byte
// given twice with the same value is taken once.
ImageReading imageFromRecords(std::string_view text);
HexImage imageFromBinary(std::string_view bytes, std::uint32_t offset);

// The runs of consecutive addresses, in address order.
std::vector<AddressSpan> imageRanges(const HexImage& image);
// From the lowest address to the highest; none for an empty image.
std::optional<AddressSpan> imageSpan(const HexImage& image);
// The data bytes in address order, gaps left out: what `hex info` and the
// board record hash.
std::string imageData(const HexImage& image);

// Adds `from` to `into`; the first address where they hold different
// bytes, and then `into` is left unchanged.
std::optional<std::uint32_t> mergeImage(HexImage& into, const HexImage& from);
// Gives every address of the span that has no byte the byte `fill`.
void fillGaps(HexImage& image, std::uint8_t fill);

// Intel HEX: records of 16 data bytes within runs, an extended linear
// address record before data at 64 KiB and above, the end record; CR LF.
std::string intelHexText(const HexImage& image);
// One record with its CR LF, upper-case digits.
std::string intelHexRecord(std::uint32_t address, int type, std::string_view data);
// Raw binary over the image's span, gaps given `fill`.
std::string binaryOf(const HexImage& image, std::uint8_t fill);

}  // namespace qs
