// quillstar-cli on a production line, as programs against tx9q52-sim:
// serial numbers from one counter for two runs of four chips at once, a run
// stopped and a run killed during a load, the record's lines against what
// each chip holds, and the image tools checked by srec_cat.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli_files.h"
#include "cli_programs.h"

namespace qs {
namespace {

using namespace test;

constexpr std::uint32_t kSerialAt = 0x2000;  // beyond the images: a record of its own

// A field of one JSON Lines record: a string's text (no escapes are made
// for the values compared here), a number as written, "null" for null.
std::string jsonField(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return "(missing)";
    std::size_t from = at + key.size();
    if (line[from] == '"') return line.substr(from + 1, line.find('"', from + 1) - from - 1);
    return line.substr(from, line.find_first_of(",}", from) - from);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ProductionProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        image = imageBytes(1024);
        imagePath = folder.file("app.hex");
        writeText(imagePath, imageText(image));
        counter = folder.file("serial.txt");
        record = folder.file("boards.jsonl");
    }

    std::vector<std::string> loadArgs(const std::vector<const Sim*>& sims) const {
        std::vector<std::string> args;
        for (const Sim* s : sims) args.insert(args.end(), {"--port", s->port()});
        args.insert(args.end(), {"-q", "load", imagePath, "--serial-at", "2000", "--serial-format", "u32be",
                                 "--serial-counter", counter, "--record", record});
        return args;
    }

    // The image as a chip holds it with `serial` (u32be at kSerialAt), and
    // its CRC over the image's span.
    std::string crcWithSerial(std::uint64_t serial) const {
        std::vector<std::uint8_t> bytes = image;
        bytes.resize(kSerialAt + 4, 0xFF);
        for (int i = 0; i < 4; ++i) bytes[kSerialAt + i] = static_cast<std::uint8_t>(serial >> (24 - 8 * i));
        return crcOf(bytes);
    }

    TempFolder folder;
    std::vector<std::uint8_t> image;
    std::string imagePath, counter, record;
};

TEST_F(ProductionProcessTest, TwoRunsOfFourChipsAtOnceNeverShareANumber) {
    writeText(counter, "5000\n");
    std::vector<std::unique_ptr<Sim>> sims;
    for (int i = 0; i < 8; ++i) {
        sims.push_back(std::make_unique<Sim>());
        ASSERT_FALSE(sims.back()->port().empty());
    }
    std::vector<std::string> first{QUILLSTAR_CLI_PATH}, second{QUILLSTAR_CLI_PATH};
    const auto firstArgs = loadArgs({sims[0].get(), sims[1].get(), sims[2].get(), sims[3].get()});
    const auto secondArgs = loadArgs({sims[4].get(), sims[5].get(), sims[6].get(), sims[7].get()});
    first.insert(first.end(), firstArgs.begin(), firstArgs.end());
    second.insert(second.end(), secondArgs.begin(), secondArgs.end());
    ChildProcess a(first), b(second);
    EXPECT_EQ(a.wait(Clock::now() + kRunTimeout), 0) << a.err();
    EXPECT_EQ(b.wait(Clock::now() + kRunTimeout), 0) << b.err();

    const std::vector<std::string> lines = linesOf(readText(record));
    ASSERT_EQ(lines.size(), 8u) << readText(record);
    std::map<std::string, std::uint64_t> serialOfPort;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
        EXPECT_EQ(jsonField(line, "result"), "ok");
        EXPECT_EQ(jsonField(line, "image"), imagePath);
        EXPECT_EQ(jsonField(line, "range"), "0000-2003");
        EXPECT_EQ(jsonField(line, "adapter_serial"), "null");  // a pseudo-terminal has none
        EXPECT_EQ(jsonField(line, "image_sha256").size(), 64u);
        const std::uint64_t serial = std::stoull(jsonField(line, "serial"));
        EXPECT_EQ(jsonField(line, "crc"), crcWithSerial(serial));
        serialOfPort[jsonField(line, "port")] = serial;
    }
    std::set<std::uint64_t> serials;
    for (const auto& [port, serial] : serialOfPort) serials.insert(serial);
    EXPECT_EQ(serials, (std::set<std::uint64_t>{5000, 5001, 5002, 5003, 5004, 5005, 5006, 5007}));
    EXPECT_EQ(readText(counter), "5008\n");

