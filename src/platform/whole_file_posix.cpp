/*
 * Loads a regular file into a string with one read sized by fstat; the status starts at NotOpened,
 * becomes Short once the file proves regular, and Read only when every byte arrived.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <stdexcept>

namespace qs {
namespace {

// A file descriptor that closes itself.
class FileHandle {
public:
    explicit FileHandle(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

WholeFile readWholeFile(const std::string& path) {
    WholeFile file;
    FileHandle handle(path);
    struct stat info {};
    if (handle.fd() < 0 || ::fstat(handle.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return file;
    // Set ahead of the steps that can fail, so each early return below reports Short.
    file.status = WholeFile::Status::Short;
    const auto size = static_cast<std::size_t>(info.st_size);
    try {
        file.bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return file;  // larger than the memory at hand: cannot be read whole
    } catch (const std::length_error&) {
        return file;
    }
    // An empty file skips the read: 0 of 0 bytes counts as Read.
    const ssize_t got = size == 0 ? 0 : ::read(handle.fd(), file.bytes.data(), size);
    if (got < 0 || static_cast<std::size_t>(got) != size) {
        // The swap frees the buffer, which clear() may keep allocated.
        std::string().swap(file.bytes);
        return file;
    }
    file.status = WholeFile::Status::Read;
    return file;
}

}  // namespace qs
