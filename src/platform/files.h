// The few file operations whose system calls differ between Linux and
// Windows (files_posix.cpp, files_win32.cpp): what must reach the disk whole
// or be written in one call, the start folder and a private temporary file.
#pragma once

#include <string>
#include <string_view>

namespace qs {

// Replaces the file at `path` with `bytes` in one step: written beside it
// under a temporary name, flushed to the disk, then renamed over it, so that
// a crash never leaves half a file. False when a step failed; the old file
// is then as it was and the temporary one is gone.
bool replaceFile(const std::string& path, std::string_view bytes);

// The folder the program was started in; empty when the system cannot say.
std::string currentFolder();

// A file created (or emptied) on construction and closed on destruction.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const;
    // One write call; a short write is a failure like an error.
    bool write(std::string_view bytes);
    void close();

private:
    long long handle_;  // a descriptor, or a HANDLE's value; -1 when closed
};

// A new empty file of our own in the temporary folder, removed with the
// object; path() is empty when none could be made.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& prefix);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace qs
