/*
 * Drives the operator's keyboard, send-file and log-capture handlers, checking the bytes that
 * leave the port, the folders kept in the shared state, the menus and the message boxes. Where
 * bytes matter, a pseudo-terminal is the port: the link opens its slave by name while the test
 * reads and writes the master as the chip would. File dialogs are answered beforehand through the
 * scripted shell, so an answer has to be set before the click that asks for it. Cases that need no
 * port run without one.
 */
#include "terminal/operator_input.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "serial/serial_link.h"
#include "support/linux_only.h"
#include "terminal_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kPortOpenTimeout = 5s;
constexpr auto kLineTimeout = 5s;
constexpr auto kSilence = 200ms;

// The link is declared before the input handler that is built on it, so it also outlives that
// handler on destruction.
struct OperatorInputTest : TerminalFixture {
    SerialLink link{ui, state, main, shell, terminal};
    OperatorInput input{state, shell, terminal, link};
    fs::path dir;
    int master = -1;

    OperatorInputTest() {
        // The random number and the test's name keep folders apart when several test processes run
        // at once.
        dir = fs::temp_directory_path() / ("quillstar-input-" + std::to_string(std::random_device()()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    ~OperatorInputTest() override {
        // Receiving stops before the master is closed and the folder removed, so the link is no
        // longer using the line when its far end goes away.
        link.StopReceiving();
#ifndef _WIN32
        if (master >= 0) ::close(master);
#endif
        fs::remove_all(dir);
    }

    // Binary mode writes the content as given, with no line-end translation. Returns the full
    // path, ready to hand to the shell as a dialog answer.
    std::string file(const std::string& name, const std::string& content) {
        const auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

#ifndef _WIN32
    // Opens the far end of a pseudo-terminal as the port. The line starts
    // raw so that no byte is translated before the receive thread sets it.
    void openPort() {
        termios raw{};
        ::cfmakeraw(&raw);
        int slave = -1;
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, &raw, nullptr), 0);
        ::close(slave);
        // The link opens the slave itself from the name openpty filled in, which is why the test's
        // own slave descriptor is closed first.
        link.startReceiving(115200, name);
        const auto deadline = std::chrono::steady_clock::now() + kPortOpenTimeout;
        // Work queued for the main thread is run here while waiting. The deadline turns a port
        // that never opens into a failed assertion instead of a hang.
        while (!link.portOpen() && std::chrono::steady_clock::now() < deadline) {
            main.runPending();
            main.waitForWork(5ms);
        }
        ASSERT_TRUE(link.portOpen()) << name;
    }

    // What reached the line: waits until `expected` bytes came or the line
    // was quiet for `quiet`.
    std::string lineBytes(std::size_t expected, std::chrono::milliseconds quiet = kSilence) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + kLineTimeout;
        // With `expected` above zero the loop ends as soon as that many bytes are in. With zero it
        // reads on until the line stays quiet for `quiet`, which is how a test shows that nothing
        // more was sent.
        while (got.size() < expected || expected == 0) {
            pollfd p{master, POLLIN, 0};
            const auto wait = got.size() < expected ? 50ms : quiet;
            if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
                // A poll that times out ends a zero-byte wait at once. A wait for bytes carries on
                // in 50 ms steps until the five-second deadline has passed.
                if (expected == 0 || std::chrono::steady_clock::now() > deadline) break;
                continue;
            }
            char buf[4096];
            const auto n = ::read(master, buf, sizeof buf);
            // On Linux, reading a master whose slave has no opener left fails with EIO, so the
            // loop stops there and returns what it has.
            if (n <= 0) break;
            // One read may bring more than was asked for, and the surplus is returned too. A stray
            // line feed read together with a carriage return therefore breaks the comparison with
            // a single character.
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
#endif
};

// The last slash itself is dropped, so "a/b/" gives "a/b". A file directly under the root gives
// the same empty folder as a bare name.
TEST(FolderPartTest, EverythingBeforeTheLastSlash) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {{"/home/op/logs/run.txt", "/home/op/logs"}, {"run.txt", ""}, {"/run.txt", ""}, {"a/b/", "a/b"}};
    for (const auto& c : cases) EXPECT_EQ(OperatorInput::folderPart(c.path), c.folder) << c.path;
}

TEST_F(OperatorInputTest, EveryTypedCharacterGoesOutAloneAndIsSwallowed) {
    SKIP_UNLESS_LINUX("the port is a pseudo-terminal");
#ifndef _WIN32
    openPort();
    ui.Memo1.setEnabled(true);
    for (char typed : {'a', '\r', '\b', '\t', '\x1b', '\x03', '\xe9'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(typed)));
        // EditKeyPress takes the key by reference and sets it to 0 to swallow it, so the copy
        // keeps `typed` intact for the comparison with the line.
        char key = typed;
        input.EditKeyPress(key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(lineBytes(1), std::string(1, typed));
    }
    EXPECT_EQ(lineBytes(0), "");  // Enter went as 0x0D alone, no LF after it
    EXPECT_EQ(shown(), "");       // nothing shown until the chip echoes
#endif
}

TEST_F(OperatorInputTest, AnEchoedBackspaceRemovesTheLastCharacterShown) {
    SKIP_UNLESS_LINUX("the port is a pseudo-terminal");
#ifndef _WIN32
    openPort();
    // The test plays the chip by sending back each byte it reads. Three letters and a backspace
    // must leave "ab" on the screen.
    for (char typed : {'a', 'b', 'c', '\b'}) {
        char key = typed;
        input.EditKeyPress(key);
        const std::string echo = lineBytes(1);
        ASSERT_EQ(::write(master, echo.data(), echo.size()), static_cast<ssize_t>(echo.size()));
    }
    const auto deadline = std::chrono::steady_clock::now() + kLineTimeout;
    while (shown() != "ab" && std::chrono::steady_clock::now() < deadline) main.waitForWork(5ms);
    EXPECT_EQ(shown(), "ab");
#endif
}

// Without an open port the key is still zeroed, and no box interrupts the typing.
TEST_F(OperatorInputTest, AKeyWithoutAPortIsStillSwallowed) {
    char key = 'x';
    input.EditKeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(shell.boxes().empty());
}

TEST_F(OperatorInputTest, AFileIsSentByteForByte) {
    SKIP_UNLESS_LINUX("the port is a pseudo-terminal");
#ifndef _WIN32
    openPort();
    std::string content = "line one\r\nline two\n\r";
    // All 256 byte values follow the mixed line ends, so a translated, dropped or terminating byte
    // would show. The total is 20 + 256 + 3 + 3 = 282 bytes.
    for (int b = 0; b < 256; ++b) content.push_back(static_cast<char>(b));
    // The zeros need a std::string with an explicit count, since a plain literal would be appended
    // only up to its first zero.
    content += std::string(3, '\0') + "end";
    const auto path = file("image.bin", content);
    shell.answerFile(path);
    state.FileDirectory = "/start";

    input.SendFiletoSerialPort1Click();

    EXPECT_EQ(shell.dialogDirs(), std::vector<std::string>{"/start"});
    // The dialog opened in the old folder, and the chosen file's folder replaces it for the next
    // time.
    EXPECT_EQ(state.FileDirectory, dir.string());
    EXPECT_TRUE(lineBytes(content.size()) == content);
    // The first read may stop at exactly the expected size, so this one shows that nothing trails
    // the file.
    EXPECT_EQ(lineBytes(0), "");
    EXPECT_TRUE(shell.boxes().empty());
#endif
}

TEST_F(OperatorInputTest, AnEmptyFileSendsNothingAndSaysNothing) {
    SKIP_UNLESS_LINUX("the port is a pseudo-terminal");
#ifndef _WIN32
    openPort();
    shell.answerFile(file("empty", ""));
    input.SendFiletoSerialPort1Click();
    EXPECT_EQ(lineBytes(0), "");
    EXPECT_TRUE(shell.boxes().empty());
#endif
}

TEST_F(OperatorInputTest, AFileTooLargeToHoldIsReportedAndNothingIsSent) {
    SKIP_UNLESS_LINUX("the port is a pseudo-terminal, the file a sparse one");
#ifndef _WIN32
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators end the process on a refused allocation";
#endif
    // A sparse terabyte: more than memory and swap, which the kernel refuses
    // unless it is told to grant every allocation.
    int overcommit = 1;
    // If the setting cannot be read, the value stays 1 and the test is skipped rather than run on
    // a guess.
    std::ifstream("/proc/sys/vm/overcommit_memory") >> overcommit;
    if (overcommit == 1) GTEST_SKIP() << "every allocation is granted here";
    // The shift is done in off_t because 1 << 40 does not fit a 32-bit int.
    constexpr off_t kTerabyte = off_t{1} << 40;
    const auto path = file("huge.bin", "");
    // Extending the empty file sets its size without writing data, so the terabyte takes up almost
    // no disk.
    if (::truncate(path.c_str(), kTerabyte) != 0) GTEST_SKIP() << "no sparse terabyte file here";
    openPort();
    shell.answerFile(path);

    input.SendFiletoSerialPort1Click();

    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(shell.boxes()[0].text, "COULD NOT READ THE ENTIRE FILE!!!");
    EXPECT_EQ(lineBytes(0), "");
#endif
}

TEST_F(OperatorInputTest, AFileThatCannotBeOpenedIsReportedAfterTheFolderIsKept) {
    // The second path is an existing folder, which Linux lets a program open for reading though it
    // holds no file data. It must give the same warning as the missing file, and its parent is the
    // folder kept.
    for (const auto& path : {(dir / "missing" / "x.bin").string(), dir.string()}) {
        SCOPED_TRACE(path);
        // Drops the first path's box, so that the count of one holds for each path by itself.
        shell.clear();
        shell.answerFile(path);
        input.SendFiletoSerialPort1Click();
        EXPECT_EQ(state.FileDirectory, OperatorInput::folderPart(path));
        ASSERT_EQ(shell.boxes().size(), 1u);
        EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Warning);
        EXPECT_EQ(shell.boxes()[0].text, "Failed to open file for serial writing.");
    }
}

