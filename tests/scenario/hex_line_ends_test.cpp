// Hex files as Linux toolchains write them (LF line ends, an extended linear
// address record first, filler after the last record) loaded and verified
// on the simulated chip, which answers R to address records as the real
// loader does: the loader gets the same CR LF records as from a Windows tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hexload/file_loader.h"
#include "scenario/file_loader_fixture.h"
#include "scenario/hex_files.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kFailedLine = "Failed to load invalid HEX file.";

std::string withLineFeeds(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string extendedLinear(std::uint16_t upper) {
    return hexRecord(0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)}, 0x04);
}

class HexLineEndsScenario : public FileLoaderScenario {
protected:
    // Flash holds `bytes` at their addresses and is erased everywhere else.
    void expectFlash(const std::map<std::size_t, std::uint8_t>& bytes) {
        const auto flash = chip().memory(sim::Memory::Flash);
        std::size_t differing = 0;
        for (std::size_t a = 0; a < flash.size(); ++a) {
            const auto it = bytes.find(a);
            if (flash[a] != (it == bytes.end() ? 0xFF : it->second)) ++differing;
        }
        EXPECT_EQ(differing, 0u);
    }

    // Loads `path` and verifies it: both go through with `sent` (CR LF
    // records) after their command, every record accepted.
    void loadAndVerify(const std::string& path, const std::string& sent) {
        chip().clearLog();
        ASSERT_TRUE(run(form->LoadButton, path));
        EXPECT_TRUE(errorBoxes().empty());
        EXPECT_TRUE(shows("100 % loaded.\r\nDone loading file.\r\n> ")) << terminalText();
        EXPECT_EQ(chipReceived(), "L\r\n" + sent);
        EXPECT_EQ(chip().log().recordAnswers.find_first_not_of('G'), std::string::npos) << chip().log().recordAnswers;

        chip().clearLog();
        ASSERT_TRUE(run(form->VerifyButton, path));
        EXPECT_TRUE(errorBoxes().empty());
        EXPECT_TRUE(shows("100 % verified.\r\nFile verified.\r\n> ")) << terminalText();
        EXPECT_EQ(chipReceived(), "V\r\n" + sent);
        expectSettled();
    }
};

std::map<std::size_t, std::uint8_t> imageAt(const std::vector<std::uint8_t>& image, std::size_t base) {
    std::map<std::size_t, std::uint8_t> bytes;
    for (std::size_t i = 0; i < image.size(); ++i) bytes[base + i] = image[i];
    return bytes;
}

// As srec_cat writes on Linux: LF line ends, an extended linear address
// record of upper address 0 first.
TEST_P(HexLineEndsScenario, LfFileWithLinearAddressRecordLoadsAndVerifies) {
    const auto image = pattern(300, 7);
    const std::string records = hexImage(image, 0x0200, 32);
    const std::string path = hexFile("srec.hex", withLineFeeds(extendedLinear(0) + records));

    loadAndVerify(path, records);
    expectFlash(imageAt(image, 0x0200));
}

