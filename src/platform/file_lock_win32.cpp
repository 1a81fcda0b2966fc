/*
 * Locks files with LockFileEx and appends lines under that lock. FileLock and appendToFile both go
 * through lockedOpen, which yields a handle only once the lock is held and closes the file when
 * locking fails.
 */
#include <windows.h>

#include "platform/file_lock.h"

namespace qs {
namespace {

HANDLE lockedOpen(const std::string& path, DWORD access) {
    HANDLE file = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    OVERLAPPED whole{};
    // The zeroed OVERLAPPED starts the range at offset 0, and the largest length covers the file
    // however it grows. Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the other holder.
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return file;
    ::CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

FileLock::FileLock(const std::string& path) {
    HANDLE file = lockedOpen(path, GENERIC_READ | GENERIC_WRITE);
    handle_ = file == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(file);
}

FileLock::~FileLock() {
    // Closing the handle drops the lock.
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle_)));
}

bool appendToFile(const std::string& path, std::string_view line, std::string_view headerWhenEmpty) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA puts the write at the file's end, so nothing seeks
    // first.
    HANDLE file = lockedOpen(path, FILE_APPEND_DATA | GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    LARGE_INTEGER size{};
    if (!headerWhenEmpty.empty() && ::GetFileSizeEx(file, &size) && size.QuadPart == 0) bytes = headerWhenEmpty;
    bytes += line;
    DWORD written = 0;
    const bool wrote = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    return ::CloseHandle(file) && wrote;
}

}  // namespace qs
