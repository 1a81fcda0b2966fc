/*
 * Does the file operations with Win32 calls. replaceFile writes, flushes and closes a temporary
 * file before moving it over the target, and deletes it when a step fails. OutputFile keeps its
 * HANDLE as a number, with -1 for closed, and asHandle turns it back for each call.
 */
#include <windows.h>


#include "platform/files.h"

namespace qs {
namespace {

HANDLE asHandle(long long value) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value)); }

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so larger data goes out in pieces of at most 1 GiB: 2.5
        // GiB takes at least three calls.
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

bool replaceFile(const std::string& path, std::string_view bytes) {
    // The process id keeps two processes that replace the same file from sharing a temporary one.
    const std::string tempPath = path + ".new" + std::to_string(::GetCurrentProcessId());
    HANDLE file = ::CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The new file must be on the disk before it replaces the old one.
    bool saved = writeAll(file, bytes) && ::FlushFileBuffers(file);
    // Closed before the move: the handle was opened without sharing, so the file could not be
    // renamed while it is open.
    saved = ::CloseHandle(file) && saved;
    saved = saved && ::MoveFileExA(tempPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!saved) ::DeleteFileA(tempPath.c_str());
    return saved;
}

std::string currentFolder() {
    char buf[MAX_PATH * 4];
    const DWORD n = ::GetCurrentDirectoryA(sizeof buf, buf);
    // When the buffer is too small the call returns the size it needs, not a length written, so
    // such a result gives the empty string too.
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

OutputFile::OutputFile(const std::string& path)
    : handle_(reinterpret_cast<intptr_t>(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))) {
    if (asHandle(handle_) == INVALID_HANDLE_VALUE) handle_ = -1;
}

bool OutputFile::isOpen() const { return handle_ != -1; }

bool OutputFile::write(std::string_view bytes) {
    DWORD written = 0;
    return ::WriteFile(asHandle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

void OutputFile::close() {
    if (handle_ != -1) ::CloseHandle(asHandle(handle_));
    // Makes a second close(), or the destructor after an explicit one, do nothing.
    handle_ = -1;
}

TemporaryFile::TemporaryFile(const std::string& prefix) {
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD n = ::GetTempPathA(sizeof folder, folder);
    // GetTempFileNameA creates the file, with a name no other call gets.
    if (n == 0 || n > MAX_PATH || ::GetTempFileNameA(folder, prefix.c_str(), 0, name) == 0) return;
    // Set only once the file exists, so the destructor deletes nothing that was not made here.
    path_ = name;
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) ::DeleteFileA(path_.c_str());
}

}  // namespace qs
