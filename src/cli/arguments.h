// The command line of quillstar-cli: one table of options and one of
// commands, from which both the parser and --help are made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/port_job.h"
#include "hex/serial_format.h"

namespace qs::cli {

// The image tools, which run on files alone, no port.
enum class ImageTool { None, Info, Merge, Convert };
enum class RecordFormat { JsonLines, Csv };

struct Arguments {
    std::vector<std::string> ports;
    std::string baudText = "115200";
    MemoryType memory = MemoryType::Flash;
    JobCommand command = JobCommand::Reset;
    std::string commandName;  // as typed: "load", "registers", ...
    std::string file;         // load, verify
    std::string begin, end;   // crc, dump, display
    std::string output;       // -o
    std::string trace;        // --trace
    std::vector<RegisterValue> writes;
    ResetWiring reset;  // --reset
    ImageTool tool = ImageTool::None;
    std::vector<std::string> files;  // hex info, merge, convert: the operands
    std::optional<std::uint8_t> fill;
    std::uint32_t offset = 0;  // hex convert from binary
    std::optional<std::uint32_t> serialAt;
    std::optional<SerialFormat> serialFormat;
    std::string serialCounter;
    std::uint64_t serialStep = 1;
    bool serialOverwrite = false;
    std::string record;  // --record FILE
    RecordFormat recordFormat = RecordFormat::JsonLines;
    bool erase = false;
    bool verify = false;
    bool blind = false;
    bool fixChecksums = false;
    bool json = false;
    bool quiet = false;
    bool noWindow = false;  // a window holding the port refuses instead of taking the job
    bool help = false;
    bool version = false;
};

struct ParsedArguments {
    std::optional<Arguments> arguments;  // none: `error` says what is wrong
    std::string error;
};

// argv without the program name. --help and --version need nothing else.
ParsedArguments parseArguments(const std::vector<std::string>& words);

// The text of --help, built from the tables.
std::string helpText();

// The request for one port.
JobRequest requestFor(const Arguments& arguments, const std::string& port);

// -o FILE and --trace FILE for one port of several: the port's name goes before the
// extension ("dump.hex" on /dev/ttyUSB0: "dump-ttyUSB0.hex"), so that the
// ports do not write one file. One port: FILE as given.
std::string outputFileFor(const std::string& output, const std::string& port, std::size_t portCount);

}  // namespace qs::cli
