// An Intel HEX file as the file loader takes it: read whole, checked and
// normalised (CheckHexFile, long records split), every record ended by CR LF
// (endEveryRecordWithCrLf), and the records the chip cannot take dropped
// (dropNoDataRecords). The file loader runs it after
// the file is chosen; the command line runs it before it opens any port, so
// a bad file is refused with the same message before anything is sent.
#pragma once

#include <string>

namespace qs {

struct CheckedHexFile {
    enum class Status {
        Ready,      // `text` is what goes to the loader
        NotOpened,  // missing, unreadable or not a regular file
        Short,      // fewer bytes came than the file's size
        Invalid,    // fails the record check, or holds data beyond 64 KiB
    };
    Status status = Status::NotOpened;
    std::string text;     // Ready: the normalised text
    std::string message;  // Invalid: the file loader's error box text
};

// Any thread; touches nothing but the file, which is closed on return.
CheckedHexFile readCheckedHexFile(const std::string& path, bool fixChecksums);

}  // namespace qs
