// The command line's argument table: what each accepted line asks for, and
// what each refused one says.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_files.h"

namespace qs::cli {
namespace {

using Words = std::vector<std::string>;

// A row names only what differs from a plain line's defaults.
struct Accepted {
    // Every field has an initialiser, so a designated row can leave any of them out. The rows must
    // name fields in the order declared here, so moving a field means reordering the rows too.
    Words words{};
    JobCommand command{};
    std::vector<std::string> ports{};
    // The baud rate stays text, as the parser keeps it in baudText: a row without --baud expects
    // exactly the string 115200.
    std::string file{}, begin{}, end{}, output{}, baud = "115200";
    MemoryType memory = MemoryType::Flash;
    bool erase = false, verify = false, blind = false, fix = false, json = false, quiet = false;
    std::vector<std::string> writes{};  // NAME=HH as parsed
};

// Each row is parsed and then compared in every field of Accepted, not just those it names, so an
// option that spills into another field fails as well. The rows also vary the form of a line:
// options before or after the command, a value as the next word or after an equals sign, and
// --port repeated for several chips.
TEST(Arguments, AcceptedLines) {
    // The two registers rows show a command chosen by its operands: with none it reads, with
    // NAME=HH it writes, and p1=3f comes back in upper case as P1=3F. Only the first "--" ends the
    // options, so a second one is itself a file name.
    const std::vector<Accepted> cases = {
        {.words = {"--port", "SIM", "reset"}, .command = JobCommand::Reset, .ports = {"SIM"}},
        {.words = {"--port", "/dev/ttyUSB0", "--port", "/dev/ttyUSB1", "load", "--erase", "--verify", "app.hex"},
         .command = JobCommand::Load,
         .ports = {"/dev/ttyUSB0", "/dev/ttyUSB1"},
         .file = "app.hex",
         .erase = true,
         .verify = true},
        {.words = {"verify", "a.hex", "--port=pts/3", "--baud", "9600", "--memory", "external", "--fix-checksums"},
         .command = JobCommand::Verify,
         .ports = {"pts/3"},
         .file = "a.hex",
         .baud = "9600",
         .memory = MemoryType::External,
         .fix = true},
        {.words = {"--port", "SIM", "--blind", "--json", "-q", "load", "x.hex"},
         .command = JobCommand::Load,
         .ports = {"SIM"},
         .file = "x.hex",
         .blind = true,
         .json = true,
         .quiet = true},
        {.words = {"--port", "SIM", "crc", "0", "3fff"},
         .command = JobCommand::Crc,
         .ports = {"SIM"},
         .begin = "0",
         .end = "3fff"},
        {.words = {"--port", "SIM", "dump", "100", "1FF", "-o", "out.hex"},
         .command = JobCommand::Dump,
         .ports = {"SIM"},
         .begin = "100",
         .end = "1FF",
         .output = "out.hex"},
        {.words = {"--port", "SIM", "--memory=encryption", "display", "0", "3F", "--output=l.txt"},
         .command = JobCommand::Display,
         .ports = {"SIM"},
         .begin = "0",
         .end = "3F",
         .output = "l.txt",
         .memory = MemoryType::Encryption},
        {.words = {"--port", "SIM", "registers"}, .command = JobCommand::ReadRegisters, .ports = {"SIM"}},
        {.words = {"--port", "SIM", "registers", "p1=3f", "FCNTL=8"},
         .command = JobCommand::WriteRegisters,
         .ports = {"SIM"},
         .writes = {"P1=3F", "FCNTL=8"}},
        {.words = {"--port", "SIM", "erase"}, .command = JobCommand::Erase, .ports = {"SIM"}},
        // After "--" every word is an operand, the command too.
        {.words = {"--port", "SIM", "load", "--", "-dash.hex"},
         .command = JobCommand::Load,
         .ports = {"SIM"},
         .file = "-dash.hex"},
        {.words = {"--port", "SIM", "--", "verify", "--json"},
         .command = JobCommand::Verify,
         .ports = {"SIM"},
         .file = "--json"},
        {.words = {"--port", "SIM", "load", "--", "--"}, .command = JobCommand::Load, .ports = {"SIM"}, .file = "--"},
    };
    for (const Accepted& c : cases) {
        std::string line;
        // The words are joined only to label a failure; parseArguments gets the vector itself, so
        // an empty word or one with spaces stays one word.
        for (const auto& w : c.words) line += w + " ";
        SCOPED_TRACE(line);
        const ParsedArguments parsed = parseArguments(c.words);
        // The test has to stop here when a line is refused, because the next statement
        // dereferences the optional.
        ASSERT_TRUE(parsed.arguments) << parsed.error;
        const Arguments& a = *parsed.arguments;
        EXPECT_EQ(a.command, c.command);
        EXPECT_EQ(a.ports, c.ports);
        EXPECT_EQ(a.file, c.file);
        EXPECT_EQ(a.begin, c.begin);
        EXPECT_EQ(a.end, c.end);
        EXPECT_EQ(a.output, c.output);
        EXPECT_EQ(a.baudText, c.baud);
        EXPECT_EQ(a.memory, c.memory);
        EXPECT_EQ(a.erase, c.erase);
        EXPECT_EQ(a.verify, c.verify);
        EXPECT_EQ(a.blind, c.blind);
        EXPECT_EQ(a.fixChecksums, c.fix);
        EXPECT_EQ(a.json, c.json);
        EXPECT_EQ(a.quiet, c.quiet);
        std::vector<std::string> writes;
        // Name and value are joined into NAME=HH again, so one vector comparison covers the number
        // of writes, their order and their spelling.
        for (const RegisterValue& w : a.writes) writes.push_back(w.name + "=" + w.value);
        EXPECT_EQ(writes, c.writes);
    }
}

// A refused line leaves the optional empty and puts its reason into error. Each row holds the
// beginning of the expected message, and the parser may add more after it.
TEST(Arguments, RefusedLinesSayWhy) {
    // Three rows mark the limits of a range: 100 FF ends before it begins, 0 4000 goes one past
    // 3FFF, which the accepted crc line takes as its end, and 00000 is refused for its five digits
    // although its value is zero. An empty value counts as a missing one, written as --port= or as
    // an empty word. Ports clash when their file names do: /tmp/x/y and /tmp/x-y both turn into
    // tmp-x-y, and SIM and /dev/SIM both into SIM, while port A beside them is no problem.
    const std::vector<std::pair<Words, std::string>> cases = {
        {{}, "no command given"},
        {{"reset"}, "no --port given"},
        {{"--port", "SIM", "flash"}, "unknown command flash"},
        {{"--port", "SIM", "--speed", "9600", "reset"}, "unknown option --speed"},
        {{"--port", "SIM", "reset", "--port"}, "--port needs NAME"},
        {{"--port", "SIM", "--port", "SIM", "reset"}, "port SIM given twice"},
        {{"--port", "SIM", "--memory", "rom", "reset"}, "--memory takes flash, external or encryption, not 'rom'"},
        {{"--port", "SIM", "load"}, "load takes FILE"},
        {{"--port", "SIM", "load", "a.hex", "b.hex"}, "load takes FILE"},
        {{"--port", "SIM", "erase", "now"}, "erase takes nothing"},
        {{"--port", "SIM", "crc", "0"}, "crc takes BEGIN END"},
        {{"--port", "SIM", "crc", "100", "FF"}, "the range 100 FF is not valid"},
        {{"--port", "SIM", "dump", "0", "4000"}, "the range 0 4000 is not valid"},
        {{"--port", "SIM", "display", "00000", "10"}, "the range 00000 10 is not valid"},
        {{"--port", "SIM", "registers", "XX=1"}, "no register XX"},
        {{"--port", "SIM", "registers", "P1=123"}, "a register value is one or two hex digits, not '123'"},
        {{"--port", "SIM", "registers", "P1="}, "a register value is one or two hex digits, not ''"},
        {{"--port", "SIM", "registers", "P1"}, "registers takes NAME=HH, not 'P1'"},
        {{"--port", "SIM", "--json=yes", "reset"}, "--json takes no value"},
        {{"--port=", "reset"}, "--port needs NAME"},
        {{"--port", "", "reset"}, "--port needs NAME"},
        {{"--port", "SIM", "dump", "0", "F", "-o", ""}, "-o needs FILE"},
        {{"--port", "SIM", "--", "--json", "reset"}, "unknown command --json"},
        {{"--port", "SIM", "reset", "--", "--json"}, "reset takes nothing"},
        {{"--port", "/tmp/x/y", "--port", "/tmp/x-y", "dump", "0", "F", "-o", "d.hex"},
         "ports /tmp/x/y and /tmp/x-y would both write d-tmp-x-y.hex"},
        {{"--port", "A", "--port", "SIM", "--port", "/dev/SIM", "display", "0", "F", "--output=l"},
         "ports SIM and /dev/SIM would both write l-SIM"},
        {{"--port", "SIM", "--trace", "", "reset"}, "--trace needs FILE"},
        {{"--port", "/tmp/x/y", "--port", "/tmp/x-y", "--trace", "t.txt", "reset"},
         "ports /tmp/x/y and /tmp/x-y would both write t-tmp-x-y.txt"},
    };
    for (const auto& [words, error] : cases) {
        std::string line;
        for (const auto& w : words) line += w + " ";
        SCOPED_TRACE(line);
        const ParsedArguments parsed = parseArguments(words);
        EXPECT_FALSE(parsed.arguments);
        // Only as many characters as the row gives are compared. A message shorter than that still
        // fails, since substr then returns all of it.
        EXPECT_EQ(parsed.error.substr(0, error.size()), error);
    }
}

// Two names for one device are refused even when they are spelled differently. Empty files in a
// temporary folder take the place of devices, so the symbolic link case does not depend on the
// hardware of the machine that runs the test.
TEST(Arguments, OneDeviceUnderTwoNames) {
    test::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string device = folder.file("ttyUSB0");
    const std::string other = folder.file("ttyUSB1");
    const std::string link = folder.file("usb-FTDI_A1-if00-port0");
    test::writeText(device, "");
    test::writeText(other, "");
    // The link's name has nothing in common with its target's, so only following the link can show
    // that both are one device.
    std::filesystem::create_symlink(device, link);

    // A name without a leading slash is taken under /dev, a "." in the path drops out, and COM1
    // means /dev/ttyS0. SIM is different: it is not a name under /dev, so SIM and /dev/SIM count
    // as two ports.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"pts/0", "/dev/pts/0", true}, {"/dev/./pts/0", "pts/0", true}, {"COM1", "/dev/ttyS0", true},
        {link, device, true},          {device, other, false},          {"SIM", "/dev/SIM", false},
        {"pts/0", "pts/1", false},
    };
    for (const auto& [first, second, same] : cases) {
        SCOPED_TRACE(first + " " + second);
        const ParsedArguments parsed = parseArguments({"--port", first, "--port", second, "reset"});
        // The reset command writes no output file and no trace is asked for, so clashing file
        // names cannot be the cause of a refusal here.
        EXPECT_EQ(!parsed.arguments, same);
        if (same) {
            // Both names appear as they were typed, the later one first.
            EXPECT_EQ(parsed.error, "port " + second + " given twice, also as " + first);
        }
    }
}

// The three ports give d-tmp-x-y, d-tmp-x-z and d-x-y, so the dump is accepted. For the load, a/b
// and a-b would both give d-a-b, but that clash does not count for a command that leaves -o
// unused.
TEST(Arguments, PortsWithOutputFilesOfTheirOwn) {
    const auto parsed =
        parseArguments({"--port", "/tmp/x/y", "--port", "/tmp/x/z", "--port", "x-y", "dump", "0", "F", "-o", "d"});
    ASSERT_TRUE(parsed.arguments) << parsed.error;
    // Only dump and display write a file.
    EXPECT_TRUE(parseArguments({"--port", "a/b", "--port", "a-b", "load", "x.hex", "-o", "d"}).arguments);
}

// Asking for help or the version lifts the demand for a command, its operands and a port: "load
// --help" is accepted without FILE and without --port.
TEST(Arguments, HelpAndVersionNeedNothingElse) {
    for (const Words& words : {Words{"--help"}, Words{"-h"}, Words{"--version"}, Words{"load", "--help"}}) {
        const ParsedArguments parsed = parseArguments(words);
        ASSERT_TRUE(parsed.arguments) << parsed.error;
        // The rows mix both requests, so either flag will do here.
        EXPECT_TRUE(parsed.arguments->help || parsed.arguments->version);
    }
}

// The list is kept by hand: a new command or option needs an entry here before this test can
// notice that the help leaves it out.
TEST(Arguments, HelpNamesEveryCommandAndOption) {
    const std::string help = helpText();
    for (const char* word : {"load FILE",
                             "verify FILE",
                             "erase",
                             "crc BEGIN END",
                             "dump BEGIN END",
                             "display BEGIN END",
                             "registers [NAME=HH]...",
                             "reset",
                             "--port NAME",
                             "--baud RATE",
                             "--memory TYPE",
                             "--erase",
                             "--verify",
                             "--blind",
                             "--fix-checksums",
                             "-o, --output FILE",
                             "--trace FILE",
                             "--json",
                             "-q, --quiet",
                             "-h, --help",
                             "--version"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // The second part checks the width of the help text. The difference end - start is a line's
    // length without its line feed, and 100 characters are still allowed.
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        EXPECT_LE(end - start, 100u) << help.substr(start, end - start);
        start = end + 1;
    }
}

// With one port the name from -o is used unchanged. With more, the port goes in before the
// extension, without its leading /dev/ and with each slash turned into a dash: out/dump.hex for
// pts/3 becomes out/dump-pts-3.hex.
TEST(Arguments, OutputFilePerPort) {
    // A dot in a folder name does not start an extension, so my.dir/dump gets the port at its very
    // end. Only the last dot of a file name counts: x.y.txt becomes x.y-serial-by-id-a.txt.
    const std::vector<std::tuple<std::string, std::string, std::size_t, std::string>> cases = {
        {"dump.hex", "/dev/ttyUSB0", 1, "dump.hex"},
        {"dump.hex", "/dev/ttyUSB0", 2, "dump-ttyUSB0.hex"},
        {"out/dump.hex", "pts/3", 2, "out/dump-pts-3.hex"},
        {"dump", "SIM", 2, "dump-SIM"},
        {"my.dir/dump", "COM1", 3, "my.dir/dump-COM1"},
        {"/tmp/x.y.txt", "/dev/serial/by-id/a", 2, "/tmp/x.y-serial-by-id-a.txt"},
    };
    for (const auto& [output, port, count, expected] : cases)
        EXPECT_EQ(outputFileFor(output, port, count), expected) << output << " " << port;
}

// Each port of several traces into a file of its own, named as for -o.
TEST(Arguments, TraceFilePerPort) {
    // The name for a port shows in the request made for it, so each row goes through
    // parseArguments and then requestFor. With two ports run.trace becomes run-pts-3.trace for
    // pts/3, with one it stays as given, and without --trace it is empty.
    const std::vector<std::tuple<Words, std::string, std::string>> cases = {
        {{"--port", "SIM", "reset"}, "SIM", ""},
        {{"--port", "SIM", "--trace", "run.trace", "reset"}, "SIM", "run.trace"},
        {{"--port", "SIM", "--port", "pts/3", "--trace=run.trace", "load", "a.hex"}, "pts/3", "run-pts-3.trace"},
        {{"--port", "SIM", "--port", "pts/3", "--trace", "run.trace", "crc", "0", "F"}, "SIM", "run-SIM.trace"},
    };
    for (const auto& [words, port, expected] : cases) {
        const ParsedArguments parsed = parseArguments(words);
        ASSERT_TRUE(parsed.arguments) << parsed.error;
        EXPECT_EQ(requestFor(*parsed.arguments, port).traceFile, expected) << port;
    }
}

// Beside the verify command the --verify option is accepted but leaves verifyAfter false. With
// load the same option sets it.
TEST(Arguments, RequestCarriesVerifyOnlyForLoad) {
    auto parsed = parseArguments({"--port", "SIM", "--verify", "verify", "a.hex"});
    ASSERT_TRUE(parsed.arguments);
    EXPECT_FALSE(requestFor(*parsed.arguments, "SIM").verifyAfter);
    parsed = parseArguments({"--port", "A", "--port", "B", "--verify", "load", "a.hex"});
    ASSERT_TRUE(parsed.arguments);
    // The request takes its port from the second argument, so one parsed line can serve each of
    // its ports in turn; B is the second one here.
    const JobRequest request = requestFor(*parsed.arguments, "B");
    EXPECT_TRUE(request.verifyAfter);
    EXPECT_EQ(request.port, "B");
    EXPECT_EQ(request.file, "a.hex");
}

}  // namespace
}  // namespace qs::cli

