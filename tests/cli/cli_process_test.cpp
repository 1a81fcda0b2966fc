// quillstar-cli as a program, against tx9q52-sim processes on
// pseudo-terminals: every command, the exit codes, the JSON, Ctrl+C during a
// load, a port another process holds, and four chips at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "cli/arguments.h"
#include "cli_files.h"
#include "cli_programs.h"
#include "platform/serial_device.h"
#include "sim/tx9q52.h"
#include "support/trace_reading.h"

namespace qs {
namespace {

using namespace std::chrono_literals;
using namespace test;

// Whether the summary table has a row for `port` whose result is `result`.
bool tableRowSays(const std::string& table, const std::string& port, const std::string& result) {
    // The table is cut into rows at its line feeds; min lets a last row without one end with the
    // table. The first row for the port decides the answer, and no row at all means false.
    std::size_t start = 0;
    while (start < table.size()) {
        const std::size_t end = std::min(table.find('\n', start), table.size());
        const std::string row = table.substr(start, end - start);
        // The space after the port keeps /dev/pts/1 from matching the row of /dev/pts/10.
        if (row.rfind(port + " ", 0) == 0) {
            const std::size_t first = row.find_first_not_of(' ', port.size());
            // A result can be several words, such as "no answer", so it is compared as a whole,
            // together with the space that must follow it.
            return first != std::string::npos && row.compare(first, result.size() + 1, result + " ") == 0;
        }
        start = end + 1;
    }
    return false;
}

// Reads standard error (a pipe: plain progress lines) up to a line with `part`.
bool reportsProgress(ChildProcess& cli, const std::string& part) {
    // The deadline starts anew for each line, so a long run that keeps reporting does not time
    // out. The lines read here are gone from err(), and later checks on it see only what came
    // after them.
    while (auto line = cli.errLine(Clock::now() + kRunTimeout))
        if (line->find(part) != std::string::npos) return true;
    return false;
}

// Each test gets a folder of its own holding app.hex, a 1024-byte image for addresses 0 to 3FF.
// Tests that need a longer load replace both the image and the file, which have to stay in step
// because the expected CRCs are computed from image.
class CliProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        image = test::imageBytes(1024);
        imagePath = folder.file("app.hex");
        test::writeText(imagePath, test::imageText(image));
    }

    test::TempFolder folder;
    std::vector<std::uint8_t> image;
    std::string imagePath;
};

// tx9q52-sim's options for each answer form the loader's table allows.
const std::vector<std::pair<std::string, std::vector<std::string>>> kEveryAnswerForm = {
    {"LetterThenPrompt", {}},
    {"PromptAloneWithWordsBeforePrompts", {"--end-record-answer", "prompt", "--text-before-prompt", "Ready"}},
    {"BarePromptWithoutLineEnds", {"--end-record-answer", "bare", "--prompt-after-text"}},
};

// Adds the simulator's options for one answer form to the fixture, so the same steps run against
// each of them.
class CliOnEveryAnswerForm : public CliProcessTest,
                             public ::testing::WithParamInterface<std::pair<std::string, std::vector<std::string>>> {};

