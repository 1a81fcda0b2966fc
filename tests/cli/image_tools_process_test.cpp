// hex info, merge and convert as the program runs them, with srec_cat (the
// project's set-up installs it) reading and writing the same files as an
// independent check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_files.h"
#include "cli_programs.h"
#include "hex/sha256.h"

namespace qs {
namespace {

using namespace test;

bool haveSrecCat() { return std::filesystem::exists("/usr/bin/srec_cat"); }

CliRun srecCat(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/srec_cat"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

class ImageToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        if (!haveSrecCat()) GTEST_SKIP() << "srec_cat is missing (scripts/install-deps.sh installs srecord)";
        // One file as srec_cat writes it (LF, an extended linear address
        // record first), one with mixed line ends.
        const std::string raw = folder.file("low.bin");
        lowBytes = imageBytes(300, 3);
        writeText(raw, std::string(lowBytes.begin(), lowBytes.end()));
        low = folder.file("low.hex");
        ASSERT_EQ(srecCat({raw, "-binary", "-o", low, "-intel"}).code, 0);
        high = folder.file("high.hex");
        writeText(high, mixedLineEnds(imageBytes(64, 9), 0x400));
    }

    // Records of 16 bytes from `at`, ending in LF and CR LF by turns.
    static std::string mixedLineEnds(const std::vector<std::uint8_t>& bytes, std::uint32_t at) {
        std::string text;
        for (std::size_t i = 0; i < bytes.size(); i += 16) {
            const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(i);
            text += hexRecordText(at + static_cast<std::uint32_t>(i), 0, {from, from + 16}) + (i % 32 ? "\r\n" : "\n");
        }
        return text + ":00000001FF\n";
    }

    // The bytes srec_cat reads from the inputs over [first, last), gaps `fill`.
    std::string srecBytes(const std::vector<std::string>& inputs, const char* first, const char* last,
                          const char* fill) {
        const std::string out = folder.file("srec.bin");
        std::vector<std::string> args{"("};
        for (const std::string& in : inputs) args.insert(args.end(), {in, "-intel"});
        args.insert(args.end(), {")", "-fill", fill, first, last, "-crop", first, last, "-offset",
                                 std::string("-") + first, "-o", out, "-binary"});
        const CliRun run = srecCat(args);
        EXPECT_EQ(run.code, 0) << run.err;
        return readText(out);
    }

    TempFolder folder;
    std::vector<std::uint8_t> lowBytes;
    std::string low, high;
};

TEST_F(ImageToolsTest, InfoOfAFileSrecCatWrote) {
    const CliRun run = runCli({"hex", "info", low});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "file: " + low + "\nrange: 0000-012B (300 bytes)\nbytes: 300\nno-data records: 1\nsha256: " +
                           sha256Hex(std::string(lowBytes.begin(), lowBytes.end())) + "\n");
}

TEST_F(ImageToolsTest, MergeAsSrecCatReadsIt) {
    const std::string merged = folder.file("merged.hex");
    const CliRun run = runCli({"hex", "merge", low, high, "-o", merged, "--fill", "A5"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string text = readText(merged);
    EXPECT_EQ(text.find('\n'), 44u);  // 16 data bytes a record, CR LF
    EXPECT_EQ(text.substr(43, 2), "\r\n");
    // srec_cat's merge of the inputs, gaps filled the same: the same bytes.
    EXPECT_EQ(srecBytes({merged}, "0", "0x440", "0x00"), srecBytes({low, high}, "0", "0x440", "0xA5"));

    // Overlapping with other bytes: refused with the first address, nothing written.
    const std::string clash = folder.file("clash.hex");
    writeText(clash, hexRecordLine(0x12A, {lowBytes[0x12A], 0x00, 0x00}) + ":00000001FF\r\n");
    const std::string refusedOut = folder.file("refused.hex");
    const CliRun refused = runCli({"hex", "merge", low, clash, "-o", refusedOut});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("first at address 012B"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(refusedOut));
}

TEST_F(ImageToolsTest, ConvertRoundTrips) {
    const std::string bin = folder.file("low-out.bin");
    ASSERT_EQ(runCli({"hex", "convert", low, bin}).code, 0);
    EXPECT_EQ(readText(bin), std::string(lowBytes.begin(), lowBytes.end()));

    const std::string back = folder.file("back.hex");
    const CliRun run = runCli({"hex", "convert", "--offset", "3F00", bin, back});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(srecBytes({back}, "0x3F00", "0x402C", "0x00"), readText(bin));
    const CliRun info = runCli({"hex", "info", back});
    EXPECT_NE(info.out.find("range: 3F00-402B (300 bytes)\n"), std::string::npos) << info.out;

    const CliRun missing = runCli({"hex", "convert", folder.file("none.hex"), bin});
    EXPECT_EQ(missing.code, 2) << missing.err;
    const CliRun unwritable = runCli({"hex", "convert", low, folder.file("no/such/folder.bin")});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_NE(unwritable.err.find("Failed to write the file."), std::string::npos);
}

}  // namespace
}  // namespace qs
