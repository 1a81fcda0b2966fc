/*
 * Overwrites bytes inside checked hex text and adds records for addresses that the text does not
 * cover. One walk over the data bytes serves both the query and the patch, giving the full address
 * and the position of the digits. Patching goes in a fixed order: digits in place, then checksums,
 * then insertion, because the insertion is the only step that moves text.
 */
#include "hex/hex_patch.h"

#include <vector>

#include "hex/hex_image.h"
#include "hex/hex_record_fields.h"

namespace qs {
namespace {

using namespace hexrec;

// Calls `held(address, digitsAt)` for each data byte of text, with where its
// two digits stand.
template <typename Held>
void forEachDataByte(std::string_view text, Held held) {
    std::uint32_t base = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Fields r = readFields(text, at);
        if (isAddressRecord(r)) base = addressBase(text, at, r);
        if (r.type == kData)
            for (int i = 0; i < r.count; ++i)
                held(base + ((r.address + static_cast<std::uint32_t>(i)) & kOffsetMask), at, kDataAt + 2 * i);
        at += r.chars;
    }
}

// Sums the digit pairs from the count up to the last data byte, leaving out the old checksum.
// Count 01, address 0010, type 00 and data FF sum to 0x110, so the new checksum is f0.
void rewriteChecksum(std::string& text, std::size_t at) {
    const Fields r = readFields(text, at);
    unsigned sum = 0;
    for (std::size_t i = kCountAt; i < kDataAt + 2 * static_cast<std::size_t>(r.count); i += 2)
        sum += static_cast<unsigned>(ParseHex(text, at + i, 2));
    char digits[2];
    WriteHexByte(static_cast<int>((0x100 - (sum & 0xFF)) & 0xFF), digits);
    text.replace(at + kDataAt + 2 * static_cast<std::size_t>(r.count), 2, digits, 2);
}

std::size_t endRecordAt(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Fields r = readFields(text, at);
        if (r.type == kEnd) return at;
        at += r.chars;
    }
    // Without an end record, new records go at the end of the text.
    return text.size();
}

}  // namespace

std::optional<std::uint32_t> firstHeldAddress(std::string_view text, std::uint32_t address, std::size_t size) {
    std::optional<std::uint32_t> first;
    forEachDataByte(text, [&](std::uint32_t at, std::size_t, std::size_t) {
        // Records may come in any address order, so the walk goes on to the end and keeps the
        // lowest match. Testing at >= address first keeps the unsigned subtraction from wrapping.
        if (at >= address && at - address < size && (!first || at < *first)) first = at;
    });
    return first;
}

void patchHexText(std::string& text, std::uint32_t address, std::string_view bytes) {
    std::vector<bool> held(bytes.size(), false);
    std::vector<std::size_t> rewritten;
    forEachDataByte(text, [&](std::uint32_t at, std::size_t record, std::size_t digitsAt) {
        if (at < address || at - address >= bytes.size()) return;
        const std::size_t i = at - address;
        // Two digits replace two digits, so the record offsets and the view being walked stay
        // valid. An address held by several records is rewritten in each of them.
        WriteHexByte(static_cast<unsigned char>(bytes[i]), text.data() + record + digitsAt);
        held[i] = true;
        // Bytes of one record arrive together, so comparing with the last entry is enough to list
        // it once.
        if (rewritten.empty() || rewritten.back() != record) rewritten.push_back(record);
    });
    for (std::size_t record : rewritten) rewriteChecksum(text, record);
    // Bytes no record holds: one record for each run of them.
    HexImage unheld;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!held[i]) unheld.bytes.emplace(address + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(bytes[i]));
    std::string records;
    for (const AddressSpan& run : imageRanges(unheld)) {
        std::string data;
        for (std::uint32_t a = run.first; a <= run.last; ++a) data += static_cast<char>(unheld.bytes[a]);
        records += intelHexRecord(run.first, kData, data);
    }
    text.insert(endRecordAt(text), records);
}

}  // namespace qs
