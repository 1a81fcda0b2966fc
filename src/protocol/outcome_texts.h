// The texts of the loader's outcomes that the window shows and the command
// line prints alike, kept in one place so that the two never drift apart.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "protocol/memory_type.h"

namespace qs::texts {

// LOADER, RELOAD and the command line when the loader gives no prompt.
inline constexpr std::array<std::string_view, 3> kNoLoaderLines{
    "No response on reset from the Q52", "Make sure the serial cable is connected, that you are using",
    "the right port, and have the correct voltage applied."};

inline constexpr char kEraseNoResponse[] = "Did not receive response from Q52";
inline constexpr char kEraseLongReply[] = "Loader may not have been brought up, try erasing again.";

inline constexpr char kHexNotOpened[] = "Could not open the hex file for reading!";
inline constexpr char kHexShortRead[] = "Could not read the entire file!";
inline constexpr char kLoadFailed[] = "File loading failed.";
inline constexpr char kVerifyFailed[] = "File verify failed.";
inline constexpr char kOperationCancelled[] = "Operation cancelled.";

// A range command (CRC, Dump, Display) without a prompt.
inline constexpr char kRangeNoResponse[] = "No response from the Q52\r\nTry resetting the loader";
inline constexpr char kCrcNoValue[] = "Could not get CRC, response from Q52:\r\n";

inline constexpr char kRegistersTimedOut[] =
    "Failed to read the registers\r\nRead timed out\r\nTry hitting the LOADER button";
inline constexpr char kRegistersUnparsable[] = "Could not parse the register data.\r\nDumping data to terminal";

// The file loader's recovery, when a reset did not bring the loader back.
inline constexpr char kLoaderNotReset[] = "Error: FCNTL reported bad value\r\nCould not reset the Q52.";

// Opening a port.
inline constexpr char kPortNotOpened[] = "Could not open Serial Port.\r\nMake sure no other application is using it";
inline constexpr char kGetStateFailed[] = "Failed to get CommState, try reopening the port.";
inline constexpr char kSetStateFailed[] = "Failed to SET CommState, try reopening the port.";

// Followed by the operation: "CRC", "Dump" or "Display".
inline constexpr char kRangeInvalid[] = "The range entered is not valid, cannot perform ";
// The window disables CRC, Dump and Display for memory it cannot read back.
inline std::string rangeNotAvailable(std::string_view operation, MemoryType memory) {
    return std::string(operation) + " is not available for " + std::string(memoryName(memory)) + " memory.";
}
inline constexpr char kNoDumpData[] = "Could not find start of data dump";
inline constexpr char kCreateFailed[] = "Failed to create file for writing.";
inline constexpr char kWriteFailed[] = "Failed to write to file.";
// A range read refused: the loader's "E"; its reply follows.
inline constexpr char kRangeRefused[] = "An error occurred, dumping all data:";
// A register write without its prompt; the command follows.
inline constexpr char kCommandFailed[] = "Failed to return from this command: ";

}  // namespace qs::texts