namespace qs::cli {
namespace {

// One load line carries all the serial number and record options, placed after the command and its
// file. The address is hexadecimal and may have a 0x prefix, while the step is decimal: 10 means
// ten.
TEST(ProductionArguments, SerialNumberAndRecordOptions) {
    const ParsedArguments parsed =
        parseArguments({"--port", "SIM", "load", "app.hex", "--serial-at", "0x3FF0", "--serial-format", "bcd:6",
                        "--serial-counter", "serial.txt", "--serial-step", "10", "--record", "boards.csv",
                        "--record-format", "csv"});
    ASSERT_TRUE(parsed.arguments) << parsed.error;
    const Arguments& a = *parsed.arguments;
    EXPECT_EQ(a.serialAt, 0x3FF0u);
    ASSERT_TRUE(a.serialFormat);
    // The format bcd:6 stands for six decimal digits, packed two to a byte, which makes three
    // bytes.
    EXPECT_EQ(a.serialFormat->byteCount(), 3u);
    EXPECT_EQ(a.serialCounter, "serial.txt");
    EXPECT_EQ(a.serialStep, 10u);
    EXPECT_EQ(a.recordFormat, RecordFormat::Csv);
    const JobRequest r = requestFor(a, "SIM");
    EXPECT_EQ(r.serialAddress, 0x3FF0u);
    // The line has no --verify, yet the request asks for a CRC after the load.
    EXPECT_TRUE(r.crcAfterLoad);
}

// The hex tools work on files alone, so these lines need no --port. The word after hex picks the
// tool, and the operands that follow are kept in files in the order given, which for convert means
// the input first and then the output.
TEST(ProductionArguments, ImageTools) {
    // The output of merge is named by -o and so does not appear among its files, unlike that of
    // convert.
    const struct {
        std::vector<std::string> words;
        ImageTool tool;
        std::vector<std::string> files;
    } cases[] = {
        {{"hex", "info", "a.hex"}, ImageTool::Info, {"a.hex"}},
        {{"hex", "merge", "a.hex", "b.hex", "c.hex", "-o", "out.hex", "--fill", "ff"}, ImageTool::Merge,
         {"a.hex", "b.hex", "c.hex"}},
        {{"hex", "convert", "--offset", "100", "a.bin", "a.hex"}, ImageTool::Convert, {"a.bin", "a.hex"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[1]);
        const ParsedArguments parsed = parseArguments(c.words);
        ASSERT_TRUE(parsed.arguments) << parsed.error;
        EXPECT_EQ(parsed.arguments->tool, c.tool);
        EXPECT_EQ(parsed.arguments->files, c.files);
    }
    // The offset is read as hexadecimal without any prefix: 100 is 0x100, which is 256.
    const ParsedArguments convert = parseArguments({"hex", "convert", "--offset", "100", "a.bin", "a.hex"});
    EXPECT_EQ(convert.arguments->offset, 0x100u);
    const ParsedArguments merge = parseArguments({"hex", "merge", "a.hex", "-o", "o.hex", "--fill", "0"});
    // Zero is a fill byte like any other, and a single digit is enough to give it.
    EXPECT_EQ(merge.arguments->fill, 0);
}

// Here the expected text may stand anywhere in the message, whereas RefusedLinesSayWhy wants it at
// the beginning.
TEST(ProductionArguments, Refusals) {
    // A u32le number takes four bytes, so at FFFE it would reach 10001, past the last address
    // FFFF. The serial options belong together, so an address alone is refused, and even the full
    // set is refused for verify. For --fill the value and the place are separate checks: 1FF is
    // more than a byte, while 1 is a good byte but of no use to hex info.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--port", "SIM", "load", "a.hex", "--serial-at", "10"}, "needs --serial-at, --serial-format and --serial-counter"},
        {{"--port", "SIM", "verify", "a.hex", "--serial-at", "10", "--serial-format", "u16le", "--serial-counter", "c"},
         "are for load"},
        {{"--port", "SIM", "load", "a.hex", "--serial-at", "FFFE", "--serial-format", "u32le", "--serial-counter",
          "c"},
         "does not fit below address 10000"},
        {{"--port", "SIM", "load", "a.hex", "--serial-at", "zz"}, "--serial-at takes a hex address, not 'zz'"},
        {{"--port", "SIM", "load", "a.hex", "--serial-format", "bcd"}, "--serial-format takes"},
        {{"--port", "SIM", "load", "a.hex", "--serial-step", "0"}, "--serial-step takes a number from 1"},
        {{"--port", "SIM", "crc", "0", "FF", "--record", "r.jsonl"}, "--record is for load"},
        {{"--port", "SIM", "load", "a.hex", "--record-format", "xml"}, "--record-format takes jsonl or csv"},
        {{"hex", "merge", "a.hex"}, "hex merge needs -o OUT"},
        {{"hex", "info"}, "hex info takes FILE"},
        {{"hex", "convert", "a.hex"}, "hex convert takes IN OUT"},
        {{"hex", "dance", "a.hex"}, "unknown command hex"},
        {{"--port", "SIM", "hex", "info", "a.hex"}, "hex info takes no --port"},
        {{"hex", "info", "a.hex", "--fill", "1FF"}, "--fill takes a hex byte, not '1FF'"},
        {{"hex", "info", "a.hex", "--fill", "1"}, "--fill is for hex merge and hex convert"},
    };
    for (const auto& [words, error] : cases) {
        const ParsedArguments parsed = parseArguments(words);
        EXPECT_FALSE(parsed.arguments);
        EXPECT_NE(parsed.error.find(error), std::string::npos) << parsed.error;
    }
}

}  // namespace
}  // namespace qs::cli
