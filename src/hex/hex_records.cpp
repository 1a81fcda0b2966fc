/*
 * Makes checked hex text ready for the chip, in two passes that walk it record by record. The line
 * end pass goes first, since the other one copies or skips whole records including their CR LF.
 * Dropping also tracks the current base address and reports the first data byte beyond the chip's
 * address space.
 */
#include "hex/hex_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "hex/hex_check.h"
#include "hex/hex_record_fields.h"

namespace qs {

using namespace hexrec;

ChipRecords dropNoDataRecords(std::string& text) {
    ChipRecords result;
    std::uint32_t base = 0;
    // Built only from the first record dropped on; until then the kept
    // records are the text itself.
    std::string kept;
    bool dropping = false;

    for (std::size_t at = 0; at < text.size();) {
        const Fields r = readFields(text, at);
        const std::size_t chars = r.chars;
        bool drop = r.type == kStartSegmentAddress || r.type == kStartLinearAddress;
        if (isAddressRecord(r)) {
            base = addressBase(text, at, r);
            drop = base == 0;
        } else if (r.type == kData && base != 0) {
            for (int i = 0; i < r.count; ++i) {
                const std::uint32_t address = base + ((r.address + static_cast<std::uint32_t>(i)) & kOffsetMask);
                if (address >= kChipAddressSpace) {
                    result.fits = false;
                    result.firstAddressBeyond = address;
                    // Returning before the swap leaves text as it came, even if records were
                    // already being dropped.
                    return result;
                }
            }
        }

        // The first dropped record copies what precedes it; later ones are simply not appended.
        if (drop && !dropping) {
            kept.reserve(text.size());
            kept.append(text, 0, at);
            dropping = true;
        } else if (!drop && dropping) {
            kept.append(text, at, chars);
        }
        at += chars;
    }

    if (dropping) text.swap(kept);
    return result;
}

bool endEveryRecordWithCrLf(std::string& text) {
    bool changed = false;
    for (std::size_t at = 0; at < text.size();) {
        // The CR's place follows from the count: 11 characters plus two per data byte, so index 11
        // for a first record without data.
        const std::size_t cr =
            at + kRecordWithoutData - kLineEndChars + 2 * static_cast<std::size_t>(readFields(text, at).count);
        if (cr >= text.size()) {
            text += "\r\n";
            return true;
        }
        const std::size_t lf = cr + 1;
        if (lf == text.size()) {
            text += '\n';
            return true;
        }
        // The check accepts any character after the CR, so it is overwritten here with a real LF.
        if (text[lf] != '\n') {
            text[lf] = '\n';
            changed = true;
        }
        at = lf + 1;
    }
    return changed;
}

std::string beyondAddressSpaceMessage(std::uint32_t firstAddress) {
    char line[32];
    std::snprintf(line, sizeof line, "First address: 0x%05X", static_cast<unsigned>(firstAddress));
    return std::string("File holds data beyond the chip's address space\r\n") + line;
}

}  // namespace qs
