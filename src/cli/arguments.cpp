/*
 * Turns the command line's words into an Arguments value or one error text, and that value into a
 * JobRequest for each port. Two tables drive it: a kOptions row carries the function that checks
 * and stores its value, a kCommands row its operand counts, and helpText prints both, so a new row
 * appears in the help by itself. parseArguments applies options as it meets them but keeps the
 * operands aside until all words are read, then checks the combinations that no single option can
 * judge. The first error ends the parse.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "hex/hex_check.h"
#include "hex/hex_records.h"
#include "platform/serial_device.h"
#include "protocol/address_range.h"
#include "protocol/loader_commands.h"
#include "protocol/reset_wiring.h"

namespace qs::cli {
namespace {

// Applies an option's value; returns an error text, empty when it is fine.
using Apply = std::string (*)(Arguments&, const std::string&);

// An empty value marks a switch: parseArguments refuses "--name=x" for it and calls apply with an
// empty string. Otherwise value is the placeholder for the help and the "needs" message, and apply
// gets text that is not empty.
struct OptionRow {
    std::string_view name;
    std::string_view shortName;  // "" when none
    std::string_view value;      // "" for a switch
    std::string_view help;
    Apply apply;
};

// For an image tool, tool is set and command is only a filler, so a test for JobCommand::Reset
// alone would match the tools too. A name of two words has exactly one blank between them, as
// findCommand expects.
struct CommandRow {
    std::string_view name;
    std::string_view operands;
    std::string_view help;
    JobCommand command;
    std::size_t minOperands;
    std::size_t maxOperands;
    ImageTool tool = ImageTool::None;
};

// The largest size_t, so the test for too many operands in applyOperands cannot be true.
constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

// A number in `base`, the whole text; hex may begin with 0x.
template <typename Number>
std::optional<Number> number(std::string_view text, int base) {
    // The prefix is taken off by hand because from_chars does not know it: in "0x1F" it would read
    // the 0 and stop at the x. "0x" alone leaves an empty text, which is refused below.
    if (base == 16 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) text.remove_prefix(2);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars reports success even when it stops early, so the end is compared too: "12G" in
    // base 16 reads 12 and is refused. A value too large for Number sets the error, so hex 100
    // does not become a byte of 0.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// On a refused text the target keeps its old value. The option's name is used for the message
// only; whether the address suits the chip is not judged here, since that needs the length of the
// field as well.
std::string setAddress(std::optional<std::uint32_t>& into, std::string_view option, const std::string& v) {
    const auto value = number<std::uint32_t>(v, 16);
    if (!value) return std::string(option) + " takes a hex address, not '" + v + "'";
    into = *value;
    return {};
}

std::string setSwitch(bool& into) {
    into = true;
    return {};
}

// The names are matched exactly, in lower case; a refused one leaves the memory type as it was.
std::string setMemory(Arguments& a, const std::string& v) {
    if (v == "flash")
        a.memory = MemoryType::Flash;
    else if (v == "external")
        a.memory = MemoryType::External;
    else if (v == "encryption")
        a.memory = MemoryType::Encryption;
    else
        return "--memory takes flash, external or encryption, not '" + v + "'";
    return {};
}

// Names of files and devices: Windows ignores their case.
bool sameName(const std::string& a, const std::string& b) {
#ifdef _WIN32
    // Given both ends, std::equal compares the lengths too, so COM1 and COM10 differ. The casts
    // are needed because tolower is undefined for a negative char.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
#else
    return a == b;
#endif
}

// Two port names of one device: one path once mapped (pts/0, /dev/pts/0),
// or one node reached through a link (/dev/serial/by-id/...). SIM is no path.
bool sameDevice(const std::string& a, const std::string& b) {
    // Settled before the mapping, so that the simulated chip's name is never turned into a path.
    if (a == "SIM" || b == "SIM") return a == b;
    // lexically_normal works on the text alone, folding "." and ".." without touching the disk, so
    // this comparison also holds for a device that is not plugged in.
    const std::filesystem::path pathA = std::filesystem::path(devicePathForPort(a)).lexically_normal();
    const std::filesystem::path pathB = std::filesystem::path(devicePathForPort(b)).lexically_normal();
    if (sameName(pathA.string(), pathB.string())) return true;
    std::error_code missing;
    // This overload reports a failure through the error code and returns false instead of
    // throwing, so a device that does not exist counts as a different one.
    return std::filesystem::equivalent(pathA, pathB, missing);
}

// With several ports each writes a file named after it; two names may
// still come to one file (/tmp/x/y and /tmp/x-y), and one would overwrite
// the other's.
std::string sharedFile(const Arguments& a, const std::string& given) {
    // Compares every pair of ports through outputFileFor, which requestFor also uses, so the names
    // checked are the names written. For out.hex the two ports above both give out-tmp-x-y.hex.
    // With one port or none there is no pair and the result is empty.
    if (given.empty()) return {};
    for (std::size_t i = 0; i < a.ports.size(); ++i) {
        const std::string file = outputFileFor(given, a.ports[i], a.ports.size());
        for (std::size_t j = i + 1; j < a.ports.size(); ++j)
            if (sameName(file, outputFileFor(given, a.ports[j], a.ports.size())))
                return "ports " + a.ports[i] + " and " + a.ports[j] + " would both write " + file;
    }
    return {};
}

std::string setReset(Arguments& a, const std::string& v) {
    const std::optional<ResetWiring> wiring = resetWiringForName(v);
    if (!wiring)
        return "--reset takes dtr, rts, both, dtr-inverted, rts-inverted, both-inverted or none, not '" + v + "'";
    a.reset = *wiring;
    return {};
}

// Only Dump and Display are checked for --output, so another command may carry the option with
// several ports. The trace file goes through sharedFile directly, whatever the command.
std::string sharedOutputFile(const Arguments& a) {
    if (a.command != JobCommand::Dump && a.command != JobCommand::Display) return {};
    return sharedFile(a, a.output);
}

// The lambdas capture nothing, since they must convert to the plain function pointer Apply. They
// return std::string() rather than {} because their return type is deduced. The array's size has
// to match the rows: one too many does not compile, one too few leaves a blank row with a null
// apply.
constexpr std::array<OptionRow, 24> kOptions{{
    {"--port", "", "NAME",
     "serial port: SIM (the simulated chip), COMn, a /path, or a NAME under /dev; repeat it to run on several "
     "chips at once",
     [](Arguments& a, const std::string& v) {
         // The ports kept so far are all different, so the new name is compared with each of them.
         // The exact match comes first to give the shorter message; sameDevice then finds other
         // spellings. Order is kept as given.
         for (const std::string& given : a.ports) {
             if (given == v) return "port " + v + " given twice";
             // Its second open would fail on our own hold of the first.
             if (sameDevice(given, v)) return "port " + v + " given twice, also as " + given;
         }
         a.ports.push_back(v);
         return std::string();
     }},
    {"--baud", "", "RATE", "one of the window's baud rates (default 115200)",
     [](Arguments& a, const std::string& v) {
         // Kept as text, as the request carries it. Given twice, the last value stands, as for the
         // other options that simply store one; --port is the one that collects.
         a.baudText = v;
         return std::string();
     }},
    {"--memory", "", "TYPE", "flash (default), external or encryption", setMemory},
    {"--reset", "", "WIRING",
     "the line that resets the chip: dtr (default), rts, both, dtr-inverted, rts-inverted, both-inverted, or none "
     "(no reset: the loader is only sent CR LF)",
     setReset},
    {"--erase", "", "", "load, verify: erase the flash first",
     [](Arguments& a, const std::string&) {
         a.erase = true;
         return std::string();
     }},
    {"--verify", "", "", "load: verify the chip against the file after the load",
     [](Arguments& a, const std::string&) {
         a.verify = true;
         return std::string();
     }},
    {"--blind", "", "", "load: load blind (LB) on flash",
     [](Arguments& a, const std::string&) {
         a.blind = true;
         return std::string();
     }},
    {"--fix-checksums", "", "", "load, verify: repair bad record checksums of the file",
     [](Arguments& a, const std::string&) {
         a.fixChecksums = true;
         return std::string();
     }},
    {"--output", "-o", "FILE",
     "dump, display: write to FILE instead of standard output (with several ports, the port's name is added "
     "before the extension); dump to a FILE.bin writes raw binary; hex merge: the file to write",
     [](Arguments& a, const std::string& v) {
         // Stored as given: how many ports there are is not known until all words are read, so the
         // port's name is added later, in requestFor.
         a.output = v;
         return std::string();
     }},
    {"--serial-at", "", "ADDR",
     "load: put each chip's serial number at hex address ADDR of its image (with --serial-format and "
     "--serial-counter)",
     [](Arguments& a, const std::string& v) { return setAddress(a.serialAt, "--serial-at", v); }},
    {"--serial-format", "", "FORMAT",
     "the serial number's bytes: u16le, u16be, u32le, u32be, bcd:DIGITS (packed BCD, most significant first) or "
     "ascii:DIGITS (decimal, zero-padded)",
     [](Arguments& a, const std::string& v) {
         // An unreadable format leaves the field empty, which is what the next line tests; the
         // parse then ends with the message.
         a.serialFormat = parseSerialFormat(v);
         if (a.serialFormat) return std::string();
         return "--serial-format takes u16le, u16be, u32le, u32be, bcd:DIGITS or ascii:DIGITS (1-19 digits), not '" +
                v + "'";
     }},
    {"--serial-counter", "", "FILE",
     "a text file holding the next serial number; each chip's is taken from it under a lock (FILE.lock) and "
     "logged as reserved, used or spoiled in FILE.log",
     [](Arguments& a, const std::string& v) {
         a.serialCounter = v;
         return std::string();
     }},
    {"--serial-step", "", "N", "what the counter goes up by for each chip (default 1)",
     [](Arguments& a, const std::string& v) {
         const auto step = number<std::uint64_t>(v, 10);
         // A step of 0 has to be refused: the counter would be written back unchanged and
         // SerialCounter::reserve would give the next chip the same number.
         if (!step || *step == 0) return "--serial-step takes a number from 1, not '" + v + "'";
         a.serialStep = *step;
         return std::string();
     }},
    {"--serial-overwrite", "", "", "let the serial number write over data the image holds at its address",
     [](Arguments& a, const std::string&) { return setSwitch(a.serialOverwrite); }},
    {"--record", "", "FILE",
     "load: append a line per chip to FILE: time, host, port, adapter serial, image and its SHA-256, range, the "
     "chip's CRC of it, serial number, result, retries, time taken, version",
     [](Arguments& a, const std::string& v) {
         a.record = v;
         return std::string();
     }},
    {"--record-format", "", "FORMAT", "jsonl (default: JSON Lines) or csv",
     [](Arguments& a, const std::string& v) {
         if (v == "jsonl")
             a.recordFormat = RecordFormat::JsonLines;
         else if (v == "csv")
             a.recordFormat = RecordFormat::Csv;
         else
             return "--record-format takes jsonl or csv, not '" + v + "'";
         return std::string();
     }},
    {"--fill", "", "BYTE", "hex merge, hex convert: pad the gaps between the image's data with hex BYTE",
     [](Arguments& a, const std::string& v) {
         // The length limit comes on top of the byte's range: "FF" and "F" pass, while "0FF" and
         // "0xFF" are too long, though number alone would take them.
         const auto fill = v.size() <= 2 ? number<std::uint8_t>(v, 16) : std::nullopt;
         if (!fill) return "--fill takes a hex byte, not '" + v + "'";
         a.fill = *fill;
         return std::string();
     }},
    {"--offset", "", "ADDR", "hex convert: the hex address of a binary input's first byte (default 0)",
     [](Arguments& a, const std::string& v) {
         // setAddress fills an optional while the field is a plain number with a default, so the
         // value goes through a local one and the default survives a refused text.
         std::optional<std::uint32_t> offset;
         std::string error = setAddress(offset, "--offset", v);
         if (offset) a.offset = *offset;
         return error;
     }},
    {"--trace", "", "FILE",
     "write every byte sent and received and each decision of a load or verify to FILE as it happens, a line "
     "each, with the microseconds since the start (with several ports, one file each, named as for --output)",
     [](Arguments& a, const std::string& v) {
         a.trace = v;
         return std::string();
     }},
    {"--json", "", "", "print one JSON object per port instead of text",
     [](Arguments& a, const std::string&) {
         a.json = true;
         return std::string();
     }},
    {"--quiet", "-q", "", "no progress and no summary; failures are still reported",
     [](Arguments& a, const std::string&) {
         a.quiet = true;
         return std::string();
     }},
    {"--no-window", "", "", "never hand the job to a Quillstar window holding the port",
     [](Arguments& a, const std::string&) {
         a.noWindow = true;
         return std::string();
     }},
    {"--help", "-h", "", "show this help",
     [](Arguments& a, const std::string&) {
         a.help = true;
         return std::string();
     }},
    {"--version", "", "", "show the version",
     [](Arguments& a, const std::string&) {
         a.version = true;
         return std::string();
     }},
}};

// registers is listed as ReadRegisters and becomes WriteRegisters in applyOperands once a NAME=HH
// is given. As with the options, the array's size must match the number of rows.
constexpr std::array<CommandRow, 11> kCommands{{
    {"load", "FILE", "program the chip with an Intel HEX file", JobCommand::Load, 1, 1},
    {"verify", "FILE", "compare the chip with an Intel HEX file", JobCommand::Verify, 1, 1},
    {"erase", "", "erase the flash", JobCommand::Erase, 0, 0},
    {"crc", "BEGIN END", "the loader's CRC-16 of an address range (hex, 0-3FFF)", JobCommand::Crc, 2, 2},
    {"dump", "BEGIN END", "read a range as Intel HEX", JobCommand::Dump, 2, 2},
    {"display", "BEGIN END", "read a range as a listing, 16 bytes a line", JobCommand::Display, 2, 2},
    {"registers", "[NAME=HH]...", "print the ten registers, or write the ones named, then print them",
     JobCommand::ReadRegisters, 0, kRegisterCount},
    {"reset", "", "reset the chip into its loader (see --reset) and get its prompt", JobCommand::Reset, 0, 0},
    {"hex info", "FILE", "an image's address ranges, bytes, no-data records and SHA-256 (no port)", JobCommand::Reset,
     1, 1, ImageTool::Info},
    {"hex merge", "FILE... -o OUT", "merge images into OUT; an overlap with different bytes is refused (no port)",
     JobCommand::Reset, 1, kAnyNumber, ImageTool::Merge},
    {"hex convert", "IN OUT", "Intel HEX to raw binary (.bin) or back, by the names' extensions (no port)",
     JobCommand::Reset, 2, 2, ImageTool::Convert},
}};

// Names must match whole: there are no abbreviations, and switches cannot be joined, so -qh is
// unknown. The returned pointer stays valid, as the table is static.
const OptionRow* findOption(std::string_view word) {
    for (const OptionRow& o : kOptions)
        if (word == o.name || (!o.shortName.empty() && word == o.shortName)) return &o;
    return nullptr;
}

// A command is one word, or "hex" and the tool's word.
const CommandRow* findCommand(std::string_view word, const std::string* next) {
    for (const CommandRow& c : kCommands) {
        if (word == c.name) return &c;
        // For "hex" and "info" the lengths 3 + 1 + 4 equal the 8 of "hex info". Testing the length
        // first keeps the index and the substr below inside the name.
        if (next && c.name.size() == word.size() + 1 + next->size() && c.name.rfind(word, 0) == 0 &&
            c.name[word.size()] == ' ' && c.name.substr(word.size() + 1) == *next)
            return &c;
    }
    return nullptr;
}

// Options that belong to some commands only, and those that go together.
std::string misplacedOption(const Arguments& a) {
    // The tool is tested as well as the command, since a tool's command is only a filler.
    const bool load = a.tool == ImageTool::None && a.command == JobCommand::Load;
    // Any one of the three makes it a serial load, and then all three are required. The later
    // tests rely on this: the optionals are read only after both are known to be set.
    const bool serial = a.serialAt || a.serialFormat || !a.serialCounter.empty();
    if (serial && !load) return "--serial-at, --serial-format and --serial-counter are for load";
    if (serial && (!a.serialAt || !a.serialFormat || a.serialCounter.empty()))
        return "a serial number needs --serial-at, --serial-format and --serial-counter";
    // The field may end exactly at the limit. With the limit at hex 10000, as the message gives
    // it, four bytes at FFFC end at 10000 and pass, and at FFFD they end at 10001 and are refused.
    if (serial && *a.serialAt + a.serialFormat->byteCount() > kChipAddressSpace)
        return "the serial number's field does not fit below address 10000";
    if (!a.record.empty() && !load) return "--record is for load";
    if (a.fill && a.tool != ImageTool::Merge && a.tool != ImageTool::Convert)
        return "--fill is for hex merge and hex convert";
    if (a.tool == ImageTool::Merge && a.output.empty()) return "hex merge needs -o OUT";
    return {};
}

std::string upper(std::string text) {
    // The cast keeps toupper defined for characters outside ASCII, which are negative where char
    // is signed.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// NAME=HH, a register of the panel and one or two hex digits.
std::string parseWrite(const std::string& word, RegisterValue& out) {
    // Splits at the first '='. Both parts are put in upper case, so "p1=7f" gives P1 and 7F. out
    // is written only when name and value have both passed.
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) return "registers takes NAME=HH, not '" + word + "'";
    const std::string name = upper(word.substr(0, eq));
    const std::string value = word.substr(eq + 1);
    const auto& names = kRegisterNames;
    if (std::find(names.begin(), names.end(), name) == names.end())
        return "no register " + name + " (LB, OCR, ACON, CKCON, PMR, P0, P1, P2, P3, FCNTL)";
    if (value.empty() || !IsHexText(value, kRegisterDigits))
        return "a register value is one or two hex digits, not '" + value + "'";
    out = {name, upper(value)};
    return {};
}

// Needs a.command to be set from the row already, because it may change Read to Write for the
// registers. The counts are checked first, so the indexing of operands below stays in range.
std::string applyOperands(Arguments& a, const CommandRow& row, const std::vector<std::string>& operands) {
    if (operands.size() < row.minOperands || operands.size() > row.maxOperands)
        return std::string(row.name) + " takes " + (row.operands.empty() ? "nothing" : std::string(row.operands));
    // The tools take their files as a list and use none of the port commands' fields, so they
    // leave before the switch on the filler command.
    if (row.tool != ImageTool::None) {
        a.files = operands;
        return {};
    }
    switch (row.command) {
        case JobCommand::Load:
        case JobCommand::Verify:
            a.file = operands[0];
            break;
        case JobCommand::Crc:
        case JobCommand::Dump:
        case JobCommand::Display:
            // Checked while parsing, so a bad range is reported as wrong usage before any job
            // starts.
            if (!rangeIsValid(operands[0], operands[1]))
                return "the range " + operands[0] + " " + operands[1] +
                       " is not valid: 1-4 hex digits each, END at most 3FFF and not below BEGIN";
            a.begin = operands[0];
            a.end = operands[1];
            break;
        case JobCommand::ReadRegisters:
            // The writes are kept in the order given. A bad one ends the parse, so none of them is
            // carried out when one is wrong.
            for (const std::string& word : operands) {
                RegisterValue write;
                if (std::string error = parseWrite(word, write); !error.empty()) return error;
                a.writes.push_back(write);
            }
            // Without operands the command stays a read.
            if (!a.writes.empty()) a.command = JobCommand::WriteRegisters;
            break;
        default:
            break;
    }
    return {};
}

}  // namespace

// Options and operands may come in any order; the first word that is neither an option nor an
// option's value is the command. The result holds either the arguments or an error text.
ParsedArguments parseArguments(const std::vector<std::string>& words) {
    Arguments a;
    const CommandRow* command = nullptr;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        // Only the first "--" ends the options; a second one is kept like any other word.
        if (word == "--" && !optionsEnded) {
            optionsEnded = true;  // what follows is operands, even when it begins with '-'
            continue;
        }
        // A lone "-" and an empty word are shorter than two characters and so count as a command
        // or operand, not as an option.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            if (command) {
                operands.push_back(word);
                continue;
            }
            command = findCommand(word, i + 1 < words.size() ? &words[i + 1] : nullptr);
            if (!command) return {std::nullopt, "unknown command " + word};
            // The row's name differs from the word only when findCommand matched two words, so the
            // second is skipped here; otherwise it would be taken as an operand. "hex" and its
            // tool must stand side by side for this.
            if (command->name != word) ++i;
            continue;
        }
        std::string inlineValue;
        bool hasInlineValue = false;
        if (word.rfind("--", 0) == 0) {
            // Splits at the first '=' only, so a value may hold more of them: "--output=a=b" gives
            // a=b. Short names are not split, and -o takes its value from the next word.
            if (const std::size_t eq = word.find('='); eq != std::string::npos) {
                inlineValue = word.substr(eq + 1);
                word.resize(eq);
                hasInlineValue = true;
            }
        }
        const OptionRow* option = findOption(word);
        if (!option) return {std::nullopt, "unknown option " + word};
        std::string value;
        if (!option->value.empty()) {
            if (hasInlineValue) {
                value = inlineValue;
            } else if (i + 1 < words.size()) {
                // The next word is taken as the value even when it begins with '-', and the loop
                // does not see it again.
                value = words[++i];
            }
            // Catches both a missing last word and an empty value, such as "--output=".
            if (value.empty()) return {std::nullopt, word + " needs " + std::string(option->value)};
        } else if (hasInlineValue) {
            return {std::nullopt, word + " takes no value"};
        }
        if (std::string error = option->apply(a, value); !error.empty()) return {std::nullopt, error};
    }
    // Reached only when every word was read without an error. Help and version need neither
    // command nor port, so they leave before those are required.
    if (a.help || a.version) return {a, {}};
    if (!command) return {std::nullopt, "no command given"};
    // These are set before the checks below, which read them: applyOperands may change the
    // command, and misplacedOption and sharedOutputFile depend on it.
    a.command = command->command;
    a.tool = command->tool;
    a.commandName = std::string(command->name);
    if (a.tool == ImageTool::None && a.ports.empty()) return {std::nullopt, "no --port given"};
    if (a.tool != ImageTool::None && !a.ports.empty()) return {std::nullopt, a.commandName + " takes no --port"};
    if (std::string error = applyOperands(a, *command, operands); !error.empty()) return {std::nullopt, error};
    // The combinations are judged after the loop, because an option may stand before the command
    // or the other options it depends on.
    if (std::string error = misplacedOption(a); !error.empty()) return {std::nullopt, error};
    if (std::string error = sharedOutputFile(a); !error.empty()) return {std::nullopt, error};
    if (std::string error = sharedFile(a, a.trace); !error.empty()) return {std::nullopt, error};
    return {a, {}};
}

// Builds the text from the two tables, so names, operands and help texts are written once.
std::string helpText() {
    std::string text =
        "usage: quillstar-cli [--port NAME]... [--baud RATE] [--memory flash|external|encryption]\n"
        "                     [OPTIONS] COMMAND [ARGS]\n"
        "       quillstar-cli hex info|merge|convert [OPTIONS] FILE...\n"
        "Drives the TX9Q52's serial ROM loader as Quillstar's window does, on one chip or on\n"
        "several at once (one --port each). Every command first gets the loader's prompt.\n\n"
        "Commands:\n";
    // Help in a column from 28 on, wrapped at word ends before kHelpWidth.
    constexpr std::size_t kHelpColumn = 28;
    constexpr std::size_t kHelpWidth = 79;
    // Puts left two blanks in and the help beside it from column 28. lineStart is where the
    // current line begins in text, so the padding is counted from the line and not from the start
    // of the entry.
    auto column = [&](std::string left, std::string_view help) {
        std::string text = "  " + left;
        std::size_t lineStart = 0;
        // At least one blank must remain between the two: a left part of 25 characters makes 2 +
        // 25 + 1 = 28 and still fits, while one of 26 gets a line of its own.
        if (text.size() + 1 > kHelpColumn) {
            text += "\n";
            lineStart = text.size();
        }
        while (!help.empty()) {
            text.resize(lineStart + kHelpColumn, ' ');
            // 79 - 28 leaves 51 characters a line. The search for a blank starts at position 51
            // itself, so a word that ends exactly at the limit stays on its line.
            std::size_t take = std::min(help.size(), kHelpWidth - kHelpColumn);
            if (take < help.size()) {
                const std::size_t blank = help.rfind(' ', take);
                if (blank != std::string_view::npos && blank > 0) take = blank;
            }
            text += std::string(help.substr(0, take)) + "\n";
            lineStart = text.size();
            // The blank at the break is dropped with the text, so the next line does not begin
            // with it; the min keeps the last step within the text.
            help.remove_prefix(std::min(help.size(), take + (take < help.size() ? 1 : 0)));
        }
        return text;
    };
    for (const CommandRow& c : kCommands)
        text += column(std::string(c.name) + (c.operands.empty() ? "" : " " + std::string(c.operands)), c.help);
    text += "\nOptions:\n";
    for (const OptionRow& o : kOptions) {
        std::string left =
            o.shortName.empty() ? std::string(o.name) : std::string(o.shortName) + ", " + std::string(o.name);
        if (!o.value.empty()) left += " " + std::string(o.value);
        text += column(left, o.help);
    }
    text +=
        "\nExit status: 0 success; 1 the chip refused or a verify failed; 2 wrong usage (also a file that\n"
        "cannot be read or written); 3 the port could not be opened or the loader did not answer;\n"
        "4 the file is not valid Intel HEX; 130 stopped by Ctrl+C. With several ports, the worst of them.\n";
    return text;
}

// Copies the checked arguments into one port's request. Calls for different ports differ in the
// port and, with several ports, in the file names made from it.
JobRequest requestFor(const Arguments& a, const std::string& port) {
    JobRequest r;
    r.command = a.command;
    r.port = port;
    r.baudText = a.baudText;
    r.memory = a.memory;
    r.file = a.file;
    r.eraseFirst = a.erase;
    // --verify has a meaning for load only; with another command it is dropped here rather than
    // refused.
    r.verifyAfter = a.verify && a.command == JobCommand::Load;
    r.loadBlind = a.blind;
    r.fixChecksums = a.fixChecksums;
    r.begin = a.begin;
    r.end = a.end;
    // An empty name must stay empty, since it means that the text is kept in the result; adding
    // the port's name would turn it into a file. The trace file is treated alike.
    r.outputFile = a.output.empty() ? std::string() : outputFileFor(a.output, port, a.ports.size());
    r.writes = a.writes;
    r.reset = a.reset;
    r.serialAddress = a.serialAt;
    r.serialOverwrite = a.serialOverwrite;
    // The record line includes the chip's CRC, so asking for a record asks for the CRC.
    // misplacedOption allows --record with load only.
    r.crcAfterLoad = !a.record.empty();
    r.traceFile = a.trace.empty() ? std::string() : outputFileFor(a.trace, port, a.ports.size());
    return r;
}

// For two ports, out.hex and /dev/ttyUSB0 give out-ttyUSB0.hex. One port leaves the name as it is.
std::string outputFileFor(const std::string& output, const std::string& port, std::size_t portCount) {
    if (portCount <= 1) return output;
    std::string tag = port.rfind("/dev/", 0) == 0 ? port.substr(5) : port;
    // A slash in the tag would name a folder, so pts/0 becomes pts-0. A path outside /dev starts
    // with a slash, which would leave a second '-' in front; the next line removes it.
    std::replace(tag.begin(), tag.end(), '/', '-');
    if (!tag.empty() && tag.front() == '-') tag.erase(0, 1);
    const std::size_t slash = output.rfind('/');
    const std::size_t dot = output.rfind('.');
    // A dot counts only in the last part of the path and not as its first character: "a.d/out"
    // gives a.d/out-COM1, and "d/.trace" gives d/.trace-COM1.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (!hasExtension) return output + "-" + tag;
    return output.substr(0, dot) + "-" + tag + output.substr(dot);
}

}  // namespace qs::cli
