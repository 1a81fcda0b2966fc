// The local socket on Windows: a named pipe whose name carries the user's
// SID and the port's device, whose only access rule lets this user in, that
// takes no remote clients and whose first instance cannot be taken over by a
// second window. The listener keeps one unconnected instance at all times,
// so the name stays held while it listens; pipes vanish with their handles,
// so a window that crashed leaves nothing behind. All I/O is overlapped:
// every wait can be ended from another thread.
#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/local_endpoint_name.h"
#include "platform/local_socket.h"
#include "platform/serial_device.h"

namespace qs {
namespace {

constexpr DWORD kPipeBufferBytes = 64 * 1024;
// All instances connected: the listener makes the next one at once.
constexpr DWORD kBusyWaitMs = 2000;
constexpr int kBusyTries = 3;

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A process's TOKEN_USER; empty when it cannot be read.
std::vector<unsigned char> userOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
    ::CloseHandle(token);
    return user;
}

PSID sidOf(std::vector<unsigned char>& user) { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }

// This process's user as S-1-5-...; empty when it cannot be read.
const std::string& ourSid() {
    static const std::string text = [] {
        std::vector<unsigned char> user = userOf(::GetCurrentProcess());
        char* sid = nullptr;
        if (user.empty() || !::ConvertSidToStringSidA(sidOf(user), &sid)) return std::string();
        std::string out = sid;
        ::LocalFree(sid);
        return out;
    }();
    return text;
}

bool sameUserAsUs(ULONG pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return false;
    std::vector<unsigned char> peer = userOf(process);
    ::CloseHandle(process);
    std::vector<unsigned char> ours = userOf(::GetCurrentProcess());
    return !peer.empty() && !ours.empty() && ::EqualSid(sidOf(peer), sidOf(ours));
}

bool peerEnded(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_NO_DATA ||
           error == ERROR_OPERATION_ABORTED;
}

class PipeConnection final : public LocalConnection {
public:
    PipeConnection(HANDLE pipe, bool serverEnd)
        : pipe_(pipe),
          serverEnd_(serverEnd),
          wake_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          readDone_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          writeDone_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        readOverlapped_.hEvent = readDone_;
        writeOverlapped_.hEvent = writeDone_;
    }
    bool usable() const { return wake_ != nullptr && readDone_ != nullptr && writeDone_ != nullptr; }

    ~PipeConnection() override {
        shutdown();
        // The cancelled read still writes into this object when it ends.
        if (reading_) ::WaitForSingleObject(readDone_, INFINITE);
        for (HANDLE event : {wake_, readDone_, writeDone_})
            if (event != nullptr) ::CloseHandle(event);
    }