// No answer is scripted, so both dialogs come back cancelled. Each must have started in its own
// remembered folder, and neither may change it.
TEST_F(OperatorInputTest, CancelledDialogsChangeNothing) {
    state.LogDirectory = "/logs";
    state.FileDirectory = "/files";
    input.Capturelog1Click();
    input.SendFiletoSerialPort1Click();
    EXPECT_EQ(shell.dialogDirs(), (std::vector<std::string>{"/logs", "/files"}));
    // The log is written (the save dialog), the file to send is read.
    using Dialog = ScriptedShell::Dialog;
    EXPECT_EQ(shell.dialogKinds(), (std::vector<Dialog>{Dialog::Save, Dialog::Open}));
    EXPECT_EQ(state.LogDirectory, "/logs");
    EXPECT_EQ(state.FileDirectory, "/files");
    EXPECT_FALSE(terminal.loggingActive());
    EXPECT_TRUE(ui.Capturelog1.enabled());
    EXPECT_FALSE(ui.Stoplogging1.enabled());
    EXPECT_TRUE(shell.boxes().empty());
}

// The chosen folder is remembered although the log could not be made, while the menus stay as they
// were, with capture offered and stop disabled.
TEST_F(OperatorInputTest, ALogFileThatCannotBeMadeKeepsTheMenus) {
    const auto path = (dir / "no-such-folder" / "log.txt").string();
    shell.answerFile(path);
    input.Capturelog1Click();
    EXPECT_EQ(state.LogDirectory, (dir / "no-such-folder").string());
    ASSERT_EQ(shell.boxes().size(), 1u);
    EXPECT_EQ(shell.boxes()[0].kind, BoxKind::Warning);
    EXPECT_EQ(shell.boxes()[0].text, "Failed to make log file.");
    EXPECT_FALSE(terminal.loggingActive());
    EXPECT_TRUE(ui.Capturelog1.enabled());
    EXPECT_FALSE(ui.Stoplogging1.enabled());
}

