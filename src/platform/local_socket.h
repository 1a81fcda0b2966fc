// A local socket between the command line and the window of the same user:
// a Unix socket in the user's runtime folder (mode 0600 in a 0700 folder,
// every peer's user checked) on Linux; on Windows a named pipe with the
// user's SID in its name, open to that user alone, local clients only, the
// peer's user checked both ways. One endpoint a port: its name comes
// from the device the port name reaches, so "ttyUSB0", "/dev/ttyUSB0" and a
// by-id link to it meet at the same place (on Windows "COM5", "com5" and
// "\\.\COM5").
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qs {

// Where the window holding `portName` listens.
std::string localEndpointForPort(const std::string& portName);

class LocalConnection {
public:
    virtual ~LocalConnection() = default;
    // Blocking; false once the peer has gone or shutdown() was called.
    virtual bool writeAll(std::string_view bytes) = 0;
    // Waits up to `timeout` (negative: no limit) for bytes, the peer's end
    // or a wake(). Bytes read (> 0), 0 at the peer's end, kWoken, kTimedOut
    // or kFailed.
    static constexpr long kWoken = -1, kTimedOut = -2, kFailed = -3;
    virtual long read(char* buffer, std::size_t size, std::chrono::milliseconds timeout) = 0;
    // Any thread: ends a read() that waits now or the next one.
    virtual void wake() = 0;
    // Any thread: ends the connection both ways now; the peer reads the
    // bytes already sent, then its end. A writeAll() waiting on a peer that
    // does not read, now or later, returns false at once; a read() returns
    // its end at once.
    virtual void shutdown() = 0;
    // Whether the peer runs as this process's user.
    virtual bool peerIsSameUser() = 0;
};

class LocalListener {
public:
    virtual ~LocalListener() = default;
    // Waits for the next connection; null once stop() was called.
    virtual std::unique_ptr<LocalConnection> accept() = 0;
    // Any thread: ends accept() for good and removes the endpoint.
    virtual void stop() = 0;
};

// Listens at `endpoint`, replacing a socket left there by a window that
// ended without removing it; the socket is removed again when the listener
// goes. Null when it cannot listen (on Windows also while another window
// listens there: a pipe's name cannot be taken over, and it goes with its
// window's process).
std::unique_ptr<LocalListener> listenLocal(const std::string& endpoint);
// Null when nobody listens there.
std::unique_ptr<LocalConnection> connectLocal(const std::string& endpoint);

}  // namespace qs
