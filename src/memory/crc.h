// The CRC button: asks the loader for the CRC-16 of the range in the range
// fields and shows the answer as one terminal line. Also SendRangeCommand,
// which sends any "prefix begin end\r\n" command; the dump worker sends its
// command through it too.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/main_controls.h"
#include "hexload/busy_state.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "protocol/command_channel.h"
#include "terminal/terminal.h"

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
    // The range as it went into a command: trimmed field texts, "0" for empty.
    struct RangeTexts {
        std::string begin;
        std::string end;
    };

    Crc(MainControls& ui, AppState& state, MainThread& main, Shell& shell, Terminal& terminal, CommandChannel& channel,
        BusyState& busy);

    // A field text as it goes into a command: leading and trailing blanks
    // and control characters (bytes up to 0x20) removed, case kept, "0"
    // when nothing is left.
    static std::string commandField(std::string_view fieldText);

    // The terminal text for a CRC reply: "\r\nCRC-16 (range <begin>-<end>) = "
    // followed by the reply from two characters after its first "=" up to
    // its end or a zero byte. Nothing when the reply holds no "=".
    static std::optional<std::string> resultText(std::string_view reply, const RangeTexts& range);

    // Sends prefix (with its trailing blank), the two field texts as
    // commandField gives them, a blank between them and CR LF, and waits for
    // the prompt with an idle time-out of loader::kCommandTimeout. Prompt: the
    // terminal gets the focus, true. No prompt: the warning box "No response
    // from the Q52\r\nTry resetting the loader", then the focus, false.
    // RangeValid is not checked here. `used` receives the range texts sent.
    //
    // Any thread. On a worker, reading the fields, the box and the focus are
    // carried out on the main thread (the worker waits for each); the
    // command is sent and waited for on the calling thread. `proceed`: as
    // for SendCommandAndWait.
    bool SendRangeCommand(std::string_view prefix, RangeTexts* used = nullptr,
                          const std::atomic<bool>* proceed = nullptr);

    // Main thread. Invalid range: the line "The range entered is not valid,
    // cannot perform CRC", nothing sent. Otherwise "C " (Flash) or "CX "
    // (any other type); on a prompt the reply is taken whole and shown as
    // the result line, or, when it holds no "=", as the line "Could not get
    // CRC, response from Q52:\r\n" followed by the raw reply. While
    // another operation is under way it is refused and nothing is sent.
    CrcResult CRCButtonClick();

    // The CRC a reply gives: from two characters after its first "=" up to
    // the next CR, LF, ">" or zero byte. Nothing when it holds no "=".
    static std::optional<std::string> valueOf(std::string_view reply);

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
    CommandChannel& channel_;
    BusyState& busy_;
};

}  // namespace qs
