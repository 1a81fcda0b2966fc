// The simulated TX9Q52: a model of the chip's serial ROM loader, its memories
// and its ten registers, with a fault plan for tests.
//
// Index
//   Tx9q52::hostBytes       bytes arriving on the chip's RX pin
//   Tx9q52::setDtr          the reset line
//   Tx9q52::takeOutput      bytes the chip has sent that have reached the host
//   Tx9q52::nextOutputTime  when the next sent byte reaches the host
//   Tx9q52::waitOutput      waits for that (event-driven)
//   Tx9q52::setCharTime     pacing of the chip's transmitter
//   Tx9q52::setFaults       the fault plan (fault_plan.h)
//   Tx9q52::log             what the chip saw (DTR, bytes, commands, record answers)
//                           and the bytes it sent that the host took
//   memory/poke/registers   direct looks at the chip for tests
//   simChip                 the one chip behind the "SIM" port
//
// Every member is thread-safe (one internal mutex, never held while the
// caller's code runs). Nothing throws on a protocol error: the chip answers
// as a loader would, and the rest is in the log.
//
// The loader as modelled
//   Line handling at the prompt: every typed byte is echoed as it arrives
//   (a command line comes back as typed); BS or DEL removes the last typed
//   byte and echoes "\b \b"; CR runs the line; LF is ignored; a line is cut
//   at kMaxCommandLine bytes (further bytes are neither kept nor echoed).
//   Command names and register names are taken in either case.
//   Every answer is "\r\n", the answer's lines (each ending CR LF), then ">",
//   in the default answer form (answer_form.h gives the others).
//     (empty line)         "\r\n>"
//     R                    "\r\nLB:FF OCR:00 ACON:00 CKCON:00 PMR:00 P0:FF P1:FF P2:FF P3:FF FCNTL:80\r\n>"
//     W <reg> <1-2 hex>    "\r\n>"; a bad name or value: "\r\nE: bad register\r\n>"
//     C|CX <b> <e>         "\r\nCRC16 = 1A2B\r\n>" (crc16 below over b..e inclusive)
//     D|DX <b> <e>         "\r\n", Intel HEX records of at most 32 data bytes from b
//                          (the first record starts at b, each next one 32 further),
//                          upper-case, each ending CR LF, ":00000001FF\r\n", ">"
//                          b and e are 1-4 hex digits; e < b or e beyond the memory or
//                          a malformed number: "\r\nE: bad range\r\n>" ("E" right before
//                          the first ":")
//     K                    erases flash and encryption memory to FF; after kEraseTime:
//                          "\r\nOK\r\n>" (with the echoed "K", 8 bytes)
//     L LB LX LE V VX VE   "\r\n", then load or verify mode (no prompt) for flash,
//                          external or encryption memory
//     anything else        "\r\n?\r\n>"
//   Load and verify mode: nothing is echoed. A record runs from ':' to LF (CR
//   is ignored; a new ':' starts the record afresh; bytes outside a record are
//   ignored). Each record gets exactly one letter, checked in this order:
//     H  a non-hex character after ':'        L  digit count odd, short, or not 10 + 2n
//     S  checksum wrong                       R  type other than 00 and 01
//     A  data beyond the memory               P  (L, LE) a bit would go from 0 to 1
//     V  (V, VX, VE) memory differs           G  accepted
//   F is never produced by the model itself (fault plan only). Address and
//   start records (types 02..05) get R like every other type, as on the real
//   loader. The end record (type 01) is answered "G", then "\r\n>" (or as
//   the answer form says), and leaves the mode. The byte 0x03 leaves the mode (or drops a
//   half-typed command line) and answers "\r\n>".
//   L programs flash as flash works: a record that needs a 0 to become 1 is
//   refused with P and nothing of it is written. LB ("load blind") skips that
//   check: each byte becomes old AND new and the answer is G, so a second
//   blind load without erase corrupts silently (a verify then answers V). LX
//   writes external memory like RAM. LE programs encryption memory like
//   flash (P check). Programming takes no time.
//   Reset: while DTR is dropped the chip is held in reset and ignores input;
//   dropping it discards output not yet on the line, the mode, a half-typed
//   line and the register values (memories keep their contents). Raising it
//   again boots the loader, which sends kBanner kBootTime later.
//
// The "SIM" port (sim/sim_port.cpp) puts simChip() behind the serial
// device interface: opened exclusively (a second open gives nullptr, as does
// an open while the chip has vanished); each byte written crosses the line in
// one frame time at the applied baud rate (10 bit times for 8N1, default
// 9600) and reaches the chip when it has crossed; the chip's output is paced
// the same way (setCharTime); waitReadable sleeps until the next byte is due.
// write() returns once the bytes are queued (it blocks while 4096 are on the
// way); closing waits until the queued bytes have reached the chip. Opening
// and closing leave DTR alone; what the chip sent while the port was closed
// is lost. Once the chip has vanished, reads return -1, waitReadable returns
// true at once, and write, setDtr and the settings calls return false.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/answer_form.h"
#include "sim/fault_plan.h"

