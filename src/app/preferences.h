// The preferences file "Quillstar_config": window and dialog positions, the
// two list selections, the two folders, the last hex file and the port names.
//
// Format (no header, no version): twelve signed 32-bit big-endian integers
// (main window left, top, outer height, outer width; port selection, add and
// remove dialogs' top and left; baud and port list positions, -1 for none),
// then LogDirectory, FileDirectory and LastHexFile each followed by one zero
// byte, then every port name followed by ":". At most 1000 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"

namespace qs {

class TForm1;

inline constexpr const char* kPreferencesFileName = "Quillstar_config";
inline constexpr std::size_t kPreferencesMaxBytes = 1000;
inline constexpr std::size_t kPreferencesIntegersBytes = 48;

struct PreferencesRecord {
    enum Field {
        MainLeft,
        MainTop,
        MainHeight,
        MainWidth,
        SelectTop,
        SelectLeft,
        AddTop,
        AddLeft,
        RemoveTop,
        RemoveLeft,
        BaudIndex,
        PortIndex,
        kFieldCount
    };
    std::array<std::int32_t, kFieldCount> fields{};
    // Absent in a file of 48 or 49 bytes: the caller keeps its folders and
    // uses the default port names.
    bool hasTexts = false;
    std::string logDirectory, fileDirectory, lastHexFile;
    std::vector<std::string> portNames;
};

// Reads a record from the file's bytes (only the first 1000 count). Nothing
// for fewer than 48 bytes.
std::optional<PreferencesRecord> decodePreferences(std::string_view bytes);

// Builds the file's bytes, never more than 1000. When the record would be
// longer, port names are left out from the first one that does not fit on,
// so the list keeps its order and no name is cut; a folder or file text that
// would not fit with the integers is stored empty rather than cut.
std::string encodePreferences(const PreferencesRecord& record);

// Start-up: reads the file in the working directory into the window (the
// note box when there is none; the defaults when it is too short). A
// window's or dialog's stored place that cannot be shown on `screens`
// (window_placement.h) is not taken: that window keeps its design place.
void readPreferences(TForm1& form, std::span<const Bounds> screens);

// Exit: writes the window's state to StartDirectory's file. The record goes
// to a temporary file in the same folder that then replaces the old one, so
// a failure leaves the previous file as it was. Returns whether it was saved;
// on failure the warning box has been shown.
bool writePreferences(TForm1& form);

inline constexpr const char* kNoPreferencesNote =
    "Note: Information on constructing the PC to TX9Q52 interface, as well as supported crystal frequencies, is "
    "contained in the Help file.";
inline constexpr const char* kPreferencesNotSaved =
    "Could not save preferences!\r\nDefault preferences will be loaded on next start-up";

}  // namespace qs