// Every form of the same image sends the same CR LF records.
TEST_P(HexLineEndsScenario, FileFormsSendTheSameRecords) {
    struct Case {
        const char* name;
        std::string file;
        bool fixChecksums;
    };
    const auto image = pattern(100, 3);
    const std::string records = hexImage(image, 0x0040, 20);
    const std::string lastLine = kEndRecordLine;
    const std::string data = records.substr(0, records.size() - lastLine.size());
    std::string badSums = data;
    for (std::size_t at = badSums.find("\r\n"); at != std::string::npos; at = badSums.find("\r\n", at + 2))
        badSums[at - 1] = badSums[at - 1] == '0' ? '1' : '0';
    const std::vector<Case> cases = {
        {"lf", withLineFeeds(records), false},
        {"mixed, empty lines, blanks and 0x1A after the last",
         withLineFeeds(data.substr(0, data.size() / 2)) + data.substr(data.size() / 2) + lastLine + "\n\r\n  \x1A",
         false},
        {"crlf with address and start records",
         hexRecord(0, {0x00, 0x00}, 0x02) + data + hexRecord(0, {0x00, 0x00, 0x02, 0x00}, 0x05) + lastLine, false},
        {"lf with bad checksums repaired", withLineFeeds(badSums + lastLine), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetChip();
        shell.clear();
        if (form->state.FixChecksumsOnLoad.load() != c.fixChecksums) form->Fixbadchecksumsonload1.onClick();
        loadAndVerify(hexFile("forms.hex", c.file), records);
        expectFlash(imageAt(image, 0x0040));
    }
}

// Data above 64 KiB is refused before anything goes out; a file that also
// fails the record check keeps the check's message.
TEST_P(HexLineEndsScenario, DataBeyondAddressSpaceIsRefusedBeforeSending) {
    struct Case {
        const char* name;
        std::string file;
        std::string box;
    };
    const std::string data = hexRecord(0x0010, {0x01, 0x02, 0x03, 0x04});
    std::string badSum = data;
    badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
    const std::vector<Case> cases = {
        {"linear 1", withLineFeeds(extendedLinear(0) + data + extendedLinear(1) + data + kEndRecordLine),
         "File holds data beyond the chip's address space\r\nFirst address: 0x10010"},
        {"segment 0x1000", hexRecord(0, {0x10, 0x00}, 0x02) + data + kEndRecordLine,
         "File holds data beyond the chip's address space\r\nFirst address: 0x10010"},
        {"malformed too", withLineFeeds(extendedLinear(1) + badSum + kEndRecordLine),
         "File is not valid INTEL HEX file format\r\nConains incorrect checksums"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.clear();
        form->terminal.ClearTerminal();
        chip().clearLog();
        const std::string path = hexFile("high.hex", c.file);
        ASSERT_TRUE(run(form->LoadButton, path));
        EXPECT_EQ(errorBoxes(), std::vector<std::string>{c.box});
        EXPECT_TRUE(shows("Loading file " + path + "\r\n" + kFailedLine)) << terminalText();
        EXPECT_EQ(chipReceived(), "");
        EXPECT_EQ(form->state.LastHexFile, path);
        expectSettled();
    }
}

// The data bytes of an Intel HEX text with 16-bit addresses, read apart
// from the code under test.
std::map<std::size_t, std::uint8_t> dataBytesOf(const std::string& text) {
    std::map<std::size_t, std::uint8_t> bytes;
    std::istringstream lines(text);
    std::string line;
    auto field = [&](std::size_t at, std::size_t digits) { return std::stoul(line.substr(at, digits), nullptr, 16); };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] != ':' || field(7, 2) != 0x00) continue;
        const std::size_t count = field(1, 2);
        const std::size_t address = field(3, 4);
        for (std::size_t i = 0; i < count; ++i) bytes[address + i] = static_cast<std::uint8_t>(field(9 + 2 * i, 2));
    }
    return bytes;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A firmware compiled with SDCC as a new user would, raw (.ihx) and packed
// (packihx): both as the compiler wrote them, with LF line ends.
TEST_P(HexLineEndsScenario, SdccFirmwareLoadsAndVerifies) {
    if (std::system("sdcc -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "sdcc is not installed";
    writeTextFile(startFolder + "/blink.c",
                  "__sfr __at(0x90) P1;\n"
                  "void main(void) {\n"
                  "    unsigned int i;\n"
                  "    for (;;) {\n"
                  "        P1 ^= 1;\n"
                  "        for (i = 0; i < 10000; ++i) {}\n"
                  "    }\n"
                  "}\n");
    const std::string build = "cd '" + startFolder +
                              "' && sdcc --code-size 0x4000 blink.c > /dev/null 2>&1"
                              " && packihx blink.ihx > blink.hex 2> /dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);

    for (const char* name : {"blink.ihx", "blink.hex"}) {
        SCOPED_TRACE(name);
        resetChip();
        shell.clear();
        form->terminal.ClearTerminal();
        const std::string path = startFolder + "/" + name;
        const std::string text = readText(path);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find('\r'), std::string::npos);

        chip().clearLog();
        ASSERT_TRUE(run(form->LoadButton, path));
        EXPECT_TRUE(errorBoxes().empty());
        EXPECT_TRUE(shows("Done loading file.\r\n> ")) << terminalText();
        expectFlash(dataBytesOf(text));

        ASSERT_TRUE(run(form->VerifyButton, path));
        EXPECT_TRUE(errorBoxes().empty());
        EXPECT_TRUE(shows("File verified.\r\n> ")) << terminalText();
        expectSettled();
    }
}

RUN_ON_EVERY_ANSWER_FORM(HexLineEndsScenario);

}  // namespace
}  // namespace qs::test
