// The CRC button: asks the loader for the CRC-16 of the range in the range
// fields (LoaderCommands::crc) and shows the answer as one terminal line.
// Also the two window steps every range command shares: the range as the
// fields give it, and what is shown once its wait has ended.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/main_thread.h"
#include "platform/shell.h"
#include "protocol/loader_commands.h"
#include "terminal/terminal.h"
#include "window/app_state.h"
#include "window/busy_state.h"
#include "window/main_controls.h"

namespace qs {

// How a CRC request ended, and the value the loader gave.
struct CrcResult {
    enum class Status {
        NotRun,      // range invalid or another operation under way: nothing sent
        NoResponse,  // no prompt
        NoValue,     // the reply holds no "="
        Value,       // `value` holds the loader's CRC
    };
    Status status = Status::NotRun;
    std::string value;  // the reply from two characters after "=" to its line end
};

class Crc {
public:
    Crc(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal, LoaderCommands& commands,
        BusyState& busy);

    // The terminal text for a CRC reply: "\r\nCRC-16 (range <begin>-<end>) = "
    // followed by the reply from two characters after its first "=" up to
    // its end or a zero byte. Nothing when the reply holds no "=".
    static std::optional<std::string> resultText(std::string_view reply, const RangeTexts& range);

    // Any thread: the range fields as they go into a command (rangeField),
    // read on the main thread.
    RangeTexts fieldRange();
    // Any thread, once a range command's wait has ended: no prompt, the
    // warning box "No response from the Q52\r\nTry resetting the loader";
    // then the terminal gets the focus. Both on the main thread; a worker
    // waits for them.
    void showRangeAnswered(bool prompt);

    // Main thread. Invalid range: the line "The range entered is not valid,
    // cannot perform CRC", nothing sent. Otherwise "C " (Flash) or "CX "
    // (any other type); on a prompt the reply is taken whole and shown as
    // the result line, or, when it holds no "=", as the line "Could not get
    // CRC, response from Q52:\r\n" followed by the raw reply. While
    // another operation is under way it is refused and nothing is sent.
    CrcResult CRCButtonClick() { return crcOf(state_.memoryType); }
    // The same on `memory` (the command line's job), whatever the label says.
    CrcResult crcOf(MemoryType memory);

private:
    // Runs fn on the main thread: at once when already there, else handed
    // over and waited for.
    void onMain(const std::function<void()>& fn);
    void focusTerminal();

    MainControls& ui_;
    AppState& state_;
    MainThread& main_;
    Shell& shell_;
    Terminal& terminal_;
    LoaderCommands& commands_;
    BusyState& busy_;
};

}  // namespace qs