    bool writeAll(std::string_view bytes) override {
        while (!bytes.empty()) {
            {
                std::lock_guard lock(mutex_);
                if (closed_) return false;
                ::ResetEvent(writeDone_);
                const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kPipeBufferBytes));
                if (!::WriteFile(pipe_, bytes.data(), size, nullptr, &writeOverlapped_) &&
                    ::GetLastError() != ERROR_IO_PENDING)
                    return false;
            }
            DWORD written = 0;
            if (!::GetOverlappedResult(pipe_, &writeOverlapped_, &written, TRUE) || written == 0) return false;
            bytes.remove_prefix(written);
        }
        return true;
    }

    long read(char* buffer, std::size_t size, std::chrono::milliseconds timeout) override {
        if (held_ == 0) {
            if (!reading_) {
                std::lock_guard lock(mutex_);
                if (closed_) return 0;
                ::ResetEvent(readDone_);
                if (!::ReadFile(pipe_, chunk_, sizeof chunk_, nullptr, &readOverlapped_) &&
                    ::GetLastError() != ERROR_IO_PENDING)
                    return peerEnded(::GetLastError()) ? 0 : kFailed;
                reading_ = true;
            }
            // A read that is not done at the timeout or the wake stays out
            // for the next call: cancelling it could lose what it took.
            HANDLE events[2] = {readDone_, wake_};
            const DWORD woke = ::WaitForMultipleObjects(
                2, events, FALSE, timeout.count() < 0 ? INFINITE : static_cast<DWORD>(timeout.count()));
            if (woke == WAIT_OBJECT_0 + 1) return kWoken;
            if (woke == WAIT_TIMEOUT) return kTimedOut;
            if (woke != WAIT_OBJECT_0) return kFailed;
            reading_ = false;
            DWORD got = 0;
            if (!::GetOverlappedResult(pipe_, &readOverlapped_, &got, FALSE))
                return peerEnded(::GetLastError()) ? 0 : kFailed;
            if (got == 0) return kWoken;  // a write of nothing: no end, nothing to give
            held_ = got;
            heldFrom_ = 0;
        }
        const std::size_t n = std::min<std::size_t>(size, held_);
        std::memcpy(buffer, chunk_ + heldFrom_, n);
        heldFrom_ += static_cast<DWORD>(n);
        held_ -= static_cast<DWORD>(n);
        return static_cast<long>(n);
    }

    void wake() override { ::SetEvent(wake_); }

    // Closing is the way to an end the peer reads after the bytes already
    // sent; disconnecting would drop those. From another thread it ends a
    // write or read waiting now: CancelIoEx completes it, and their waits
    // are on the OVERLAPPED's events, never on the closed handle.
    void shutdown() override {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        ::CancelIoEx(pipe_, nullptr);
        ::CloseHandle(pipe_);
    }

    bool peerIsSameUser() override {
        std::lock_guard lock(mutex_);
        ULONG pid = 0;
        if (closed_) return false;
        const BOOL known =
            serverEnd_ ? ::GetNamedPipeClientProcessId(pipe_, &pid) : ::GetNamedPipeServerProcessId(pipe_, &pid);
        return known && sameUserAsUs(pid);
    }

private:
    HANDLE pipe_;
    const bool serverEnd_;
    HANDLE wake_;  // auto-reset: one wake() ends one read()
    HANDLE readDone_;
    HANDLE writeDone_;
    std::mutex mutex_;     // the pipe's handle against its closing
    bool closed_ = false;  // under mutex_
    OVERLAPPED readOverlapped_{};
    OVERLAPPED writeOverlapped_{};
    // The reading thread's own
    bool reading_ = false;
    char chunk_[4096];
    DWORD heldFrom_ = 0, held_ = 0;  // bytes read that no read() has taken yet
};

std::unique_ptr<LocalConnection> connectionOf(HANDLE pipe, bool serverEnd) {
    auto connection = std::make_unique<PipeConnection>(pipe, serverEnd);
    if (!connection->usable()) return nullptr;
    return connection;
}

class PipeListener final : public LocalListener {
public:
    PipeListener(std::wstring name, PSECURITY_DESCRIPTOR access, HANDLE first)
        : name_(std::move(name)),
          access_(access),
          next_(first),
          stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          connected_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        connectOverlapped_.hEvent = connected_;
    }
    bool usable() const { return stop_ != nullptr && connected_ != nullptr; }

    ~PipeListener() override {
        stop();
        if (connecting_) ::WaitForSingleObject(connected_, INFINITE);
        for (HANDLE event : {stop_, connected_})
            if (event != nullptr) ::CloseHandle(event);
        ::LocalFree(access_);
    }

    std::unique_ptr<LocalConnection> accept() override {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopped_) return nullptr;
                if (next_ == INVALID_HANDLE_VALUE) next_ = instance(0);
                if (next_ == INVALID_HANDLE_VALUE) return nullptr;
                ::ResetEvent(connected_);
                if (!::ConnectNamedPipe(next_, &connectOverlapped_)) {
                    const DWORD error = ::GetLastError();
                    if (error == ERROR_PIPE_CONNECTED) return take();
                    if (error == ERROR_NO_DATA) {  // came and went already
                        ::DisconnectNamedPipe(next_);
                        continue;
                    }
                    if (error != ERROR_IO_PENDING) return nullptr;
                }
                connecting_ = true;
            }
            HANDLE events[2] = {connected_, stop_};
            const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
            std::lock_guard lock(mutex_);
            if (stopped_ || woke != WAIT_OBJECT_0) return nullptr;
            connecting_ = false;
            DWORD ignored = 0;
            if (::GetOverlappedResult(next_, &connectOverlapped_, &ignored, FALSE)) return take();
            ::DisconnectNamedPipe(next_);
        }
    }

    void stop() override {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        ::SetEvent(stop_);
        // The name goes with the last unconnected instance; the connected
        // ones end with their connections.
        if (next_ != INVALID_HANDLE_VALUE) {
            ::CancelIoEx(next_, nullptr);
            ::CloseHandle(next_);
            next_ = INVALID_HANDLE_VALUE;
        }
    }

    // A new instance of the pipe; `first`: FILE_FLAG_FIRST_PIPE_INSTANCE.
    static HANDLE instance(const std::wstring& name, PSECURITY_DESCRIPTOR access, DWORD first) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, access, FALSE};
        return ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | first,
                                  PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                  PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, 0, &attributes);
    }

