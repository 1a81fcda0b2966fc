/*
 * Does the file operations with POSIX calls. replaceFile carries one `saved` flag through mode,
 * write, flush, close and rename: the first failure skips what follows except the close, and the
 * temporary file is then removed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"

namespace qs {

bool replaceFile(const std::string& path, std::string_view bytes) {
    // Beside the target, so that the rename stays within one file system, where it replaces the
    // old file in one step.
    std::string tempPath = path + ".XXXXXX";
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0) return false;
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this gives 0644.
    bool saved = ::fchmod(fd, 0666 & ~mask) == 0;
    std::size_t written = 0;
    // A write may take only part of the bytes; the next one goes on from there.
    while (saved && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            saved = false;
        else
            written += static_cast<std::size_t>(n);
    }
    // The new file must be on the disk before it replaces the old one.
    saved = saved && ::fsync(fd) == 0;
    // The close stands first in the expression so that it runs even after a failure.
    saved = (::close(fd) == 0) && saved;
    saved = saved && std::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!saved) ::unlink(tempPath.c_str());
    return saved;
}

std::string currentFolder() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

OutputFile::OutputFile(const std::string& path)
    : handle_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {}

bool OutputFile::isOpen() const { return handle_ >= 0; }

bool OutputFile::write(std::string_view bytes) {
    ssize_t n;
    do {
        n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    return n >= 0 && static_cast<std::size_t>(n) == bytes.size();
}

void OutputFile::close() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
}

TemporaryFile::TemporaryFile(const std::string& prefix) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
    // Without a temporary folder nothing is created, and path() stays empty.
    const int fd = ec ? -1 : ::mkstemp(pattern.data());
    if (fd < 0) return;
    ::close(fd);
    path_ = pattern;
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace qs
