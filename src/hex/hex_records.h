// Which records of a checked hex file go to the chip. The TX9Q52 has 16-bit
// addresses and its loader answers R to every record type but data (00)
// and end (01), yet tools write others that carry no data: srec_cat starts
// a file with an extended linear address record (04) of upper address 0,
// and start address records (03, 05) name an entry point. Those are left
// out before the transfer; a file whose extended addresses move data to 64
// KiB or above cannot be loaded and is refused before anything is sent.
#pragma once

#include <cstdint>
#include <string>

namespace qs {

// Addresses the chip's loader can be given: 0x0000 to 0xFFFF.
inline constexpr std::uint32_t kChipAddressSpace = 0x10000;

struct ChipRecords {
    bool fits = true;  // no data byte lies at kChipAddressSpace or above
    // When it does not fit: the first such address, in the order of the file.
    std::uint32_t firstAddressBeyond = 0;
};

// text: a text that CheckHexRecords (or CheckHexFile) has passed and
// normalised. Record by record:
//  - extended segment (02) and extended linear (04) address records with two
//    data bytes set the base of the data records after them (upper address
//    x 16 for 02, x 65536 for 04); with upper address 0 they are dropped;
//  - start address records (03, 05) are dropped;
//  - a data record (00) whose bytes, at base + address (the address counted
//    modulo 65536 within the base), reach kChipAddressSpace makes the text
//    not fit;
//  - every other record stays, the end record (01) included, as do address
//    records of another length and those with a non-zero upper address (the
//    loader refuses them with R).
// When the text fits, the dropped records are cut out (each with its line
// end) and the others stay as they were; a text with nothing to drop is not
// copied. When it does not fit, text is left unchanged.
ChipRecords dropNoDataRecords(std::string& text);

// text: a text that CheckHexRecords (or CheckHexFile) has passed. The check
// takes whatever follows a record's CR for its LF, and lets the last record
// end without CR LF or with the CR alone; the loader answers a record only
// once its LF has come, and the file loader waits for an answer only after
// an LF it sent. So each record's line end becomes CR LF: the character
// after a CR is made an LF, and what the last record lacks is added.
// Returns whether the text changed.
bool endEveryRecordWithCrLf(std::string& text);

// The error box of the file loader for a text that does not fit:
// "File holds data beyond the chip's address space\r\nFirst address: 0x10000".
std::string beyondAddressSpaceMessage(std::uint32_t firstAddress);

}  // namespace qs