// One simulator serves all the steps, while each step is a new run of the program. The chip's
// flash carries over from one row to the next, so the rows cannot be reordered freely.
TEST_P(CliOnEveryAnswerForm, EveryCommandOnOneChip) {
    Sim sim(GetParam().second);
    ASSERT_FALSE(sim.port().empty());
    const std::string port = sim.port();
    // Addresses 0 to 3F are 64 bytes. The dump must give them as two records of 32 bytes and the
    // end record, just as imageText writes them.
    const std::vector<std::uint8_t> first64(image.begin(), image.begin() + 64);
    struct Step {
        std::vector<std::string> args;
        int code;
        std::string out;  // the whole standard output
    };
    // The load comes before the rows that read the image back. After the erase the same verify
    // ends with 1, and the CRC is that of 1024 bytes of FF. The written registers show in their
    // own run's answer as OCR=A5 and P2=01; the run after it shows 00 and FF again.
    const std::vector<Step> steps = {
        {{"--port", port, "reset"}, 0, ""},
        {{"--port", port, "load", "--erase", "--verify", imagePath}, 0, ""},
        // The chip keeps its flash across runs: a later verify is a run of its own.
        {{"--port", port, "verify", imagePath}, 0, ""},
        {{"--port", port, "crc", "0", "3FF"}, 0, crcOf(image) + "\n"},
        {{"--port", port, "dump", "0", "3F"}, 0, test::imageText(first64)},
        {{"--port", port, "registers", "P2=1", "ocr=a5"},
         0,
         "LB=FF OCR=A5 ACON=00 CKCON=00 PMR=00 P0=FF P1=FF P2=01 P3=FF FCNTL=80\n"},
        {{"--port", port, "--memory", "external", "registers"},
         0,
         "LB=FF OCR=00 ACON=00 CKCON=00 PMR=00 P0=FF P1=FF P2=FF P3=FF FCNTL=80\n"},
        {{"--port", port, "erase"}, 0, ""},
        {{"--port", port, "verify", imagePath}, 1, ""},
        {{"--port", port, "crc", "0", "3FF"}, 0, crcOf(std::vector<std::uint8_t>(1024, 0xFF)) + "\n"},
    };
    for (const Step& step : steps) {
        std::string line;
        for (const auto& a : step.args) line += a + " ";
        SCOPED_TRACE(line);
        const CliRun run = runCli(step.args);
        EXPECT_EQ(run.code, step.code) << run.err;
        // Standard output is compared whole, so a progress or status line that strays into it
        // fails the step.
        EXPECT_EQ(run.out, step.out);
    }

    const std::string listing = folder.file("listing.txt");
    // With -o the listing goes to the file, and standard output must stay empty.
    const CliRun display = runCli({"--port", port, "-q", "display", "0", "1F", "-o", listing});
    EXPECT_EQ(display.code, 0) << display.err;
    EXPECT_EQ(display.out, "");
    // Addresses 0 to 1F are 32 bytes, which the listing shows in two lines.
    EXPECT_EQ(count(test::readText(listing), "\r\n"), 2u);
}

// The first member of each entry becomes part of the test's name, so it has to be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(EveryAnswerForm, CliOnEveryAnswerForm, ::testing::ValuesIn(kEveryAnswerForm),
                         [](const auto& info) { return info.param.first; });

// The exit code tells the kind of failure: 1 when the chip refuses the data, 2 for a bad command
// line, an unlisted baud rate or a file that cannot be opened, 3 when the port is missing or the
// chip does not answer, and 4 when the file is not Intel HEX.
TEST_F(CliProcessTest, ExitCodes) {
    Sim chip;
    // The three simulators run side by side on ports of their own, so the load that is refused and
    // the chip that stays silent do not disturb the rows that use the normal one.
    Sim refusing({"--refuse", "2:P:6"});
    Sim silent({"--silent"});
    ASSERT_FALSE(chip.port().empty());
    ASSERT_FALSE(refusing.port().empty());
    ASSERT_FALSE(silent.port().empty());
    const std::string notHex = folder.file("readme.hex");
    test::writeText(notHex, "not a hex file\r\n");

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;  // a part of standard error
    };
    const std::vector<Case> cases = {
        {{"--port", chip.port(), "reset"}, 0, "reset ok"},
        {{"--port", refusing.port(), "load", imagePath}, 1, "Programming error (P); Cannot write 1's to 0's"},
        {{"--port", chip.port(), "frobnicate"}, 2, "unknown command frobnicate"},
        {{"load", imagePath}, 2, "no --port given"},
        {{"--port", chip.port(), "crc", "10", "0"}, 2, "is not valid"},
        {{"--port", chip.port(), "load", folder.file("missing.hex")}, 2, "Could not open the hex file for reading!"},
        {{"--port", chip.port(), "--baud", "230400", "reset"}, 2, "No such baud rate in the list: 230400"},
        {{"--port", silent.port(), "crc", "0", "FF"}, 3, "No response on reset from the Q52"},
        {{"--port", "/dev/quillstar-no-such-port", "reset"},
         3,
         "Serial port /dev/quillstar-no-such-port: no such device."},
        {{"--port", chip.port(), "load", notHex}, 4, "Record does not begin with ':'"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// Every write to /dev/full fails as on a full disk. The dump and the help would otherwise end with
// 0, and the lost output turns that into 2. The missing port already gives 3, which the lesser 2
// must not replace, though the message about the output appears all the same.
TEST_F(CliProcessTest, FailedWriteToStandardOutputIsAnError) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{"-q", "--port", "SIM", "dump", "0", "3FFF"}, 2},
        {{"--help"}, 2},
        // A worse verdict stands.
        {{"--json", "--port", "/dev/quillstar-no-such-port", "reset"}, 3},
    };
    for (const auto& [args, code] : cases) {
        SCOPED_TRACE(args.back());
        const CliRun run = runCliWritingTo("/dev/full", args);
        EXPECT_EQ(run.code, code);
        EXPECT_NE(run.err.find("quillstar-cli: Failed to write to standard output.\n"), std::string::npos) << run.err;
    }
}

