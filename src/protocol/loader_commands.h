// The loader's commands as every front end runs them, each ending in an
// outcome value; what the operator is shown of it is the front end's.
//
// Each call blocks its thread for the command's wait (see CommandChannel)
// and may run on any thread, one call at a time per port.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "hex/hex_check.h"
#include "protocol/memory_type.h"

namespace qs {

class ChunkRouter;
class CommandChannel;

// How an erase ("K") ended.
enum class EraseOutcome {
    Erased,      // the prompt, with a reply of at most kLongestEraseReply bytes
    NoResponse,  // no prompt within the erase's idle time-out (no retry)
    LongReply,   // a longer reply on every attempt: the loader was not at its prompt
};

struct EraseResult {
    EraseOutcome outcome = EraseOutcome::NoResponse;
    std::string lastReply;  // LongReply: the last attempt's reply
};

// An address range as it goes into a command (see rangeField).
struct RangeTexts {
    std::string begin;
    std::string end;
};

// A range field's text as it goes into a command: leading and trailing
// blanks and control characters (bytes up to 0x20) removed, case kept, "0"
// when nothing is left.
std::string rangeField(std::string_view fieldText);

// "C " or "CX ": the loader's CRC-16 of a range.
struct CrcReply {
    enum class Status {
        NoResponse,  // no prompt
        NoValue,     // the reply holds no "="
        Value,       // `value` holds the loader's CRC
    };
    Status status = Status::NoResponse;
    std::string reply;  // as counted when the prompt came
    std::string value;  // from two characters after "=" to the next CR, LF, ">" or zero byte
};

// "D " or "DX ": a range read back as Intel HEX records.
struct RangeReply {
    enum class Status {
        NoResponse,   // no prompt
        Cancelled,    // the caller's proceed flag went off before the reply was taken
        NoData,       // no ":" in the reply
        LoaderError,  // "E" just before the first ":": the loader refused the range
        Records,      // `records` holds the dump text, checked as `check` says
    };
    Status status = Status::NoResponse;
    std::string reply;                             // the reply as counted (NoData, LoaderError)
    std::string records;                           // Records: extractDumpText of the reply
    HexCheckResult check = HexCheckResult::Valid;  // Records: checkRangeRecords
};

// The check a range read's records pass: no repair, no long records.
inline HexCheckResult checkRangeRecords(std::string& records) { return CheckHexRecords(records, false, false); }

// The ten special function registers, in register order; also the names the
// "W" command takes.
inline constexpr std::size_t kRegisterCount = 10;
inline constexpr std::array<std::string_view, kRegisterCount> kRegisterNames{"LB", "OCR", "ACON", "CKCON", "PMR",
                                                                             "P0", "P1",  "P2",   "P3",    "FCNTL"};
// A register value is one byte: at most two hex digits.
inline constexpr std::size_t kRegisterDigits = 2;

// "R": the registers read back. Each value is the (at most) two characters
// after each of the ten colons from the answer's "LB:" on.
struct RegisterReply {
    enum class Status {
        NoResponse,  // no prompt
        NoAnswer,    // a lone prompt (or nothing): no "LB:", nothing to complain about
        Unparsable,  // no "LB:" in a longer answer, or it ran out of colons
        Short,       // the answer ended before its tenth value
        Read,        // all ten values
    };
    Status status = Status::NoResponse;
    std::string answer;  // as counted when the prompt came
    // The values read, in order, before the answer ended or failed.
    std::array<std::optional<std::string>, kRegisterCount> values;
};

class LoaderCommands {
public:
    // The longest reply (echo, answer and prompt) that counts as an erase.
    static constexpr int kLongestEraseReply = 10;
    static constexpr int kEraseAttempts = 2;

    LoaderCommands(CommandChannel& channel, ChunkRouter& router);

    // Clears flash (and the encryption memory) with "K": a long reply means
    // the loader had more to say than its answer, so it is dropped and K is
    // tried once more. The receive buffers are empty afterwards.
    EraseResult erase();

    // The command "prefix begin end" CR LF, waited for as an ordinary
    // command. `proceed`: as for CommandChannel::SendCommandAndWait.
    // Returns whether the prompt came (or the wait was cancelled).
    bool sendRangeCommand(std::string_view prefix, const RangeTexts& range, const std::atomic<bool>* proceed = nullptr);

    // The CRC of the range in `type` (flash, or external for every other
    // type: the caller refuses encryption memory, see canReadBack).
    CrcReply crc(MemoryType type, const RangeTexts& range);

    // Reads the range of `type` back. `proceed` cleared (by a canceller that
    // then calls CommandChannel::CancelWait) ends the wait at once; if it
    // is off when the reply comes, the result is Cancelled.
    RangeReply readRange(MemoryType type, const RangeTexts& range, const std::atomic<bool>* proceed = nullptr);

    RegisterReply readRegisters();
    // "W name value": true when the prompt came.
    bool writeRegister(std::string_view name, std::string_view value);
    // The "W" command for a valid register value: "W", name, value with
    // upper-case letters ("0" for the empty text), CR LF.
    static std::string writeCommand(std::string_view name, std::string_view value);

private:
    CommandChannel& channel_;
    ChunkRouter& router_;
};

// The register reply of an answer taken after "R" got its prompt.
RegisterReply parseRegisterAnswer(std::string answer);

}  // namespace qs