    // Each chip holds the number its line names.
    for (const auto& sim : sims) {
        SCOPED_TRACE(sim->port());
        ASSERT_EQ(serialOfPort.count(sim->port()), 1u);
        const CliRun crc = runCli({"--port", sim->port(), "crc", "0", "2003"});
        EXPECT_EQ(crc.out, crcWithSerial(serialOfPort[sim->port()]) + "\n");
    }
    const std::string log = readText(counter + ".log");
    for (std::uint64_t n = 5000; n < 5008; ++n) EXPECT_NE(log.find(std::to_string(n) + " used "), std::string::npos);
}

TEST_F(ProductionProcessTest, AStoppedOrKilledLoadSpoilsItsNumber) {
    image = imageBytes(4096);
    writeText(imagePath, imageText(image));
    writeText(counter, "77\n");
    Sim sim;
    ASSERT_FALSE(sim.port().empty());
    std::vector<std::string> argv{QUILLSTAR_CLI_PATH};
    const auto args = loadArgs({&sim});
    argv.insert(argv.end(), args.begin(), args.end());
    argv.erase(std::find(argv.begin(), argv.end(), "-q"));  // its progress tells when the load is under way
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        ChildProcess cli(argv);
        bool loading = false;
        while (auto line = cli.errLine(Clock::now() + kRunTimeout)) {
            if (line->find("loading 30%") == std::string::npos) continue;
            loading = true;
            break;
        }
        ASSERT_TRUE(loading);
        cli.signal(sig);
        // Stopped as by Ctrl+C; killed outright.
        EXPECT_EQ(cli.wait(Clock::now() + kRunTimeout), sig == SIGTERM ? 130 : 128 + SIGKILL);
    }
    // Stopped: its line says so and the log has it spoiled. Killed: the
    // number stays reserved, never given again.
    const std::vector<std::string> lines = linesOf(readText(record));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(jsonField(lines[0], "serial"), "77");
    EXPECT_EQ(jsonField(lines[0], "result"), "cancelled");
    EXPECT_EQ(readText(counter + ".log"), "77 reserved " + sim.port() + "\n77 spoiled " + sim.port() +
                                              " cancelled\n78 reserved " + sim.port() + "\n");

    const CliRun next = runCli(args);
    EXPECT_EQ(next.code, 0) << next.err;
    const std::vector<std::string> after = linesOf(readText(record));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(jsonField(after[1], "serial"), "79");
    EXPECT_EQ(jsonField(after[1], "result"), "ok");
    EXPECT_EQ(readText(counter), "80\n");
}

TEST_F(ProductionProcessTest, NothingIsSentWhenTheCounterOrTheFieldIsWrong) {
    Sim sim({"--log"});
    ASSERT_FALSE(sim.port().empty());
    const std::string inside = folder.file("inside.hex");
    writeText(inside, imageText(image));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Could not read the serial counter"},     // no counter file
        {"many\n", "does not hold a decimal number"},  // not a number
    };
    for (const auto& [text, message] : cases) {
        std::filesystem::remove(counter);
        if (!text.empty()) writeText(counter, text);
        const CliRun run = runCli(loadArgs({&sim}));
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    }
    writeText(counter, "1\n");
    std::vector<std::string> over = loadArgs({&sim});
    *std::find(over.begin(), over.end(), "2000") = "3FE";
    const CliRun run = runCli(over);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("would write over the image's data at 0x03FE"), std::string::npos) << run.err;
    EXPECT_EQ(readText(counter), "1\n");
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_EQ(sim.stop(), "");  // the chip heard nothing
}

}  // namespace
}  // namespace qs
