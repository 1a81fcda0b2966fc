// Putting bytes (a chip's serial number) into a checked Intel HEX text that
// goes to the chip: the records that hold those addresses are rewritten with
// new checksums, and addresses no record holds get records of their own
// before the end record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

// text: checked, every record ended by CR LF. The lowest address of
// [address, address + size) that a data record of text holds.
std::optional<std::uint32_t> firstHeldAddress(std::string_view text, std::uint32_t address, std::size_t size);

// Puts `bytes` at `address` (within 64 KiB with them) into text.
void patchHexText(std::string& text, std::uint32_t address, std::string_view bytes);

}  // namespace qs