namespace qs::sim {

enum class Memory { Flash, External, Encryption };

inline constexpr std::size_t kFlashSize = 0x4000;       // 16 KiB, 0x0000-0x3FFF, erased to FF
inline constexpr std::size_t kExternalSize = 0x4000;    // 16 KiB RAM, 00 after resetForTest
inline constexpr std::size_t kEncryptionSize = 64;      // flash-like, erased to FF
inline constexpr std::size_t kMaxDumpRecordBytes = 32;  // data bytes per dump record
inline constexpr std::size_t kMaxCommandLine = 80;      // bytes kept of one typed line

inline constexpr std::size_t kRegisterCount = 10;
inline constexpr std::size_t kFcntl = 9;  // index of FCNTL
inline constexpr std::array<std::string_view, kRegisterCount> kRegisterNames{"LB", "OCR", "ACON", "CKCON", "PMR",
                                                                             "P0", "P1",  "P2",   "P3",    "FCNTL"};
// Values after a reset. FCNTL 80: bit 7 set, bit 6 clear, the loader is ready.
inline constexpr std::array<std::uint8_t, kRegisterCount> kRegisterResetValues{0xFF, 0x00, 0x00, 0x00, 0x00,
                                                                               0xFF, 0xFF, 0xFF, 0xFF, 0x80};

inline constexpr std::chrono::milliseconds kBootTime{10};   // DTR raised to first banner byte
inline constexpr std::chrono::milliseconds kEraseTime{20};  // "K" received to its answer
inline constexpr std::string_view kBanner = "\r\nTX9Q52 ROM loader V1.0\r\n>";

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value FFFF, no reflection,
// no final XOR ("123456789" gives 29B1). The "C" and "CX" commands use it.
std::uint16_t crc16(const std::uint8_t* data, std::size_t n);

enum class Mode { Reset, Command, Load, LoadBlind, Verify };

class Tx9q52 {
public:
    // A chip just powered: DTR raised, at the prompt (no banner sent), flash
    // and encryption memory erased, external memory 00, registers at their
    // reset values, no faults, character time 0.
    Tx9q52();
    Tx9q52(const Tx9q52&) = delete;
    Tx9q52& operator=(const Tx9q52&) = delete;

    // Bytes that arrived on the RX pin at time `at` (the time stamps in the
    // log and the base of the reply times). Times earlier than those of an
    // earlier call are taken as that earlier time.
    void hostBytes(const std::uint8_t* data, std::size_t n, Clock::time_point at = Clock::now());
    void hostBytes(std::string_view text, Clock::time_point at = Clock::now());

    // The reset line: false holds the chip in reset; true after false boots
    // the loader, which sends kBanner. Every call is logged.
    void setDtr(bool level, Clock::time_point at = Clock::now());

    // The output side. Each byte the chip sends has a time at which it has
    // fully reached the host (its reply time plus the character time, after
    // the byte before it). takeOutput copies up to max bytes that have
    // reached the host by `now` and removes them; it returns their count.
    // Pass Clock::time_point::max() to take everything queued, timing aside.
    std::size_t takeOutput(std::uint8_t* buf, std::size_t max, Clock::time_point now = Clock::now());
    std::string takeOutput(Clock::time_point now = Clock::now());
    // When the oldest queued byte reaches the host; nothing when none is queued.
    std::optional<Clock::time_point> nextOutputTime() const;
    // Waits until a byte can be taken, the chip has vanished (both: true), or
    // the deadline passes, wakeWaiters is called or `stop` is set (false
    // unless a byte can be taken by then). Wakes as soon as the byte is due,
    // not by polling. A `stop` set before a wakeWaiters call is never missed.
    bool waitOutput(Clock::time_point deadline, const std::atomic<bool>* stop = nullptr);
    // Ends every waitOutput in progress (for a reader that shuts down).
    void wakeWaiters();
    // Drops queued bytes that reached the host by `now` (nobody was reading:
    // used when a port opens). Bytes still on their way are kept.
    void discardArrivedOutput(Clock::time_point now = Clock::now());
    // Sends bytes of the chip's own at `at` (noise, a program's output),
    // paced like every other output. Nothing when silent or vanished.
    void sendUnsolicited(std::string_view bytes, Clock::time_point at = Clock::now());

    // Time one character takes on the line from the chip. Affects bytes sent
    // from now on; 0 makes them reach the host at their reply time. The SIM
    // port sets it from its baud rate.
    void setCharTime(std::chrono::nanoseconds t);

