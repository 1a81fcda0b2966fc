// The receive thread: opens the port, configures it, raises DTR, then hands
// every chunk it reads to the router until it is told to stop.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_device.h"
#include "platform/worker_thread.h"

namespace qs {

class SerialLink;
class Terminal;

class SerialRunner : public WorkerThread {
public:
    static constexpr std::size_t kReadChunk = 1024;
    // How long one wait for bytes lasts before the running flag is looked at
    // again; bytes end the wait at once.
    static constexpr std::chrono::milliseconds kIdleWait{50};
    static constexpr std::chrono::milliseconds kReadFailurePause{1000};
    // The longest wait, once stopped, for other threads to let go of the
    // device.
    static constexpr std::chrono::milliseconds kCloseWait{1000};
    // How often the input lines (CTS, DSR, DCD, RI) are looked at for the
    // window's lamps: the idle wait wakes the loop at least this often.
    static constexpr std::chrono::milliseconds kModemLinesPoll{50};

    // Records its own copy of the rate and name; ReceiveRunning starts set.
    // `predecessors` are earlier receive threads that were stopped: this one
    // waits for them to end before it opens its device.
    SerialRunner(SerialLink& link, std::int32_t baudRate, std::string portName,
                 std::vector<std::shared_ptr<SerialRunner>> predecessors);

    // Clears ReceiveRunning and ends the current wait for bytes, so that the
    // device is closed and free at once.
    void stop();
    bool receiveRunning() const { return receiveRunning_.load(); }

protected:
    void Execute() override;

private:
    // Sets the device up, then reads until stopped; lets go of it on return.
    void serve(std::shared_ptr<class SerialDevice> device);
    void readLoop(const std::shared_ptr<class SerialDevice>& device);
    struct ModemWatch {
        bool looked = false;
        std::optional<ModemLines> last;
        std::chrono::steady_clock::time_point lastLook;
    };
    // Tells the link when the input lines changed (and once at the start).
    void watchModemLines(class SerialDevice& device, ModemWatch& watch);
    // The pause after a failed read; a stop ends it early.
    void waitUntilStopped(std::chrono::milliseconds timeout);

    SerialLink& link_;
    const std::int32_t baudRate_;
    const std::string portName_;
    std::vector<std::shared_ptr<SerialRunner>> predecessors_;
    std::atomic<bool> receiveRunning_{true};
    std::mutex stopMutex_;
    std::condition_variable stopped_;
    std::shared_ptr<class SerialDevice> device_;  // while the loop reads it; under stopMutex_
};

}  // namespace qs
