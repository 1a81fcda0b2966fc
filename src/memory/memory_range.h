// The address range and the memory type that CRC, dump, display, load and
// verify work on: the two range fields with their check after every change
// (RangeValid, "Range:" red or black), and MemoryType with Label_MemoryType
// and the radio items of the Options menu's Memory Type submenu. Nothing
// here talks to the chip.
//
// Also the Options menu's "Fix bad checksums on load" item, which the file
// loader reads through FixChecksumsOnLoad.
//
// Main thread only (handlers of controls). RangeValid and memoryType are
// atomics in AppState, so a worker may read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/address_range.h"
#include "window/app_state.h"
#include "window/main_controls.h"

namespace qs {

class MemoryRange {
public:
    static constexpr std::size_t kAddressDigits = qs::kAddressDigits;
    static constexpr std::int32_t kHighestAddress = qs::kHighestAddress;

    MemoryRange(MainControls& ui, AppState& state);

    // The loader layer's range rule (protocol/address_range.h).
    static bool rangeIsValid(std::string_view begin, std::string_view end);

    // Judges the two field texts: sets RangeValid and colours Label3 black,
    // or clears it and colours Label3 red.
    void ValidateRange();
    void Range_BeginOnChange() { ValidateRange(); }
    void Range_EndOnChange() { ValidateRange(); }
    // Every key is accepted; the check after the change judges the text.
    void Range_BeginKeyPress(char& /*key*/) {}
    void Range_EndKeyPress(char& /*key*/) {}

    // Advances MemoryType Flash -> External -> Encryption -> Flash and
    // applies the new type: label caption and hint, radio item, and the
    // enabled state of Dump, Display and CRC (set directly, busy or not).
    // Bound to both the click and the double click of Label_MemoryType.
    void Label_MemoryTypeClick();
    // Select a type directly: set the type before it in the cycle, then
    // advance, so the row is applied even when the type is already current.
    void Flash1Click();
    void External1Click();
    void Encryption1Click();

    // Flips the item's check mark, then FixChecksumsOnLoad follows it.
    void Fixbadchecksumsonload1Click();

private:
    MainControls& ui_;
    AppState& state_;
};

}  // namespace qs
