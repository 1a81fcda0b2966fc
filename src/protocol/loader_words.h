// What the TX9Q52's ROM loader is sent and relies on, and every timing of the
// talk with it, named once for the window and the command line alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace qs::loader {

inline constexpr std::string_view kLineEnd = "\r\n";  // answered by the prompt alone
inline constexpr std::string_view kEraseCommand = "K\r\n";
inline constexpr std::string_view kBreak = "\x03";  // leaves load or verify mode
inline constexpr std::string_view kEndRecord = "\r\n:00000001FF\r\n";
inline constexpr std::uint8_t kPrompt = '>';

// Idle time-outs of a command's answer: ordinary commands, and the flash
// erase ("K").
inline constexpr std::chrono::milliseconds kCommandTimeout{1000};
inline constexpr std::chrono::milliseconds kEraseTimeout{10000};
// Idle time-outs are counted in whole steps of this length: a time-out T
// allows T / kWaitStep idle steps (integer division).
inline constexpr std::chrono::milliseconds kWaitStep{50};
// How long DTR is held at a level before the next step (a reset's pulse,
// and the loader's start after it).
inline constexpr std::chrono::milliseconds kDtrPause{200};
// From the load or verify command to the first record: the loader's echo
// of the command passes meanwhile.
inline constexpr std::chrono::milliseconds kCommandPause{200};
// Longest wait for a record's answer, ended early by the answer itself.
inline constexpr std::chrono::milliseconds kAnswerWait{20 * 50};
// After the loader's prompt, the longest time spent taking further prompts
// (one left from the port's last user, a late banner's).
inline constexpr std::chrono::milliseconds kLatePromptsTime{1000};
// Without a DTR line: how long a chip that resets as the port opens may take
// to greet with its banner and prompt.
inline constexpr std::chrono::milliseconds kGreetingWait{250};

}  // namespace qs::loader
