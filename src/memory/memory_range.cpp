/*
 * Keeps AppState and the window's controls in step for the address range, the memory type and the
 * checksum option. Type changes all pass through Label_MemoryTypeClick, which advances the type by
 * one and updates label, menu and buttons together; the three menu handlers only prepare the type
 * it starts from.
 */
#include "memory/memory_range.h"

namespace qs {
namespace {

// Indexed by MemoryType.
constexpr const char* kTypeHints[] = {
    "Double click to change to External",
    "Double click to change to Encryption",
    "Double click to change to Flash",
};

// Must match the number of hints, of radio items and of MemoryType values, as one index serves all
// three.
constexpr int kTypeCount = 3;

}  // namespace

MemoryRange::MemoryRange(MainControls& ui, AppState& state) : ui_(ui), state_(state) {}

// The qs:: prefix is needed: without it the member would find itself and recurse.
bool MemoryRange::rangeIsValid(std::string_view begin, std::string_view end) { return qs::rangeIsValid(begin, end); }

void MemoryRange::ValidateRange() {
    bool valid = rangeIsValid(ui_.Range_Begin.text(), ui_.Range_End.text());
    state_.RangeValid = valid;
    ui_.Label3.setFontColour(valid ? colours::black : colours::red);
}

void MemoryRange::Label_MemoryTypeClick() {
    int next = (static_cast<int>(state_.memoryType.load()) + 1) % kTypeCount;
    state_.memoryType = static_cast<MemoryType>(next);
    const MemoryType type = static_cast<MemoryType>(next);
    ui_.Label_MemoryType.setCaption(std::string(memoryName(type)));
    ui_.Label_MemoryType.setHint(kTypeHints[next]);
    MenuItem* items[kTypeCount] = {&ui_.Flash1, &ui_.External1, &ui_.Encryption1};
    MainControls::checkRadio(*items[next], ui_.MemoryType1);
    const bool readable = canReadBack(type);
    ui_.DumpButton.setEnabled(readable);
    ui_.DisplayButton.setEnabled(readable);
    ui_.CRCButton.setEnabled(readable);
}

void MemoryRange::Flash1Click() {
    // Encryption is 2, so the advance gives (2 + 1) % 3 = 0, which is Flash.
    state_.memoryType = MemoryType::Encryption;
    Label_MemoryTypeClick();
}

void MemoryRange::External1Click() {
    state_.memoryType = MemoryType::Flash;
    Label_MemoryTypeClick();
}

void MemoryRange::Encryption1Click() {
    state_.memoryType = MemoryType::External;
    Label_MemoryTypeClick();
}

void MemoryRange::Fixbadchecksumsonload1Click() {
    ui_.Fixbadchecksumsonload1.setChecked(!ui_.Fixbadchecksumsonload1.checked());
    state_.FixChecksumsOnLoad = ui_.Fixbadchecksumsonload1.checked();
}

}  // namespace qs
