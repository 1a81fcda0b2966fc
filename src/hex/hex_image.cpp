/*
 * Converts between hex records, raw binary and a map from address to byte, and works on that map.
 * Reading resolves address records into full 32-bit addresses, so the other functions deal with
 * plain addresses only. The map's ordering is what they build on: runs, the span and the data come
 * out in address order without sorting. Writing splits the runs into records again and puts the
 * address records back.
 */
#include "hex/hex_image.h"

#include "hex/hex_record_fields.h"

namespace qs {
namespace {

using namespace hexrec;

constexpr std::size_t kBytesPerRecord = 16;

// Appends two digits and adds the value to the caller's running sum. Only the low 8 bits are
// written, so a record's data must not exceed 255 bytes or its count would be cut.
void putByte(std::string& line, unsigned value, unsigned& sum) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    line += kDigits[(value >> 4) & 0xF];
    line += kDigits[value & 0xF];
    sum += value;
}

}  // namespace

// The checksum is the two's complement of the low byte of the sum over count, address, type and
// data. For type 04 with data 00 01 the sum is 02 + 04 + 01 = 07, so the checksum is F9. Only the
// low 16 bits of address are written.
std::string intelHexRecord(std::uint32_t address, int type, std::string_view data) {
    std::string line(1, ':');
    unsigned sum = 0;
    putByte(line, static_cast<unsigned>(data.size()), sum);
    putByte(line, (address >> 8) & 0xFF, sum);
    putByte(line, address & 0xFF, sum);
    putByte(line, static_cast<unsigned>(type), sum);
    for (char c : data) putByte(line, static_cast<unsigned char>(c), sum);
    unsigned ignored = 0;
    putByte(line, (0x100 - (sum & 0xFF)) & 0xFF, ignored);
    return line + "\r\n";
}

ImageReading imageFromRecords(std::string_view text) {
    ImageReading reading;
    HexImage image;
    std::uint32_t base = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Fields r = readFields(text, at);
        if (r.type == kData) {
            for (int i = 0; i < r.count; ++i) {
                // The offset wraps within its 64 KiB before the base is added: base 0x10000 with
                // record address 0xFFFF puts the second byte at 0x10000, not 0x20000.
                const std::uint32_t address = base + ((r.address + static_cast<std::uint32_t>(i)) & kOffsetMask);
                const auto value = static_cast<std::uint8_t>(ParseHex(text, at + kDataAt + 2 * i, 2));
                // emplace leaves a byte already held as it was, so a repeat with the same value
                // changes nothing and a different value ends the reading without an image.
                const auto [where, added] = image.bytes.emplace(address, value);
                if (!added && where->second != value) {
                    reading.conflictAddress = address;
                    return reading;
                }
            }
        } else if (r.type != kEnd) {
            ++image.noDataRecords;
            if (isAddressRecord(r)) base = addressBase(text, at, r);
        }
        at += r.chars;
    }
    reading.image = std::move(image);
    return reading;
}

HexImage imageFromBinary(std::string_view bytes, std::uint32_t offset) {
    HexImage image;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        image.bytes.emplace_hint(image.bytes.end(), offset + static_cast<std::uint32_t>(i),
                                 static_cast<std::uint8_t>(bytes[i]));
    return image;
}

// Extends the last range while addresses follow on, else opens a new one: bytes at 0x10, 0x11 and
// 0x20 give 0x10-0x11 and 0x20-0x20.
std::vector<AddressSpan> imageRanges(const HexImage& image) {
    std::vector<AddressSpan> ranges;
    for (const auto& [address, value] : image.bytes) {
        if (!ranges.empty() && ranges.back().last + 1 == address)
            ranges.back().last = address;
        else
            ranges.push_back({address, address});
    }
    return ranges;
}

std::optional<AddressSpan> imageSpan(const HexImage& image) {
    if (image.bytes.empty()) return std::nullopt;
    return AddressSpan{image.bytes.begin()->first, image.bytes.rbegin()->first};
}

std::string imageData(const HexImage& image) {
    std::string data;
    data.reserve(image.bytes.size());
    for (const auto& [address, value] : image.bytes) data += static_cast<char>(value);
    return data;
}

// Compares everything before inserting anything, which is what leaves `into` unchanged on a
// conflict. The insert skips addresses already held, and by then those are known to be equal.
std::optional<std::uint32_t> mergeImage(HexImage& into, const HexImage& from) {
    for (const auto& [address, value] : from.bytes) {
        const auto held = into.bytes.find(address);
        if (held != into.bytes.end() && held->second != value) return address;
    }
    into.bytes.insert(from.bytes.begin(), from.bytes.end());
    into.noDataRecords += from.noDataRecords;
    return std::nullopt;
}

void fillGaps(HexImage& image, std::uint8_t fill) {
    const auto span = imageSpan(image);
    if (!span) return;
    // emplace keeps bytes that exist. The last address holds a byte already, so stopping before it
    // misses nothing and also ends correctly at 0xFFFFFFFF.
    for (std::uint32_t address = span->first; address != span->last; ++address) image.bytes.emplace(address, fill);
}

std::string intelHexText(const HexImage& image) {
    std::string text;
    std::uint32_t upper = 0;
    for (const AddressSpan& run : imageRanges(image)) {
        auto byte = image.bytes.find(run.first);
        // Counted in 64 bits so that a run ending at 0xFFFFFFFF can step past its end. A run
        // 0xFFF8-0x10007 becomes 8 bytes at FFF8, an address record with upper half 0001, then 8
        // bytes at 0000.
        for (std::uint64_t address = run.first; address <= run.last;) {
            const auto at = static_cast<std::uint32_t>(address);
            if ((at >> 16) != upper) {
                upper = at >> 16;
                const char base[2] = {static_cast<char>(upper >> 8), static_cast<char>(upper & 0xFF)};
                text += intelHexRecord(0, kExtendedLinearAddress, {base, 2});
            }
            // A record ends at the run's end and at a 64 KiB boundary.
            const std::uint64_t end = std::min<std::uint64_t>(
                {std::uint64_t{run.last} + 1, address + kBytesPerRecord, (std::uint64_t{upper} + 1) << 16});
            std::string data;
            for (; address < end; ++address, ++byte) data += static_cast<char>(byte->second);
            text += intelHexRecord(at & kOffsetMask, kData, data);
        }
    }
    return text + intelHexRecord(0, kEnd, {});
}

std::string binaryOf(const HexImage& image, std::uint8_t fill) {
    const auto span = imageSpan(image);
    if (!span) return {};
    std::string bytes(span->size(), static_cast<char>(fill));
    for (const auto& [address, value] : image.bytes) bytes[address - span->first] = static_cast<char>(value);
    return bytes;
}

}  // namespace qs