TEST_F(OperatorInputTest, CaptureEmptiesTheFileAndASecondCaptureReplacesTheFirst) {
    const auto path = file("session.log", "old contents");
    // Reopens the file on each call, so it returns what is on disk at that moment.
    auto read = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    shell.answerFile(path);
    input.Capturelog1Click();
    EXPECT_EQ(state.LogDirectory, dir.string());
    EXPECT_TRUE(terminal.loggingActive());
    EXPECT_FALSE(ui.Capturelog1.enabled());
    EXPECT_TRUE(ui.Stoplogging1.enabled());
    // The old contents are gone as soon as capture starts, before any text has arrived.
    EXPECT_EQ(read(), "");
    route("first capture");
    input.Stoplogging1Click();
    EXPECT_FALSE(terminal.loggingActive());
    EXPECT_TRUE(ui.Capturelog1.enabled());
    EXPECT_FALSE(ui.Stoplogging1.enabled());
    // The file is compared after the stop, when the capture is complete.
    EXPECT_EQ(read(), "first capture");

    shell.answerFile(path);
    input.Capturelog1Click();
    route("\r\nsecond");
    input.Stoplogging1Click();
    // Only the second session is left, and its leading CR LF is stored unchanged.
    EXPECT_EQ(read(), "\r\nsecond");
}

}  // namespace
}  // namespace qs::test
