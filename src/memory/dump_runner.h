// Dump and Display: the worker that reads an address range back from the
// chip as Intel HEX records and shows them (Dump), turns them into a listing
// of sixteen bytes a line (Display), or writes either into a file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hex/dump_text.h"
#include "hex/hex_check.h"
#include "memory/crc.h"
#include "platform/files.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "platform/worker_thread.h"
#include "protocol/command_channel.h"
#include "protocol/loader_commands.h"
#include "terminal/terminal.h"
#include "window/busy_state.h"
#include "window/main_controls.h"

namespace qs {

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
    LoaderCommands& commands;
    Crc& crc;
    BusyState& busy;
};

// One Dump or Display, as the button asked for it.
struct DumpRequest {
    std::string startDirectory;  // where the file dialog opens (copy of FileDirectory)
    bool formatted = false;      // Display (listing) rather than Dump (records)
    MemoryType memory = MemoryType::Flash;
    bool toFile = false;  // DumpToFile when the button was clicked
};

// Runs one Dump or Display on its own thread, inside the busy state, and
// ends. The owner starts it with start() right after construction and keeps
// it until it has ended (WorkerThread joins in the destructor).
//
// Execute, in order: busy state on; an empty terminal line; the range read
// (LoaderCommands::readRange; no prompt: Crc's warning, then finish);
// cancelled: finish;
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
    // Once finished: what the range read returned (NoResponse when it was
    // not read).
    const RangeReply& rangeReply() const { return reply_; }
    const DumpRequest& request() const { return request_; }

protected:
    void Execute() override;

private:
    // Steps 1 to 13 but "finish"; returns how the run ended.
    DumpOutcome run();
    // The range read, shown or reported; the records when there are some.
    std::optional<std::string> readRecords(DumpOutcome& outcome);
    // The file chosen and created into `file`; false when the dialog was
    // cancelled or the file could not be created (`outcome` says which).
    bool createOutputFile(std::optional<OutputFile>& file, std::string& fullPath, DumpOutcome& outcome);
    // The records as the request asks: listed or as they are, into `file`
    // (null: the terminal). Records that fail the check: their box, the
    // file left empty, nothing shown.
    DumpOutcome show(const std::string& text, OutputFile* file, const std::string& fullPath);
    // The listing, to the file or the terminal. False when a write failed.
    bool display(std::string_view text, OutputFile* file);
    void finish();
    void onMain(const std::function<void()>& fn) { context_.main.runOnMain(fn); }

    DumpContext context_;
    DumpRequest request_;
    std::atomic<bool> DumpProceed{true};
    std::atomic<DumpOutcome> outcome_{DumpOutcome::Running};
    RangeReply reply_;  // the worker's until it has finished
};

}  // namespace qs
