// Faults the simulated TX9Q52 can be told to show, and what it records for
// tests. A plan is a value: build one, hand it to Tx9q52::setFaults (any
// thread, any time); the chip copies it and counts down the record faults in
// its own copy.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs::sim {

using Clock = std::chrono::steady_clock;

// What a record fault does to the record it hits.
enum class RecordAction {
    Refuse,  // answer `letter` instead of judging the record; nothing is written
    Drop,    // no answer at all; the record is lost as if never received
    Late,    // judged and answered as usual, `delay` later than usual
    Trail,   // judged and answered as usual, then `letter` follows as a stray byte
};

// A fault for one record of the load/verify stream.
//
// Records are identified by ordinal: record k is the record that arrives when
// k records have been accepted ('G') since the plan was set, counted across
// every load and verify mode (leaving and re-entering a mode does not restart
// the count). A refused, dropped or failed record does not advance the count,
// so the host's retry of record k is record k again, and each arrival of it
// uses up one of `times`. The end record is a record like any other.
struct RecordFault {
    std::size_t record = 0;
    RecordAction action = RecordAction::Refuse;
    char letter = 'S';  // for Refuse: one of A F H L P R S V (any byte is sent as given); for Trail: the stray byte
    int times = 1;      // arrivals of the record that the fault hits
    std::chrono::milliseconds delay{0};  // for Late
};

struct FaultPlan {
    // Several faults may name the same record; the first with times left wins.
    std::vector<RecordFault> records{};

    // Added before everything the chip sends in reaction to a received byte
    // (echo, answers, record letters) and before the banner after a reset.
    std::chrono::milliseconds replyDelay{0};

    // Every output byte comes at least this long after the one before it
    // (replies trickle in); 0 means the line's character time alone.
    std::chrono::milliseconds trickle{0};

    // No chip on the line: received bytes are logged but nothing is processed
    // and nothing is ever sent.
    bool silent = false;

    // The ">" prompt is left out of every answer, banner and record-mode exit.
    bool noPrompt = false;

    // "R" answers with only the first registerFields of the ten fields (then
    // CR LF and the prompt as usual). Values outside 0..10 are clamped.
    int registerFields = 10;

    // Bytes sent before every answer to a command line, before every record
    // answer letter and before the prompt that 0x03 brings.
    std::string garbage{};

    // The chip vanishes (a pulled adapter) once it has taken this many more
    // bytes from the host after the plan was set: it stops working, drops its
    // queued output, and the SIM device's reads, writes and DTR calls fail
    // from then on, and the port cannot be opened again, until a plan without
    // vanishing is set or the chip is reset for a test. 0 vanishes at once.
    std::optional<std::size_t> vanishAfterBytes{};

    // "R" reports FCNTL with bit 7 clear and bit 6 set (loader not ready),
    // whatever the register holds.
    bool fcntlNotReady = false;

    // The answer to an empty command line (CR LF) is followed this much
    // later by a second CR LF and prompt, as a late banner's or a prompt left
    // from an earlier user would come; 0: never.
    std::chrono::milliseconds secondPromptAfter{0};

    static RecordFault refuse(std::size_t record, char letter, int times = 1) {
        return {record, RecordAction::Refuse, letter, times};
    }
    static RecordFault drop(std::size_t record, int times = 1) { return {record, RecordAction::Drop, 0, times}; }
    static RecordFault late(std::size_t record, std::chrono::milliseconds delay, int times = 1) {
        return {record, RecordAction::Late, 0, times, delay};
    }
    static RecordFault trail(std::size_t record, char stray, int times = 1) {
        return {record, RecordAction::Trail, stray, times};
    }
};

// The received-byte log stops growing here, so that a long session on the
// SIM port does not eat memory (16 bytes an entry).
inline constexpr std::size_t kMaxLoggedBytes = std::size_t{1} << 20;

struct DtrChange {
    Clock::time_point time;
    bool level;  // true = DTR raised (chip runs), false = dropped (chip held in reset)
};

struct ReceivedByte {
    Clock::time_point time;
    std::uint8_t value;
};

// What the chip saw, for tests to check. Cleared by Tx9q52::clearLog and
// resetForTest.
struct ChipLog {
    std::vector<DtrChange> dtr;          // every setDtr call, also those that change nothing
    std::vector<ReceivedByte> received;  // every byte that reached the chip, in order (also in
                                         // reset and while silent; not once vanished), up to
                                         // kMaxLoggedBytes; later ones are only counted
    std::size_t receivedNotLogged = 0;
    std::vector<std::string> commands;  // every non-empty command line run at the prompt, as typed
    std::string recordAnswers;          // per record in load/verify mode: the letter sent, '-' if dropped
    // Every byte the chip sent that the host took (takeOutput), in order, up
    // to kMaxLoggedBytes; what a reset or an opening port dropped is not in it.
    std::string sent;
    std::size_t sentNotLogged = 0;

    // The received bytes as one string.
    std::string receivedText() const {
        std::string s;
        s.reserve(received.size());
        for (const ReceivedByte& r : received) s.push_back(static_cast<char>(r.value));
        return s;
    }
};

}  // namespace qs::sim
