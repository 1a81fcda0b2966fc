// The texts of the loader's outcomes that the window shows and the command
// line prints alike, kept in one place so that the two never drift apart.
#pragma once

#include <array>
#include <string_view>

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

// Followed by the operation: "CRC", "Dump" or "Display".
inline constexpr char kRangeInvalid[] = "The range entered is not valid, cannot perform ";
inline constexpr char kNoDumpData[] = "Could not find start of data dump";
inline constexpr char kCreateFailed[] = "Failed to create file for writing.";

}  // namespace qs::texts
