// Dump and Display: the worker that reads an address range back from the
// chip as Intel HEX records and shows them (Dump), turns them into a listing
// of sixteen bytes a line (Display), or writes either into a file. Also the
// two pure pieces it is built from: the listing line and the extraction of
// the records from the loader's reply.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/main_controls.h"
#include "hexload/busy_state.h"
#include "hexload/hex_check.h"
#include "memory/crc.h"
#include "platform/files.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "platform/worker_thread.h"
#include "protocol/command_channel.h"
#include "terminal/terminal.h"

namespace qs {

// Bytes on one listing line, and the column where its characters begin.
inline constexpr std::size_t kDumpLineBytes = 16;
inline constexpr std::size_t kDumpCharColumn = 57;
// Data bytes of a record that Display looks at (the chip sends no more).
inline constexpr std::size_t kDumpRecordBytes = 32;

// Writes into `line` the listing line for `count` bytes (at most 16 are
// taken) whose hex characters begin at `position` of `text`, with the
// address's lowest four hex digits in lower case first. Layout: address,
// two blanks, each byte's two characters as they stand in `text` and a
// blank ("- " after the 8th when the line has more than 8), blanks up to
// column 56, then from column 57 one character per byte (the byte itself
// above 0x19, else "."), with a blank after the 8th when more than 8. No
// trailing blanks: 16 bytes give 74 characters, 3 give 60. Bytes that run
// past the end of `text` are not taken; count 0 gives the address alone.
// Returns position + 2 x (bytes taken).
std::size_t FormatDumpLine(std::string& line, std::int32_t address, std::string_view text, std::size_t position,
                           std::size_t count);

// The dump text of a loader reply: the reply from its first ":" on, with
// the break before every further ":" made CR LF (nothing, a lone CR or a
// lone LF become CR LF), ending at the first character after a CR LF that
// is not ":" (the prompt, an empty line). Breaks inside a record's line are
// left alone, so an LF CR between records stays and fails the check later.
// Empty when the reply holds no ":".
std::string extractDumpText(std::string_view reply);

// How a Dump or Display ended, as a value (the window shows it as terminal
// lines and boxes).
enum class DumpOutcome {
    Running,       // not ended yet
    NoResponse,    // no prompt after the range command
    Cancelled,     // CancelDump before the reply was taken
    NoData,        // "Could not find start of data dump"
    LoaderError,   // "E" before the first ":": the loader refused the range
    NoFile,        // the save dialog was cancelled
    CreateFailed,  // "Failed to create file for writing."
    BadRecords,    // the reply failed the record check (error box)
    WriteFailed,   // "Failed to write to file."
    Done,          // shown, or written to the file
};

// What a dump worker uses of the main window. Every member outlives it.
struct DumpContext {
    MainControls& ui;
    MainThread& main;
    Shell& shell;
    Terminal& terminal;
    CommandChannel& channel;
    Crc& crc;
    BusyState& busy;
};

// One Dump or Display, as the button asked for it.
struct DumpRequest {
    std::string startDirectory;  // where the file dialog opens (copy of FileDirectory)
    bool formatted = false;      // Display (listing) rather than Dump (records)
    std::string commandPrefix;   // "D " for Flash, "DX " for the other memories
    bool toFile = false;         // DumpToFile when the button was clicked
};

// Runs one Dump or Display on its own thread, inside the busy state, and
// ends. The owner starts it with start() right after construction and keeps
// it until it has ended (WorkerThread joins in the destructor).
//
// Execute, in order: busy state on; an empty terminal line; the range
// command through Crc::SendRangeCommand (no prompt: its warning, then
// finish); the reply (ResponseLength, then TakeResponse); cancelled: finish;
// no ":" in it: "Could not find start of data dump"; "E" just before the
// first ":": "An error occurred, dumping all data:" and the raw reply as
// received text; else the dump text is extracted, the output file chosen
// with the save dialog and created when to-file is on (cancelled: finish;
// "Failed to create file for writing."), checked with CheckHexRecords (no
// repair, no long records; failure: error box, the created file stays
// empty, nothing written or shown), then listed or written or shown, ending
// with "> ".
// Every way out passes "finish": the file is closed, the busy state left
// and the terminal given the focus, all window steps on the main thread
// (the worker waits for each).
class DumpRunner : public WorkerThread {
public:
    DumpRunner(DumpContext context, DumpRequest request);
    // Joins the thread. The owner on the main thread must have waited for
    // the end with waitServing first: the run hands steps to the main
    // thread, so a plain join there could wait forever.
    ~DumpRunner() override;

    // Any thread. The result is no longer wanted: a run that has not yet
    // taken the reply shows and writes nothing, and a Dump to the terminal
    // shows nothing; a wait for the loader's prompt ends at once
    // (CommandChannel::CancelWait). The run still leaves the busy state.
    void CancelDump();

    bool proceeding() const { return DumpProceed.load(); }
    // How the run ended; Running until then.
    DumpOutcome outcome() const { return outcome_.load(); }
    const DumpRequest& request() const { return request_; }

protected:
    void Execute() override;

private:
    // Steps 1 to 13 but "finish"; returns how the run ended.
    DumpOutcome run();
    // The listing, to the file or the terminal. False when a write failed.
    bool display(std::string_view text, OutputFile* file);
    void finish();
    void onMain(const std::function<void()>& fn) { context_.main.runOnMain(fn); }

    DumpContext context_;
    DumpRequest request_;
    std::atomic<bool> DumpProceed{true};
    std::atomic<DumpOutcome> outcome_{DumpOutcome::Running};
};

}  // namespace qs
