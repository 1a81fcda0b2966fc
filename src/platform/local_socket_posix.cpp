/*
 * Carries bytes between processes of one machine over a Unix stream socket whose path is derived
 * from a port's device. listenLocal() binds the path and gives a listener, whose accept() turns a
 * client into a connection; connectLocal() gives the client's end, of the same type. Listener and
 * connection each pair their socket with an eventfd and poll() both, so that another thread can
 * end a wait by writing to the eventfd.
 */
#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/local_endpoint_name.h"
#include "platform/local_socket.h"
#include "platform/serial_device.h"

namespace qs {
namespace {

// With XDG_RUNTIME_DIR=/run/user/1000 this is /run/user/1000/quillstar; with it unset, empty or
// relative, user 1000 gets /tmp/quillstar-1000.
std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime != nullptr && runtime[0] == '/' ? std::string(runtime) + "/quillstar"
                                                                 : "/tmp/quillstar-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

bool addressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the closing null: with Linux's 108 bytes, a path of 107 fits and one
    // of 108 is refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int connectTo(const std::string& path) {
    sockaddr_un address;
    if (!addressOf(path, address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class PosixConnection final : public LocalConnection {
public:
    PosixConnection(int fd, int wakeFd) : fd_(fd), wake_(wakeFd) {}
    ~PosixConnection() override {
        ::close(fd_);
        ::close(wake_);
    }

    bool writeAll(std::string_view bytes) override {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a vanished peer into an EPIPE error here instead of a SIGPIPE,
            // which by default ends the process. send() may take only part of the bytes, so the
            // loop goes on with the rest.
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    long read(char* buffer, std::size_t size, std::chrono::milliseconds timeout) override {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        int ready;
        while ((ready = ::poll(fds, 2, timeout.count() < 0 ? -1 : static_cast<int>(timeout.count()))) < 0 &&
               errno == EINTR) {
        }
        if (ready < 0) return kFailed;
        if (ready == 0) return kTimedOut;
        // The wake goes before data: bytes that arrived with it stay in the socket for the next
        // read(). Reading the eventfd zeroes its count, so three wakes before one read() give a
        // single kWoken.
        if (fds[1].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
            return kWoken;
        }
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        // A reset counts as the peer's end, like the 0 that recv() gives after an orderly close.
        if (n < 0) return errno == ECONNRESET ? 0 : kFailed;
        return static_cast<long>(n);
    }

    void wake() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }

    // From another thread too: a send() waiting for room fails at once
    // (EPIPE) and poll() sees the end; the descriptor stays until the object
    // goes, so no other file can take its number meanwhile.
    void shutdown() override { ::shutdown(fd_, SHUT_RDWR); }

    bool peerIsSameUser() override {
        ucred peer{};
        socklen_t size = sizeof peer;
        return ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
    }

private:
    int fd_;
    int wake_;
};

// Takes over fd: it is closed here when no eventfd can be made, otherwise by the connection's
// destructor.
std::unique_ptr<LocalConnection> connectionOf(int fd) {
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixConnection>(fd, wakeFd);
}

class PosixListener final : public LocalListener {
public:
    PosixListener(int fd, int stopFd, std::string path) : fd_(fd), stop_(stopFd), path_(std::move(path)) {}
    ~PosixListener() override {
        ::unlink(path_.c_str());
        ::close(fd_);
        ::close(stop_);
    }

    std::unique_ptr<LocalConnection> accept() override {
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return nullptr;
            }
            // stop_ is never read, so it stays readable and later calls of accept() return null
            // too.
            if (fds[1].revents != 0) return nullptr;
            const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) return connectionOf(fd);
            // An interrupted call or a client that gave up does not end the listening; the loop
            // waits again.
            if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN) return nullptr;
        }
    }

    void stop() override {
        // Gone from the folder at once: the window may end the process
        // right after, without this object's destructor.
        ::unlink(path_.c_str());
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    }

private:
    int fd_;
    int stop_;
    std::string path_;
};

}  // namespace

std::string localEndpointForPort(const std::string& portName) {
    const std::string device = devicePathForPort(portName);
    char resolved[PATH_MAX];
    // realpath() fails for a device that is not there; its unresolved path is then the key.
    const std::string key = ::realpath(device.c_str(), resolved) != nullptr ? std::string(resolved) : device;
    return runtimeFolder() + "/" + portEndpointName(key) + ".sock";
}

std::unique_ptr<LocalListener> listenLocal(const std::string& endpoint) {
    sockaddr_un address;
    if (!addressOf(endpoint, address)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // Whoever listened here before is gone or has lost the port to us.
    ::unlink(endpoint.c_str());
    // bind() creates the socket file with 0777 less this mask, which is 0600, so it is not open
    // wider even before the chmod(). The mask belongs to the whole process and is put back right
    // after.
    const mode_t previous = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previous);
    const int stopFd = bound ? ::eventfd(0, EFD_CLOEXEC) : -1;
    if (!bound || ::chmod(endpoint.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 || stopFd < 0) {
        if (stopFd >= 0) ::close(stopFd);
        if (bound) ::unlink(endpoint.c_str());
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixListener>(fd, stopFd, endpoint);
}

std::unique_ptr<LocalConnection> connectLocal(const std::string& endpoint) {
    const int fd = connectTo(endpoint);
    if (fd < 0) return nullptr;
    return connectionOf(fd);
}

}  // namespace qs
