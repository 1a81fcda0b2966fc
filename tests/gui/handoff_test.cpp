// The edit, compile, load loop end to end: the window under the offscreen
// platform holds a tx9q52-sim port; quillstar-cli processes hand their jobs
// to it, a second one while it is busy is answered so, Ctrl+C cancels as
// CANCEL does, a malformed request changes nothing; and after a load the
// firmware is watched at its own rate.
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/job_wire.h"
#include "cli/child_process.h"
#include "gui/gui_fixture.h"
#include "platform/local_socket.h"
#include "scenario/hex_files.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class HandOffTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // The sockets of this test's window alone; the command lines inherit it.
        ::setenv("XDG_RUNTIME_DIR", startFolder.c_str(), 1);
    }
    void TearDown() override {
        GuiFixture::TearDown();
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    void startSim(std::vector<std::string> options = {}) {
        options.insert(options.begin(), TX9Q52_SIM_PATH);
        sim = std::make_unique<ChildProcess>(options);
        const auto name = sim->outLine(Clock::now() + 10s);
        ASSERT_TRUE(name.has_value());
        port = *name;
        ASSERT_TRUE(openPort(port, "115200"));
        // The window listens once the open has reached its main thread.
        ASSERT_TRUE(pumpQt([&] { return std::filesystem::exists(localEndpointForPort(port)); }));
    }

    std::unique_ptr<ChildProcess> cli(std::vector<std::string> words) {
        words.insert(words.begin(), {QUILLSTAR_CLI_PATH, "--port", port});
        return std::make_unique<ChildProcess>(words);
    }

    // Serves the window until the program has ended; its exit status.
    int ended(ChildProcess& program, std::chrono::seconds limit = 30s) {
        int code = -1;
        pumpQt([&] { return (code = program.wait(Clock::now() + 5ms)) != -1; }, limit);
        return code;
    }

    std::string hexFile(std::size_t bytes, unsigned seed) {
        const std::string path = startFolder + "/app" + std::to_string(seed) + ".hex";
        writeTextFile(path, hexImage(pattern(bytes, seed)));
        return path;
    }

    bool shows(const std::string& part) const { return terminalText().find(part) != std::string::npos; }

    std::unique_ptr<ChildProcess> sim;
    std::string port;
};

TEST_F(HandOffTest, TheWindowLoadsAndVerifiesForTheCommandLine) {
    startSim();
    auto load = cli({"load", "--erase", "--verify", hexFile(512, 1)});
    EXPECT_EQ(ended(*load), 0) << load->err();
    EXPECT_NE(load->err().find("load ok"), std::string::npos) << load->err();
    EXPECT_TRUE(shows("Done loading file."));
    EXPECT_TRUE(shows("File verified."));
    EXPECT_TRUE(shows("Successfully Erased the Q52"));

    auto crc = cli({"crc", "0", "1FF"});
    EXPECT_EQ(ended(*crc), 0) << crc->err();
    EXPECT_EQ(crc->out().size(), 5u) << crc->out();  // four hex digits and LF

    auto invalid = hexFile(16, 2);
    writeTextFile(invalid, ":10000000FFFF\r\n");
    EXPECT_EQ(ended(*cli({"load", invalid})), 4);

    auto refusing = cli({"--no-window", "reset"});
    EXPECT_EQ(ended(*refusing), 3);
    EXPECT_NE(refusing->err().find("in use"), std::string::npos) << refusing->err();
}

TEST_F(HandOffTest, BusyIsSaidAndCtrlCCancelsAsCancelDoes) {
    // A record the chip never answers keeps the load under way, however
    // slowly the second command line starts.
    startSim({"--drop", "20:1000"});
    auto load = cli({"load", hexFile(8 * 1024, 3)});
    ASSERT_TRUE(pumpQt([&] { return form->state.Busy.load() && shows("% loaded."); }, 20s));
    auto second = cli({"reset"});
    EXPECT_EQ(ended(*second), 3);
    EXPECT_NE(second->err().find("busy"), std::string::npos) << second->err();

    load->signal(SIGINT);
    EXPECT_EQ(ended(*load), 130) << load->err();
    EXPECT_TRUE(pumpQt([&] { return !form->state.Busy.load() && !form->jobs.running(); }));
    EXPECT_TRUE(shows("Operation cancelled"));

    // The window goes on working for the next one.
    EXPECT_EQ(ended(*cli({"reset"})), 0);
}

TEST_F(HandOffTest, AMalformedRequestIsRefusedAndTheWindowGoesOn) {
    startSim();
    const std::string malformed[] = {
        "garbage without a length",
        wire::frame("quillstar-job 1 request\ncommand explode\nport " + port + "\n"),
        std::to_string(wire::kMaxRequestBytes + 1) + "\n",
    };
    for (const std::string& bytes : malformed) {
        auto connection = connectLocal(localEndpointForPort(port));
        ASSERT_NE(connection, nullptr);
        ASSERT_TRUE(connection->writeAll(bytes));
        std::string answer;
        char chunk[512];
        long n;
        while ((n = connection->read(chunk, sizeof chunk, 5000ms)) > 0)
            answer.append(chunk, static_cast<std::size_t>(n));
        EXPECT_NE(answer.find("not-available"), std::string::npos) << answer;
    }
    EXPECT_EQ(ended(*cli({"reset"})), 0);
}

TEST_F(HandOffTest, AfterALoadTheFirmwareIsWatchedAtItsRate) {
    startSim({"--app-baud", "9600", "--app-text", "firmware 3 up"});
    for (const auto& item : form->appSpeed.items())
        if (item->caption() == "9600") item->onClick();
    shell.answerFile(hexFile(64, 4));
    form->LoadButton.onClick();
    ASSERT_TRUE(pumpQt([&] { return shows("firmware 3 up"); }, 20s));
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port " + port + " at baudrate 9600");

    form->terminal.ClearTerminal();
    form->LoaderButton.onClick();
    EXPECT_EQ(form->Label_PortSetting.caption(), "Port " + port + " at baudrate 115200");
    EXPECT_TRUE(pumpQt([&] { return shows(">"); }, 5s));
}

}  // namespace
}  // namespace qs::test

namespace qs::test {
namespace {

TEST_F(HandOffTest, ExitRemovesTheSocketSoACommandLineRunsItsJobItself) {
    startSim();
    const std::string endpoint = localEndpointForPort(port);
    ASSERT_TRUE(std::filesystem::exists(endpoint));
    form->ExitClick();
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(endpoint));
}

}  // namespace
}  // namespace qs::test