    // The fault plan. setFaults replaces the whole plan and restarts the
    // record ordinal and the vanishing count (fault_plan.h). faults() returns
    // the plan as it stands, record faults counted down.
    void setFaults(FaultPlan plan);
    void clearFaults() { setFaults(FaultPlan{}); }
    FaultPlan faults() const;

    // Which of the open answer forms the loader gives (answer_form.h); from
    // the next answer on. resetForTest goes back to the default form.
    void setAnswerForm(AnswerForm form);
    AnswerForm answerForm() const;
    bool vanished() const;

    // The firmware in the chip's flash, as far as a terminal sees it. A
    // pseudo-terminal carries no DTR line to run it, so the chip counts as
    // run once the host sets the line to the firmware's rate: the firmware
    // then sends `text` (from kBootTime on) and takes no input. Set to any
    // other rate, the line finds the loader again (reset, banner); a reset
    // ends the firmware too. None (the default): the rate changes nothing.
    struct Application {
        long rate = 0;
        std::string text;
    };
    void setApplication(std::optional<Application> application);
    // The host's line now runs at `rate` (the SIM port's settings, or what
    // tx9q52-sim reads of its pseudo-terminal).
    void lineRate(long rate, Clock::time_point at = Clock::now());
    bool applicationRunning() const;

    ChipLog log() const;
    void clearLog();

    // Back to a just-powered chip: memories, registers, mode, DTR raised,
    // faults, log and queued output all cleared. The character time is kept
    // (it belongs to the line, and an open SIM port has set it).
    void resetForTest();

    // Direct looks at the chip, bypassing the loader (no flash rules, no log).
    std::vector<std::uint8_t> memory(Memory m) const;
    // Writes bytes from address on; bytes beyond the memory's end are dropped.
    void poke(Memory m, std::size_t address, const std::vector<std::uint8_t>& bytes);
    std::array<std::uint8_t, kRegisterCount> registers() const;
    Mode mode() const;
    Memory modeMemory() const;  // the memory of the current load/verify mode
    bool dtr() const;

private:
    struct OutByte {
        Clock::time_point ready;
        std::uint8_t value;
    };

    void process(std::uint8_t b, Clock::time_point at);
    void commandByte(std::uint8_t b, Clock::time_point at);
    void recordByte(std::uint8_t b, Clock::time_point at);
    void runCommand(const std::string& line, Clock::time_point at);
    void finishRecord(Clock::time_point at);
    char judgeRecord(bool& endRecord);
    // "\r\n", the body's lines (each ending CR LF), then the prompt, in the
    // chip's answer form; dump records keep their line ends in every form.
    enum class Body { Text, Records };
    void answer(std::string_view body, Clock::time_point at, Clock::duration extraDelay = {}, Body kind = Body::Text);
    void send(std::string_view bytes, Clock::time_point at, Clock::duration extraDelay = {});
    std::vector<std::uint8_t>& mem(Memory m);
    const std::vector<std::uint8_t>& mem(Memory m) const;
    // The answer to an accepted end record: the mode has ended.
    void endModeAnswer(Clock::time_point at, Clock::duration extraDelay, const std::string& trail);
    std::string registerLine() const;
    void enterReset(Clock::time_point at);
    // A sent byte the host has taken goes into the log; under mutex_.
    void logTaken(std::uint8_t value);
    // The loader starts: the banner, kBootTime after `at`.
    void boot(Clock::time_point at);
    void resetLocked();

    mutable std::mutex mutex_;
    std::condition_variable outputChanged_;

    std::vector<std::uint8_t> flash_, external_, encryption_;
    std::array<std::uint8_t, kRegisterCount> regs_{};
    bool dtr_ = true;
    Mode mode_ = Mode::Command;
    Memory modeMemory_ = Memory::Flash;
    std::string line_;    // command line being typed
    std::string record_;  // record being received, from its ':'
    bool inRecord_ = false;

    FaultPlan faults_;
    AnswerForm form_;
    std::size_t acceptedRecords_ = 0;  // since the plan was set
    std::size_t bytesSincePlan_ = 0;
    bool vanished_ = false;

    std::deque<OutByte> output_;
    Clock::time_point lastReady_{};
    Clock::time_point lastInput_{};
    std::chrono::nanoseconds charTime_{0};
    std::uint64_t wakeGeneration_ = 0;
    std::optional<Application> application_;
    bool applicationRunning_ = false;

    ChipLog log_;
};

// The one chip of the process, behind the "SIM" port. Its memories survive
// closing and opening the port, like a real chip's; tests call resetForTest.
// Never destroyed, so a device thread still running at exit cannot outlive it.
Tx9q52& simChip();

}  // namespace qs::sim
