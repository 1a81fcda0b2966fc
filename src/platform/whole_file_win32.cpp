#include <windows.h>

#include <new>
#include <stdexcept>

#include "platform/whole_file.h"

namespace qs {

WholeFile readWholeFile(const std::string& path) {
    WholeFile file;
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; a device
    // (NUL, COM1) opens but is no disk file.
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return file;
    LARGE_INTEGER size{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)) {
        ::CloseHandle(handle);
        return file;
    }
    file.status = WholeFile::Status::Short;
    try {
        file.bytes.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        ::CloseHandle(handle);
        return file;  // larger than the memory at hand: cannot be read whole
    } catch (const std::length_error&) {
        ::CloseHandle(handle);
        return file;
    }
    // ReadFile takes at most 4 GiB a call.
    std::size_t done = 0;
    while (done < file.bytes.size()) {
        const std::size_t left = file.bytes.size() - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!::ReadFile(handle, file.bytes.data() + done, chunk, &got, nullptr) || got == 0) break;
        done += got;
    }
    ::CloseHandle(handle);
    if (done != file.bytes.size()) {
        std::string().swap(file.bytes);
        return file;
    }
    file.status = WholeFile::Status::Read;
    return file;
}

}  // namespace qs
