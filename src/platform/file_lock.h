// What the serial counter and the board record need to be safe when ports
// and processes run at once, and when a process is killed: a lock on a file
// that the system drops with the process, and a line appended in one write
// (file_lock_posix.cpp: flock and O_APPEND; file_lock_win32.cpp: LockFileEx).
#pragma once

#include <string>
#include <string_view>

namespace qs {

// An exclusive lock on the file at `path` (created when missing), held from
// construction, which waits for it, until destruction.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return handle_ != -1; }

private:
    long long handle_;  // a descriptor, or a HANDLE's value; -1 when none
};

// Appends `line` to the file at `path` (created when missing) in one write,
// under the file's own lock; `headerWhenEmpty` goes before it, in the same
// write, when the file is empty. False when the file could not be opened or
// the write was short.
bool appendToFile(const std::string& path, std::string_view line, std::string_view headerWhenEmpty = {});

}  // namespace qs
