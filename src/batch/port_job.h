// One loader command on one port, without a window: the command line runs
// one PortJob per port, all at once.
//
// What runs where. runPortJob is called on a thread of the caller's (the
// "port thread"), which opens the port itself (HeadlessPort) and runs every
// step of the loader layer on it: the loader entry (LoaderEntry: the DTR
// reset only where the port has a DTR line, else the chip's greeting), then
// the command through LoaderCommands (erase, CRC, a range read, the
// registers) or RecordTransfer (load, verify). Besides the port thread run
// the port's receive thread, which routes every chunk (ChunkRouter), and,
// while a step can be cancelled, a thread that watches the cancel flag. No
// state is shared between jobs; several may run at once, one per port.
//
// Outcomes. Each step ends in an outcome value; the job turns it into the
// verdict and the messages the window shows for it (protocol/outcome_texts.h),
// in the order the window shows them. Nothing of the window is built or
// linked, and no preferences file is read or written.
//
// Cancelling. The caller's cancel flag is looked at between the steps and
// while a load, verify, dump or display runs (every kCancelPoll); those are
// stopped as the window's CANCEL stops them: a transfer sends its end record,
// then the line gets its DTR pulse and CR LF with the received bytes dropped,
// so the loader is left at its prompt. A step that blocks the port thread
// otherwise (the loader entry, erase, CRC, the registers) ends by its own
// time-out first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/memory_type.h"
#include "protocol/record_transfer.h"
#include "protocol/reset_wiring.h"

namespace qs {

enum class JobCommand { Load, Verify, Erase, Crc, Dump, Display, ReadRegisters, WriteRegisters, Reset };

struct RegisterValue {
    std::string name;   // one of kRegisterNames (protocol/loader_commands.h)
    std::string value;  // as the chip gave it, or as to be written (1-2 hex digits)
};

struct JobRequest {
    JobCommand command = JobCommand::Reset;
    std::string port;                 // a port name as the window takes it (SIM, COM1, /dev/..., ttyUSB0)
    std::string baudText = "115200";  // one of the window's rates, as listed
    MemoryType memory = MemoryType::Flash;
    std::string file;                   // Load, Verify: the Intel HEX file
    bool eraseFirst = false;            // Load, Verify: Erase before
    bool verifyAfter = false;           // Load: Verify after a load that succeeded
    bool loadBlind = false;             // "Load blind (LB) on Flash Loads"
    bool fixChecksums = false;          // "Fix bad checksums on load"
    std::string begin, end;             // Crc, Dump, Display: the range field texts
    std::string outputFile;             // Dump, Display: where to write; empty: kept in the result
    std::vector<RegisterValue> writes;  // WriteRegisters, in any order
    ResetWiring reset;                  // how the adapter's lines reset the chip
    // Load: where the serial number's field goes (JobHooks::takeSerial gives
    // its bytes), and whether it may write over the image's data.
    std::optional<std::uint32_t> serialAddress;
    bool serialOverwrite = false;
    // Load: the chip's CRC of the image's address span once it is loaded.
    bool crcAfterLoad = false;
    // Where the port's bytes and the transfer's decisions are traced
    // (protocol/byte_trace.h), created or emptied as the port opens; empty: no trace.
    std::string traceFile;
};

// What a job is doing; progress comes on the port thread.
struct JobProgress {
    enum class Phase { Opening, EnteringLoader, Erasing, Loading, Verifying, Reading, Ended };
    Phase phase = Phase::Opening;
    LoadProgress transfer;  // Loading, Verifying
};

enum class JobVerdict {
    Success,
    Refused,          // the chip refused (an answer letter, a verify, a bad reply)
    PortUnavailable,  // the port could not be opened
    NoAnswer,         // the loader gave no prompt
    FileUnreadable,   // the HEX file could not be opened or read whole
    InvalidFile,      // the HEX file failed the check: nothing was sent
    OutputFailed,     // the output file could not be created or written
    NotAvailable,     // not possible as asked (a range the window refuses, CRC of encryption memory)
    Cancelled,
};

struct JobResult {
    JobVerdict verdict = JobVerdict::Success;
    // What the window would have shown about it: its message boxes and the
    // lines that explain a failure, in order (line breaks as CR LF).
    std::vector<std::string> messages;
    int retries = 0;                       // Load, Verify: retries over the file(s)
    std::string crc;                       // Crc, and Load with crcAfterLoad: the loader's value
    std::string crcRange;                  // Load with crcAfterLoad: "0000-03FF", the image's span
    std::optional<std::uint64_t> serial;   // Load: the number the chip was given
    std::vector<RegisterValue> registers;  // ReadRegisters, WriteRegisters: the ten as read
    std::string output;                    // Dump, Display without outputFile: the file's text
    std::chrono::steady_clock::duration elapsed{};
};

// A serial number for one chip, or why none could be had.
struct SerialGrant {
    std::optional<std::uint64_t> number;
    std::string bytes;    // the field as it goes into the image
    std::string message;  // no number: why
};

struct JobHooks {
    std::function<void(const JobProgress&)> progress;  // optional; any thread, never concurrently
    const std::atomic<bool>* cancel = nullptr;         // optional; set to stop the job
    // Load with a serialAddress: called on the port thread once the loader
    // has answered, before anything is erased or loaded.
    std::function<SerialGrant()> takeSerial;
};

// Why a serial field of `size` bytes at `address` may not go into the
// checked text: it would write over the image's data and overwrite is off.
std::optional<std::string> serialFieldRefusal(std::string_view hexText, std::uint32_t address, std::size_t size,
                                              bool overwrite);

inline constexpr std::chrono::milliseconds kCancelPoll{10};

// Runs the request on the calling thread (see the top of this file) and
// returns when the port is closed again. Never throws for a chip's or a
// port's failure: that is the verdict.
JobResult runPortJob(const JobRequest& request, const JobHooks& hooks = {});

}  // namespace qs