TEST_F(CliProcessTest, JsonObjectPerPort) {
    Sim sim;
    ASSERT_FALSE(sim.port().empty());
    const CliRun load = runCli({"--port", sim.port(), "--json", "load", "--erase", imagePath});
    EXPECT_EQ(load.code, 0) << load.err;
    // A result of 0 from rfind with position 0 means that the text begins this way. The comparison
    // stops before the seconds, which differ from run to run.
    EXPECT_EQ(load.out.rfind("{\"command\":\"load\",\"port\":\"" + sim.port() +
                                 "\",\"result\":\"ok\",\"exit\":0,\"retries\":0,\"seconds\":",
                             0),
              0u)
        << load.out;
    // One port gives one object on one line.
    EXPECT_EQ(count(load.out, "\n"), 1u);
    EXPECT_NE(load.out.find("\"messages\":[]}"), std::string::npos);

    const CliRun crc = runCli({"--port", sim.port(), "--json", "crc", "0", "3FF"});
    EXPECT_NE(crc.out.find("\"crc\":\"" + crcOf(image) + "\""), std::string::npos) << crc.out;
    const CliRun regs = runCli({"--port", sim.port(), "--json", "registers"});
    EXPECT_NE(regs.out.find("\"registers\":{\"LB\":\"FF\",\"OCR\":\"00\""), std::string::npos) << regs.out;

    // The listing's characters are the chip's bytes; erased flash is FF.
    ASSERT_EQ(runCli({"--port", sim.port(), "erase"}).code, 0);
    const CliRun listing = runCli({"--port", sim.port(), "display", "0", "F"});
    // The erased bytes appear as raw FF characters. The JSON comparison below needs them in the
    // listing, as FF is a byte that no UTF-8 text can contain.
    ASSERT_NE(listing.out.find('\xff'), std::string::npos) << listing.out;
    std::string escaped;  // the listing as its JSON string holds it
    // An FF byte is written as the character with that code, CR and LF get their short escapes,
    // and the rest is copied unchanged, which suits a listing without quotes or backslashes.
    for (char c : listing.out)
        escaped += c == '\xff' ? "\\u00ff" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    const CliRun display = runCli({"--port", sim.port(), "--json", "display", "0", "F"});
    // The cast matters: where char is signed, an FF byte is negative and would pass as less than
    // 0x80.
    EXPECT_TRUE(std::all_of(display.out.begin(), display.out.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << display.out;
    EXPECT_NE(display.out.find(",\"output\":\"" + escaped + "\","), std::string::npos) << display.out;
}

// A file that cannot be used decides the result for all ports together, yet each port still gets
// an object of its own. No job has run, so retries and seconds are exactly zero and can be
// compared as text.
TEST_F(CliProcessTest, JsonObjectPerPortForAFileNoneWasSentFrom) {
    const std::string notHex = folder.file("readme.hex");
    test::writeText(notHex, "not a hex file\r\n");
    struct Case {
        std::string file;
        int code;
        std::string resultAndMessage;  // from "result" to the message's first words
    };
    const std::vector<Case> cases = {
        {folder.file("missing.hex"), 2,
         "\"result\":\"file unreadable\",\"exit\":2,\"retries\":0,\"seconds\":0.000,"
         "\"messages\":[\"Could not open the hex file for reading!\"]}"},
        {notHex, 4,
         "\"result\":\"invalid file\",\"exit\":4,\"retries\":0,\"seconds\":0.000,\"messages\":[\"File is not valid "
         "INTEL HEX"},
    };
    // Neither port is opened: the second does not exist.
    const std::vector<std::string> ports{"SIM", "/dev/quillstar-no-such-port"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun run = runCli({"--port", ports[0], "--port", ports[1], "--json", "verify", c.file});
        EXPECT_EQ(run.code, c.code);
        // Two ports must give two lines, and the loop below finds each port's object whatever
        // their order.
        EXPECT_EQ(count(run.out, "\n"), 2u) << run.out;
        for (const std::string& port : ports) {
            EXPECT_NE(run.out.find("{\"command\":\"verify\",\"port\":\"" + port + "\"," + c.resultAndMessage),
                      std::string::npos)
                << run.out;
        }
    }
}

TEST_F(CliProcessTest, CtrlCDuringLoadEndsLoadModeAndReleasesThePort) {
    // The image is four times the fixture's, so that the load is still under way when the signal
    // arrives after 30%.
    image = test::imageBytes(4096);
    test::writeText(imagePath, test::imageText(image));
    Sim sim({"--log"});
    ASSERT_FALSE(sim.port().empty());
    {
        ChildProcess cli({QUILLSTAR_CLI_PATH, "--port", sim.port(), "load", imagePath});
        ASSERT_TRUE(reportsProgress(cli, "loading 30%"));
        cli.signal(SIGINT);
        // The code is 128 + 2, the number of SIGINT. ChildProcess::wait would return the same for
        // a program that the signal had simply killed, so it takes the two messages below to show
        // that the program ended the load itself.
        EXPECT_EQ(cli.wait(Clock::now() + kRunTimeout), 130);
        EXPECT_NE(cli.err().find("load cancelled"), std::string::npos) << cli.err();
        EXPECT_NE(cli.err().find("Operation cancelled."), std::string::npos);
    }
    // Released: the port opens again at once, and the chip holds what came
    // before the cancel, not the rest.
    const CliRun crc = runCli({"--port", sim.port(), "crc", "0", "FF"});
    EXPECT_EQ(crc.code, 0) << crc.err;
    // At 30% about 1200 of the 4096 bytes have been sent, so the first 256 must be on the chip.
    // Verifying the whole image then has to fail with 1, because the rest never arrived.
    EXPECT_EQ(crc.out, crcOf({image.begin(), image.begin() + 256}) + "\n");
    EXPECT_EQ(runCli({"--port", sim.port(), "verify", imagePath}).code, 1);

    // The loader was taken out of load mode by the end record.
    const std::string log = sim.stop();
    EXPECT_NE(log.find(":00000001FF"), std::string::npos) << log;
}

// Killed in the middle of a load on two chips, the program leaves a trace
// per port, named as -o names its files, that ends with a whole line.
TEST_F(CliProcessTest, KilledLoadLeavesAWholeTracePerPort) {
    image = test::imageBytes(4096);
    test::writeText(imagePath, test::imageText(image));
    Sim a, b;
    ASSERT_FALSE(a.port().empty());
    ASSERT_FALSE(b.port().empty());
    const std::string trace = folder.file("run.trace");
    {
        ChildProcess cli({QUILLSTAR_CLI_PATH, "--port", a.port(), "--port", b.port(), "--trace", trace, "load",
                          imagePath});
        ASSERT_TRUE(reportsProgress(cli, "loading 30%"));
        cli.signal(SIGKILL);
        // SIGKILL cannot be caught, so the program gets no chance to flush or close its files:
        // what they hold had been written before. With signal number 9 the status is 137.
        EXPECT_EQ(cli.wait(Clock::now() + kRunTimeout), 128 + SIGKILL);
    }
    for (const std::string& port : {a.port(), b.port()}) {
        SCOPED_TRACE(port);
        // The count of 2 makes outputFileFor add the port, as the program does for its two ports:
        // /dev/pts/3 would give run-pts-3.trace.
        const std::string file = cli::outputFileFor(trace, port, 2);
        const std::string text = test::readText(file);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        const test::ReadTrace read = test::readTrace(file);
        EXPECT_TRUE(read.wellFormed);
        // The load command L is followed by the first record, in which 20 is the length, 32 bytes
        // in hexadecimal, 0000 the address and 00 the type for data.
        EXPECT_NE(read.sent.find("L\r\n:20000000"), std::string::npos);
        // The answer to the first record shows that the trace holds what the program made of the
        // chip's replies as well as what it sent.
        EXPECT_NE(std::find(read.decisions.begin(), read.decisions.end(), "record 1 answered G"),
                  read.decisions.end());
    }
}

TEST_F(CliProcessTest, PortHeldByAnotherProcessIsNamed) {
    Sim sim;
    ASSERT_FALSE(sim.port().empty());
    // The test itself holds the port, so its own pid is the one the message has to name. The held
    // device must stay alive until the run is over, or the port would be free again.
    auto held = openSerialDevice(sim.port());
    ASSERT_TRUE(held);
    const CliRun run = runCli({"--port", sim.port(), "reset"});
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find("Could not open Serial Port."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("is in use by "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos) << run.err;
}

// A chip that does not answer must not stop the loads on the other three, and it alone decides the
// exit code of the whole run.
TEST_F(CliProcessTest, FourChipsAtOnceOneSilent) {
    // Each loader answers in a form of its own.
    Sim a(kEveryAnswerForm[0].second), b(kEveryAnswerForm[1].second), silent({"--silent"}),
        d(kEveryAnswerForm[2].second);
    for (const Sim* s : {&a, &b, &silent, &d}) ASSERT_FALSE(s->port().empty());
    const std::vector<std::string> ports{a.port(), b.port(), silent.port(), d.port()};
    std::vector<std::string> args;
    // Each port becomes a --port option of its own, and the command with its options and file
    // follows once for all of them.
    for (const std::string& p : ports) args.insert(args.end(), {"--port", p});
    args.insert(args.end(), {"load", "--erase", "--verify", imagePath});

    const CliRun run = runCli(args);
    EXPECT_EQ(run.code, 3);  // the worst of 0, 0, 3, 0
    // Each port's result is reported twice, as a row of the table on standard output and as a line
    // of its own on standard error.
    for (const std::string& p : ports) {
        const bool isSilent = p == silent.port();
        EXPECT_TRUE(tableRowSays(run.out, p, isSilent ? "no answer" : "ok")) << run.out;
        EXPECT_NE(run.err.find(p + ": load " + (isSilent ? "no answer" : "ok")), std::string::npos) << run.err;
    }
    // The table begins with its heading row.
    EXPECT_EQ(run.out.rfind("PORT", 0), 0u);

    // Each of the others holds the image.
    for (const Sim* s : {&a, &b, &d}) {
        // The CRC comes from a separate run on each chip, so it tests what the flash holds and not
        // what the load reported.
        const CliRun crc = runCli({"--port", s->port(), "crc", "0", "3FF"});
        EXPECT_EQ(crc.out, crcOf(image) + "\n");
    }
}

}  // namespace
}  // namespace qs
