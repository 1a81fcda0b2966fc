// The local socket between the command line and the window, on the
// system's own kind (a Unix socket, a named pipe): names that reach one
// device meet, bytes go both ways in order, every wait can be ended, the
// last bytes before a shutdown still arrive, and a stopped listener is gone.
#include "platform/local_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "support/unique_port.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

struct Pair {
    std::unique_ptr<LocalListener> listener;
    std::unique_ptr<LocalConnection> client, server;
};

Pair connected() {
    Pair p;
    const std::string endpoint = localEndpointForPort(uniquePort());
    p.listener = listenLocal(endpoint);
    if (!p.listener) return p;
    p.client = connectLocal(endpoint);
    if (p.client) p.server = p.listener->accept();
    return p;
}

// Reads until `size` bytes or the peer's end, `chunk` bytes at a time.
std::string readAll(LocalConnection& c, std::size_t size, std::size_t chunk = 4096) {
    std::string got;
    std::string buffer(chunk, '\0');
    while (got.size() < size) {
        const long n = c.read(buffer.data(), buffer.size(), 10s);
        if (n <= 0) break;
        got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return got;
}

TEST(LocalSocketTest, NamesOfOneDeviceMeetAndOthersDoNot) {
#ifdef _WIN32
    const char* sameDevice[] = {"COM5", "\\\\.\\COM5", "com5"};
    const char* other = "COM15";
#else
    const char* sameDevice[] = {"COM1", "/dev/ttyS0", "ttyS0"};
    const char* other = "ttyS1";
#endif
    for (const char* name : sameDevice) EXPECT_EQ(localEndpointForPort(name), localEndpointForPort(sameDevice[0])) << name;
    EXPECT_NE(localEndpointForPort(other), localEndpointForPort(sameDevice[0]));
}

TEST(LocalSocketTest, BytesGoBothWaysInOrderWhateverTheReadersBuffer) {
    Pair p = connected();
    ASSERT_TRUE(p.server && p.client);
    EXPECT_TRUE(p.server->peerIsSameUser());
    EXPECT_TRUE(p.client->peerIsSameUser());

    ASSERT_TRUE(p.client->writeAll("request\n"));
    EXPECT_EQ(readAll(*p.server, 8), "request\n");

    // More than the pipe or socket buffers hold, read in small pieces.
    std::string big(300 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    std::thread writer([&] { EXPECT_TRUE(p.server->writeAll(big)); });
    EXPECT_EQ(readAll(*p.client, big.size(), 1000), big);
    writer.join();
}

TEST(LocalSocketTest, AReadEndsAtItsTimeoutAtAWakeAndAtThePeersEnd) {
    Pair p = connected();
    ASSERT_TRUE(p.server && p.client);
    char buffer[16];
    EXPECT_EQ(p.server->read(buffer, sizeof buffer, 20ms), LocalConnection::kTimedOut);
    // A wake before the read ends that read.
    p.server->wake();
    EXPECT_EQ(p.server->read(buffer, sizeof buffer, -1ms), LocalConnection::kWoken);
    // A wake from another thread ends a read that has no limit.
    std::thread waker([&] {
        std::this_thread::sleep_for(50ms);
        p.server->wake();
    });
    EXPECT_EQ(p.server->read(buffer, sizeof buffer, -1ms), LocalConnection::kWoken);
    waker.join();
    // Bytes after timed-out reads are still whole.
    ASSERT_TRUE(p.client->writeAll("abc"));
    EXPECT_EQ(readAll(*p.server, 3), "abc");
    p.client.reset();
    EXPECT_EQ(p.server->read(buffer, sizeof buffer, 10s), 0);
}

TEST(LocalSocketTest, TheBytesSentBeforeAShutdownStillArrive) {
    Pair p = connected();
    ASSERT_TRUE(p.server && p.client);
    ASSERT_TRUE(p.server->writeAll("verdict\n"));
    p.server->shutdown();
    EXPECT_EQ(readAll(*p.client, 100), "verdict\n");
    char buffer[16];
    EXPECT_EQ(p.client->read(buffer, sizeof buffer, 10s), 0);
    EXPECT_FALSE(p.server->writeAll("more"));
}

// The window's thread drops a command line that has stopped reading: its
// connection's thread, waiting to write, must end then.
TEST(LocalSocketTest, AShutdownFromAnotherThreadEndsAWriteThePeerDoesNotRead) {
    Pair p = connected();
    ASSERT_TRUE(p.server && p.client);
    // More than any socket or pipe buffer holds.
    const std::string big(16 * 1024 * 1024, 'w');
    std::promise<bool> wrote;
    std::future<bool> written = wrote.get_future();
    std::thread writer([&] { wrote.set_value(p.server->writeAll(big)); });
    // The writer is under way; from here on the peer reads nothing.
    char buffer[16];
    ASSERT_GT(p.client->read(buffer, sizeof buffer, 10s), 0);
    p.server->shutdown();
    // Should it still wait, the peer's going ends it: the test fails instead
    // of hanging.
    const bool ended = written.wait_for(60s) == std::future_status::ready;
    if (!ended) p.client->shutdown();
    writer.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(written.get());
    // The peer reads what had come, then its end.
    EXPECT_LT(readAll(*p.client, big.size()).size(), big.size());
    EXPECT_EQ(p.client->read(buffer, sizeof buffer, 10s), 0);
}

TEST(LocalSocketTest, AShutdownFromAnotherThreadEndsAReadWithoutLimit) {
    Pair p = connected();
    ASSERT_TRUE(p.server && p.client);
    std::promise<long> got;
    std::future<long> read = got.get_future();
    std::thread reader([&] {
        char buffer[16];
        got.set_value(p.server->read(buffer, sizeof buffer, -1ms));
    });
    p.server->shutdown();
    // Should it still wait, a wake ends it: the test fails instead of hanging.
    const bool ended = read.wait_for(60s) == std::future_status::ready;
    if (!ended) p.server->wake();
    reader.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(read.get(), 0);
}

TEST(LocalSocketTest, StopEndsAWaitingAcceptAndNobodyMeetsTheEndpointAfter) {
    const std::string endpoint = localEndpointForPort(uniquePort());
    EXPECT_EQ(connectLocal(endpoint), nullptr);
    std::unique_ptr<LocalListener> listener = listenLocal(endpoint);
    ASSERT_TRUE(listener);
    std::thread acceptor([&] { EXPECT_EQ(listener->accept(), nullptr); });
    listener->stop();
    acceptor.join();
    EXPECT_EQ(connectLocal(endpoint), nullptr);
}

TEST(LocalSocketTest, ASecondListenerAtTheEndpoint) {
    const std::string endpoint = localEndpointForPort(uniquePort());
    std::unique_ptr<LocalListener> first = listenLocal(endpoint);
    ASSERT_TRUE(first);
#ifdef _WIN32
    // A pipe's name cannot be taken from the window holding it, and a
    // crashed window's pipe is gone with its process.
    EXPECT_EQ(listenLocal(endpoint), nullptr);
    first.reset();
    EXPECT_NE(listenLocal(endpoint), nullptr);
#else
    // A socket file outlives a crashed window: a newcomer replaces it.
    std::unique_ptr<LocalListener> second = listenLocal(endpoint);
    ASSERT_TRUE(second);
    std::unique_ptr<LocalConnection> client = connectLocal(endpoint);
    ASSERT_TRUE(client);
    EXPECT_NE(second->accept(), nullptr);
#endif
}

}  // namespace
}  // namespace qs::test
