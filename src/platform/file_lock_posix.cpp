/*
 * Locks files with flock and appends lines under that lock. FileLock and appendToFile both go
 * through lockedOpen, which yields a descriptor only once the lock is held.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_lock.h"

namespace qs {
namespace {

int lockedOpen(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    int locked;
    do {
        // The wait for another holder can be broken by a signal, which is no refusal, so it starts
        // again.
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

FileLock::FileLock(const std::string& path) : handle_(lockedOpen(path, O_RDWR)) {}

FileLock::~FileLock() {
    // Closing the descriptor drops the lock.
    if (handle_ != -1) ::close(static_cast<int>(handle_));
}

bool appendToFile(const std::string& path, std::string_view line, std::string_view headerWhenEmpty) {
    const int fd = lockedOpen(path, O_WRONLY | O_APPEND);
    if (fd < 0) return false;
    struct stat info {};
    std::string bytes;
    // Looked at only under the lock: of two writers that meet an empty file, the second sees the
    // first one's bytes and adds no header.
    if (!headerWhenEmpty.empty() && ::fstat(fd, &info) == 0 && info.st_size == 0) bytes = headerWhenEmpty;
    bytes += line;
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return closed && n >= 0 && static_cast<std::size_t>(n) == bytes.size();
}

}  // namespace qs
