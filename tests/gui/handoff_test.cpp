// The edit, compile, load loop end to end: the window under the offscreen
// platform holds a tx9q52-sim port; quillstar-cli processes hand their jobs
// to it, a second one while it is busy is answered so, Ctrl+C cancels as
// CANCEL does, a malformed request changes nothing; and after a load the
// firmware is watched at its own rate.
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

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

// Dump and display through the window show in its terminal, and the command
// line prints and writes the same bytes, with the same exit codes, as when it
// holds the port itself.
TEST_F(HandOffTest, DumpAndDisplayThroughTheWindowGiveWhatTheCommandLineGivesItself) {
    startSim();
    ASSERT_EQ(ended(*cli({"load", "--erase", hexFile(6 * 1024, 5)})), 0);
    form->terminal.ClearTerminal();
    const std::vector<std::vector<std::string>> commands = {
        {"dump", "0", "17FF"},
        {"display", "0", "17FF"},
        {"dump", "0", "17FF", "-o", "FILE.hex"},
        {"dump", "0", "17FF", "-o", "FILE.bin"},
        {"display", "0", "FF", "-o", "FILE.txt"},
        {"--memory", "external", "dump", "0", "1F"},
        {"--memory", "encryption", "dump", "0", "1F"},
        {"dump", "0", "FF", "-o", startFolder + "/no-such-folder/x.hex"},
    };
    struct Run {
        int code;
        std::string out;
        std::string file;
    };
    auto runAll = [&](const std::string& tag) {
        std::vector<Run> runs;
        for (std::vector<std::string> words : commands) {
            std::string file;
            for (std::string& word : words)
                if (word.rfind("FILE", 0) == 0) file = word = startFolder + "/" + tag + word.substr(4);
            auto program = cli(words);
            const int code = ended(*program);
            runs.push_back({code, program->out(), file.empty() ? "" : readTextFile(file)});
        }
        return runs;
    };
    const std::vector<Run> through = runAll("window");
    const std::string firstRecord = through[0].out.substr(0, through[0].out.find('\r'));
    EXPECT_GT(through[0].out.size(), 6u * 1024 * 2);
    EXPECT_TRUE(shows(firstRecord)) << firstRecord;  // the window showed what it read

    form->ClosePortButton.onClick();
    const std::vector<Run> own = runAll("own");
    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i][commands[i][0] == "--memory" ? 2 : 0] + " " + std::to_string(i));
        EXPECT_EQ(through[i].code, own[i].code);
        // Compared whole, not printed: they are long.
        EXPECT_TRUE(through[i].out == own[i].out) << through[i].out.size() << " " << own[i].out.size();
        EXPECT_TRUE(through[i].file == own[i].file) << through[i].file.size() << " " << own[i].file.size();
    }
    EXPECT_EQ(through[0].code, 0);
    EXPECT_EQ(through[6].code, 2);  // encryption memory cannot be read back
    EXPECT_EQ(through[7].code, 2);  // the file cannot be made
    EXPECT_EQ(through[3].file.size(), 0x1800u);
    // External memory, which is zeros, not the flash just loaded.
    EXPECT_NE(through[5].out.find(":20000000" + std::string(64, '0')), std::string::npos) << through[5].out;
}

// The job's memory type and "Fix bad checksums" are its own: the window's
// label and menu are as the user left them. Its progress has the figures.
TEST_F(HandOffTest, TheJobsOptionsAreItsOwnAndItsProgressHasTheFigures) {
    startSim();
    std::string text = hexImage(pattern(512, 6));
    char& checksum = text[text.find('\r') - 1];  // the first record's, last digit
    checksum = checksum == '0' ? '1' : '0';
    const std::string bad = startFolder + "/bad.hex";
    writeTextFile(bad, text);
    EXPECT_EQ(ended(*cli({"load", bad})), 4);

    auto load = cli({"load", "--fix-checksums", "--memory", "external", bad});
    EXPECT_EQ(ended(*load), 0) << load->err();
    EXPECT_NE(load->err().find("512/512 B"), std::string::npos) << load->err();
    EXPECT_FALSE(form->state.FixChecksumsOnLoad.load());
    EXPECT_FALSE(form->Fixbadchecksumsonload1.checked());
    EXPECT_EQ(form->state.memoryType.load(), MemoryType::Flash);
    EXPECT_EQ(form->Label_MemoryType.caption(), "Flash");
    EXPECT_TRUE(form->Flash1.checked());

    auto dump = cli({"--memory", "external", "dump", "0", "F"});
    EXPECT_EQ(ended(*dump), 0) << dump->err();
    EXPECT_EQ(dump->out().substr(0, 9), ":10000000") << dump->out();
    EXPECT_EQ(form->Label_MemoryType.caption(), "Flash");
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

    // A command line's load and verify with "Run at" chosen: the verify
    // still finds the loader.
    auto loadAndVerify = cli({"load", "--erase", "--verify", hexFile(64, 7)});
    EXPECT_EQ(ended(*loadAndVerify), 0) << loadAndVerify->err();
    EXPECT_TRUE(shows("File verified.")) << terminalText();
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