private:
    HANDLE instance(DWORD first) { return instance(name_, access_, first); }

    // Under mutex_: the connected instance goes to its connection and the
    // next one waits in its place.
    std::unique_ptr<LocalConnection> take() {
        HANDLE connected = next_;
        next_ = instance(0);
        return connectionOf(connected, true);
    }

    const std::wstring name_;
    const PSECURITY_DESCRIPTOR access_;
    std::mutex mutex_;
    HANDLE next_;  // under mutex_: the instance a client meets next
    bool stopped_ = false;
    bool connecting_ = false;  // a ConnectNamedPipe is out
    HANDLE stop_;
    HANDLE connected_;
    OVERLAPPED connectOverlapped_{};
};

}  // namespace

std::string localEndpointForPort(const std::string& portName) {
    return "\\\\.\\pipe\\quillstar-" + ourSid() + "-" + portEndpointName(caselessDeviceKey(devicePathForPort(portName)));
}

std::unique_ptr<LocalListener> listenLocal(const std::string& endpoint) {
    if (ourSid().empty()) return nullptr;
    // Full access for this user, none for anyone else (no inherited rules).
    PSECURITY_DESCRIPTOR access = nullptr;
    const std::string rules = "D:P(A;;GA;;;" + ourSid() + ")";
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(rules.c_str(), SDDL_REVISION_1, &access, nullptr))
        return nullptr;
    const std::wstring name = wide(endpoint);
    // Refused while another window listens here. Wine takes the flag but
    // makes one more instance all the same: the count tells.
    HANDLE first = PipeListener::instance(name, access, FILE_FLAG_FIRST_PIPE_INSTANCE);
    DWORD instances = 0;
    if (first != INVALID_HANDLE_VALUE &&
        (!::GetNamedPipeHandleStateW(first, nullptr, &instances, nullptr, nullptr, nullptr, 0) || instances != 1)) {
        ::CloseHandle(first);
        first = INVALID_HANDLE_VALUE;
    }
    if (first == INVALID_HANDLE_VALUE) {
        ::LocalFree(access);
        return nullptr;
    }
    auto listener = std::make_unique<PipeListener>(name, access, first);
    if (!listener->usable()) return nullptr;
    return listener;
}

std::unique_ptr<LocalConnection> connectLocal(const std::string& endpoint) {
    const std::wstring name = wide(endpoint);
    for (int tries = 0; tries < kBusyTries; ++tries) {
        // Identification only: the window may learn who we are, not act as us.
        HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            std::unique_ptr<LocalConnection> window = connectionOf(pipe, false);
            // The pipe namespace is everyone's: a name taken by another
            // user before the window came is no window of ours.
            if (window && !window->peerIsSameUser()) return nullptr;
            return window;
        }
        if (::GetLastError() != ERROR_PIPE_BUSY || !::WaitNamedPipeW(name.c_str(), kBusyWaitMs)) return nullptr;
    }
    return nullptr;
}

}  // namespace qs
