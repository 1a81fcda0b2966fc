// The register panel: ten special function registers of the chip, read with
// the loader's "R" command (UPDATE) and changed with "W" commands (WRITE).
// Each register's label shows while the operator types whether the edit
// holds a valid value (green) or not (red), and turns black once WRITE has
// handled it. Everything here runs on the main thread; a worker that needs
// UPDATE (the file loader) hands the call to the main thread and waits.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "protocol/loader_commands.h"
#include "window/main_controls.h"

namespace qs {

class Shell;
class Terminal;

class RegisterPanel {
public:
    static_assert(kRegisterCount == MainControls::kRegisterCount);

    RegisterPanel(MainControls& ui, Shell& shell, Terminal& terminal, LoaderCommands& commands);
    RegisterPanel(const RegisterPanel&) = delete;
    RegisterPanel& operator=(const RegisterPanel&) = delete;

    // Change event of edit `index` (Register_LBChange .. Register_FCNTLChange).
    // Ignored while UPDATE fills the edits. Otherwise marks the register
    // modified (enabling WRITE) and colours its label green for a valid value,
    // red for an invalid one.
    void RegisterChange(std::size_t index);

    // UPDATE: reads the ten registers with "R" and fills the edits from the
    // answer, from its "LB:" on, each value being the two characters after
    // each of the next ten colons. No prompt: warning box, edits untouched.
    // An answer it cannot read (no "LB:", or fewer colons than values before
    // it ends): error box and the answer dumped to the terminal; edits filled
    // before that keep their new texts. Modified flags, WRITE and the label
    // colours are left as they are. Returns whether all ten values were read.
    bool UpdateRegistersButtonClick();
    // What UPDATE shows of a read: the edits filled, and for a failed read
    // its box (and the answer in the terminal). Returns whether all ten
    // values were read. The file loader's recovery shows its read this way.
    bool showRegisterReply(const RegisterReply& reply);

    // WRITE: for each modified register in order, clears its flag, turns its
    // label black and, when its value is valid, sends "W <name> <value>"; a
    // command without prompt is reported in the terminal and the next one goes
    // on. Then UPDATE, and WRITE is disabled. Returns whether every command
    // and the UPDATE got their prompt and answer.
    bool WriteRegistersButtonClick();

    // The ten label clicks: WRITE when it is enabled, else UPDATE when that is
    // enabled, else nothing.
    void WriteOrUpdateRegisters();

    bool registerModified(std::size_t index) const { return registerModified_[index]; }
    bool updatingRegisters() const { return updatingRegisters_; }

private:
    // An answer UPDATE cannot read: error box, the answer dumped to the
    // terminal, focus back to it.
    void reportUnparsable(const std::string& answer);
    void focusTerminal();

    MainControls& ui_;
    Shell& shell_;
    Terminal& terminal_;
    LoaderCommands& commands_;

    std::array<bool, kRegisterCount> registerModified_{};
    bool updatingRegisters_ = false;
};

}  // namespace qs
