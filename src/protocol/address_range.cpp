#include "protocol/address_range.h"

#include "hex/hex_check.h"

namespace qs {

bool rangeIsValid(std::string_view begin, std::string_view end) {
    if (!IsHexText(begin, kAddressDigits) || !IsHexText(end, kAddressDigits)) return false;
    // Both texts are hex and short, so ParseHex cannot fail; empty reads 0.
    const std::int32_t b = ParseHex(begin, 0, static_cast<int>(begin.size()));
    const std::int32_t e = ParseHex(end, 0, static_cast<int>(end.size()));
    return e <= kHighestAddress && e >= b;
}

}  // namespace qs
