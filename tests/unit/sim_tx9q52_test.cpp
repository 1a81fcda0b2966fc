// The simulated chip's loader, driven directly (no port, no pacing unless a
// test sets a character time).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "sim/tx9q52.h"
#include "support/hex_text.h"

namespace qs::sim {
namespace {

using std::chrono::milliseconds;
// Passed as the time to takeOutput, it makes every queued byte count as due, so a test gets the
// whole answer without waiting.
constexpr Clock::time_point kEverything = Clock::time_point::max();

// Sends text to the chip and returns everything it answered, timing aside.
std::string send(Tx9q52& chip, std::string_view text) {
    chip.hostBytes(text);
    return chip.takeOutput(kEverything);
}

// The type comes before the data here, while the helper takes them the other way round.
std::string hexRecord(unsigned address, unsigned type, const std::vector<std::uint8_t>& data) {
    return test::hexRecordLine(address, data, type);
}

std::string dataRecord(unsigned address, const std::vector<std::uint8_t>& data) { return hexRecord(address, 0, data); }

// The bytes of a record, checksum included, add up to 0 modulo 256: here 01 + FF = 100 hex.
const std::string kEndRecord = ":00000001FF\r\n";

// Each answer starts with the echo of what was typed. CR ends the line, and an LF after it adds
// nothing, so "\r" and "\r\n" answer alike. A backspace wipes the character on the host's screen
// with "\b \b", but on an empty line it echoes nothing. L and VX give no prompt, because the chip
// is then waiting for records.
TEST(SimChip, CommandAnswers) {
    struct Case {
        const char* sent;
        const char* answer;
    };
    const Case cases[] = {
        {"\r\n", "\r\n>"},
        {"\r", "\r\n>"},
        {"R\r\n", "R\r\nLB:FF OCR:00 ACON:00 CKCON:00 PMR:00 P0:FF P1:FF P2:FF P3:FF FCNTL:80\r\n>"},
        {"W P1 3F\r\n", "W P1 3F\r\n>"},
        {"W FCNTL 0\r\n", "W FCNTL 0\r\n>"},
        {"W XX 3F\r\n", "W XX 3F\r\nE: bad register\r\n>"},
        {"W P1 123\r\n", "W P1 123\r\nE: bad register\r\n>"},
        {"C 10 F\r\n", "C 10 F\r\nE: bad range\r\n>"},
        {"CX 0 4000\r\n", "CX 0 4000\r\nE: bad range\r\n>"},
        {"D 0 G\r\n", "D 0 G\r\nE: bad range\r\n>"},
        {"D 00000 1\r\n", "D 00000 1\r\nE: bad range\r\n>"},
        {"D 0\r\n", "D 0\r\nE: bad range\r\n>"},
        {"K\r\n", "K\r\nOK\r\n>"},
        {"Z\r\n", "Z\r\n?\r\n>"},
        {"AB\bC\r\n", "AB\b \bC\r\n?\r\n>"},
        {"\b\r\n", "\r\n>"},
        {"AB\x03", "AB\r\n>"},
        {"L\r\n", "L\r\n"},
        {"vx\r\n", "vx\r\n"},
    };
    for (const Case& c : cases) {
        // A fresh chip for each row, since some rows write registers or leave the chip in load
        // mode.
        Tx9q52 chip;
        EXPECT_EQ(send(chip, c.sent), c.answer) << "sent " << c.sent;
    }
}

// Where the loader's table leaves an answer's form open, each form keeps
// what the table relies on: the prompt last, the values, dump records whole,
// and an erase answer of at most 10 bytes.
TEST(SimChip, AnswerForms) {
    const AnswerForm letter{};
    // "Ready" stands in where a command has nothing else to say: after an empty line, a register
    // write or Ctrl-C. The CRC and erase answers go without it, and so does the end record.
    const AnswerForm promptAlone{EndRecordAnswer::PromptAlone, true, "Ready"};
    // Here the prompt follows the answer with no CR LF between, as in "W P1 3F>". Dump records
    // keep their own line ends, so the prompt after a dump still starts a line.
    const AnswerForm bare{EndRecordAnswer::BarePrompt, false, ""};
    struct Case {
        const AnswerForm* form;
        const char* sent;
        const char* answer;
    };
    // The CRC rows cover one erased byte, FF: the start value FFFF XOR FF00 leaves 00FF, and eight
    // shifts that never find the top bit set give FF00.
    const Case cases[] = {
        {&promptAlone, "\r\n", "\r\nReady\r\n>"},
        {&promptAlone, "W P1 3F\r\n", "W P1 3F\r\nReady\r\n>"},
        {&promptAlone, "C 0 0\r\n", "C 0 0\r\nCRC16 = FF00\r\n>"},
        {&promptAlone, "K\r\n", "K\r\nOK\r\n>"},
        {&promptAlone, "AB\x03", "AB\r\nReady\r\n>"},
        {&bare, "\r\n", ">"},
        {&bare, "W P1 3F\r\n", "W P1 3F>"},
        {&bare, "C 0 0\r\n", "C 0 0\r\nCRC16 = FF00>"},
        {&bare, "R\r\n", "R\r\nLB:FF OCR:00 ACON:00 CKCON:00 PMR:00 P0:FF P1:FF P2:FF P3:FF FCNTL:80>"},
        {&bare, "K\r\n", "K\r\nOK>"},
        {&bare, "D 0 0\r\n", "D 0 0\r\n:01000000FF00\r\n:00000001FF\r\n>"},
        // The end record ends load mode in each form; a refused record is
        // answered with its letter alone.
        {&letter, "L\r\n:00000001FF\r\n", "L\r\nG\r\n>"},
        {&promptAlone, "L\r\n:00000001FF\r\n", "L\r\n\r\n>"},
        {&bare, "V\r\n:00000001FF\r\n", "V\r\n>"},
        {&bare, "L\r\n:00000001FE\r\n:00000001FF\r\n", "L\r\nS>"},
    };
    for (const Case& c : cases) {
        Tx9q52 chip;
        chip.setAnswerForm(*c.form);
        EXPECT_EQ(send(chip, c.sent), c.answer) << "sent " << c.sent;
        // Also holds for the rows that pass through load or verify mode: the end record must bring
        // the chip back whatever the form of its answer.
        EXPECT_EQ(chip.mode(), Mode::Command) << "sent " << c.sent;
    }
}

TEST(SimChip, EraseAnswerIsShortEnoughToCountAsSuccess) {
    Tx9q52 chip;
    // The echo counts too: K, CR LF, OK, CR LF and the prompt make 8 bytes.
    EXPECT_LE(send(chip, "K\r\n").size(), 10u);
}

TEST(SimChip, LogsCommandLinesAndEveryReceivedByte) {
    Tx9q52 chip;
    send(chip, "R\r\n\r\nAB\bC\r\nK\r\n");
    ChipLog log = chip.log();
    // Commands are logged as edited, without line ends: the backspace took the B out of "AB\bC",
    // and the empty line is not listed. The received text keeps the raw bytes.
    EXPECT_EQ(log.commands, (std::vector<std::string>{"R", "AC", "K"}));
    EXPECT_EQ(log.receivedText(), "R\r\n\r\nAB\bC\r\nK\r\n");
    chip.clearLog();
    EXPECT_TRUE(chip.log().received.empty());
}

TEST(SimChip, RegisterWriteIsReadBackAndResetRestoresIt) {
    Tx9q52 chip;
    // Lower case is accepted, and a single digit is enough: the "a" written next reads back as 0A.
    send(chip, "w p1 3f\r\n");
    send(chip, "W CKCON a\r\n");
    EXPECT_NE(send(chip, "R\r\n").find("CKCON:0A PMR:00 P0:FF P1:3F"), std::string::npos);
    // The registers are in the order of the R answer, counted from 0, which puts P1 at 6.
    EXPECT_EQ(chip.registers()[6], 0x3F);
    chip.setDtr(false);
    chip.setDtr(true);
    EXPECT_EQ(chip.registers(), kRegisterResetValues);
}

TEST(SimChip, CrcIsCcittFalseOverTheInclusiveRange) {
    // A list of characters rather than a string literal, so that sizeof gives 9 and no terminating
    // zero enters the CRC.
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // 29B1 is the published check value of this CRC for the digits 1 to 9. It vouches for crc16,
    // which then serves as the measure for the chip's answers below.
    EXPECT_EQ(crc16(check, sizeof check), 0x29B1);

    Tx9q52 chip;
    chip.poke(Memory::Flash, 0x100, {1, 2, 3, 4});
    // Other bytes at the same address, so that a C command reading external memory would give a
    // different CRC.
    chip.poke(Memory::External, 0x100, {9, 9});
    std::vector<std::uint8_t> flash = chip.memory(Memory::Flash);
    std::vector<std::uint8_t> ext = chip.memory(Memory::External);
    char want[8];

    std::string reply = send(chip, "C 100 103\r\n");
    // Both ends belong to the range, so 100 to 103 is four bytes. %04X keeps leading zeros, as the
    // chip's answer does.
    std::snprintf(want, sizeof want, "%04X", crc16(flash.data() + 0x100, 4));
    // Without an '=' find returns npos, and npos + 2 wraps round to 1, so the substr below would
    // compare the wrong text.
    ASSERT_NE(reply.find('='), std::string::npos);
    EXPECT_EQ(reply.substr(reply.find('=') + 2), std::string(want) + "\r\n>");

    reply = send(chip, "cx 0 3fff\r\n");
    std::snprintf(want, sizeof want, "%04X", crc16(ext.data(), ext.size()));
    EXPECT_EQ(reply.substr(reply.find('=') + 2), std::string(want) + "\r\n>");
}

TEST(SimChip, DumpGivesRecordsOfAtMost32BytesFromTheRangeStart) {
    Tx9q52 chip;
    chip.poke(Memory::Flash, 0, {1, 2, 3});
    // The checksum brings the sum to 0 modulo 256: 03 + 01 + 02 + 03 = 09, and 100 - 09 = F7 hex.
    EXPECT_EQ(send(chip, "D 0 2\r\n"), "D 0 2\r\n:03000000010203F7\r\n" + kEndRecord + ">");

    std::vector<std::uint8_t> pattern(0x50);
    // Since 7 is odd, the 80 values all differ even after wrapping at 256, so a shifted or
    // repeated piece of the dump would show.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7);
    chip.poke(Memory::External, 0x10, pattern);
    std::string reply = send(chip, "DX 10 5F\r\n");
    std::vector<std::uint8_t> want(pattern.begin(), pattern.begin() + 0x50);
    // Records are cut from the start of the range, not at multiples of 32: 10 to 5F hex is 80
    // bytes, sent as 32 at 10, 32 at 30 and the last 16 at 50.
    EXPECT_EQ(reply, "DX 10 5F\r\n" + dataRecord(0x10, {want.begin(), want.begin() + 32}) +
                         dataRecord(0x30, {want.begin() + 32, want.begin() + 64}) +
                         dataRecord(0x50, {want.begin() + 64, want.end()}) + kEndRecord + ">");
}

TEST(SimChip, WholeFlashDumpEndsWithTheEndRecordAndPrompt) {
    Tx9q52 chip;
    std::string reply = send(chip, "D 0 3FFF\r\n");
    EXPECT_EQ(reply.substr(reply.size() - kEndRecord.size() - 1), kEndRecord + ">");
    // Each record has one colon and the echo has none: 512 data records and the end record make
    // 513.
    EXPECT_EQ(std::count(reply.begin(), reply.end(), ':'), 16384 / 32 + 1);
}

// One record sent in a fresh load or verify mode on a chip whose flash holds
// 0F 0F at 0x0010 and whose encryption memory is erased.
TEST(SimChip, RecordAnswers) {
    struct Case {
        const char* command;
        std::string record;
        char letter;
    };
    const std::string good = dataRecord(0x20, {0xAA, 0x55});
    std::string badSum = good;
    // The third character from the end is the last checksum digit, as CR LF follows it. It is
    // swapped for another hex digit (DF becomes D0), so the record stays well formed and only its
    // sum is wrong.
    badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
    // H is a character that is not hex, L a wrong length, S a wrong sum, R a type other than data
    // or end, and A data running past the memory's end. P means a flash bit would have to go from
    // 0 to 1: over 0F, 0F passes but 1F needs bit 4 set. LB and LX skip that test. V is a
    // difference found in verifying. The VX row gets G because fresh external memory reads 00,
    // while erased encryption memory does not.
    const Case cases[] = {
        {"L", good, 'G'},
        {"L", ":02002000AAG5DF\r\n", 'H'},
        {"L", ":0200200AA55DF\r\n", 'L'},
        {"L", ":03002000AA55DF\r\n", 'L'},
        {"L", ":0000\r\n", 'L'},
        {"L", badSum, 'S'},
        {"L", hexRecord(0x20, 0x06, {0xAA}), 'R'},
        // Address and start records: refused in every mode, as on the chip.
        {"L", hexRecord(0x0000, 0x04, {0x00, 0x00}), 'R'},
        {"L", hexRecord(0x0000, 0x02, {0x00, 0x00}), 'R'},
        {"LB", hexRecord(0x0000, 0x03, {0x00, 0x00, 0x00, 0x00}), 'R'},
        {"LX", hexRecord(0x0000, 0x05, {0x00, 0x00, 0x00, 0x00}), 'R'},
        {"V", hexRecord(0x0000, 0x04, {0x00, 0x00}), 'R'},
        {"VE", hexRecord(0x0000, 0x02, {0x00, 0x00}), 'R'},
        {"L", dataRecord(0x3FFF, {0x00, 0x00}), 'A'},
        {"L", dataRecord(0x3FFF, {0x00}), 'G'},
        {"L", dataRecord(0x10, {0x0F, 0x0F}), 'G'},  // same bits again: flash allows it
        {"L", dataRecord(0x10, {0x0F, 0x1F}), 'P'},
        {"LB", dataRecord(0x10, {0xF0, 0xFF}), 'G'},
        {"LX", dataRecord(0x10, {0xF0, 0xFF}), 'G'},
        {"LX", dataRecord(0x4000, {0x00}), 'A'},
        {"LE", dataRecord(0x3F, {0x00}), 'G'},
        {"LE", dataRecord(0x3F, {0x00, 0x00}), 'A'},
        {"V", dataRecord(0x10, {0x0F, 0x0F}), 'G'},
        {"V", dataRecord(0x10, {0x0F, 0x0E}), 'V'},
        {"VX", dataRecord(0x0, {0x00}), 'G'},
        {"VE", dataRecord(0x0, {0x00}), 'V'},
    };
    for (const Case& c : cases) {
        Tx9q52 chip;
        chip.poke(Memory::Flash, 0x10, {0x0F, 0x0F});
        // The answer to the command is taken and dropped here, so that the next send returns the
        // record's letter alone.
        send(chip, std::string(c.command) + "\r\n");
        EXPECT_EQ(send(chip, c.record), std::string(1, c.letter)) << c.command << " " << c.record;
    }
}

TEST(SimChip, LoadWritesMemoryAndRefusedRecordsWriteNothing) {
    Tx9q52 chip;
    send(chip, "L\r\n");
    EXPECT_EQ(chip.mode(), Mode::Load);
    EXPECT_EQ(send(chip, dataRecord(0x100, {0x12, 0x34})), "G");
    // FF -> 00 could be programmed, 12 -> 13 could not: the whole record is refused.
    EXPECT_EQ(send(chip, dataRecord(0xFF, {0x00, 0x13})), "P");
    std::vector<std::uint8_t> flash = chip.memory(Memory::Flash);
    // The telling byte: a chip that programmed byte by byte before finding the bad one would have
    // left 00 here.
    EXPECT_EQ(flash[0xFF], 0xFF);
    EXPECT_EQ(flash[0x100], 0x12);
    EXPECT_EQ(flash[0x101], 0x34);
}

TEST(SimChip, SecondLoadWithoutEraseGivesPAndEraseAllowsIt) {
    Tx9q52 chip;
    const std::string first = dataRecord(0, {0x00, 0x11});
    const std::string second = dataRecord(0, {0x22, 0x33});
    // Two Gs: one for the data record and one for the end record, which also brings the prompt
    // back.
    EXPECT_EQ(send(chip, "L\r\n" + first + kEndRecord), "L\r\nGG\r\n>");
    EXPECT_EQ(chip.mode(), Mode::Command);
    EXPECT_EQ(send(chip, "L\r\n" + second), "L\r\nP");
    // The refused record left the chip in load mode, so Ctrl-C must come first; otherwise K would
    // not be read as a command.
    send(chip, "\x03K\r\n");
    EXPECT_EQ(send(chip, "L\r\n" + second + kEndRecord), "L\r\nGG\r\n>");
    EXPECT_EQ(chip.memory(Memory::Flash)[1], 0x33);
}

TEST(SimChip, BlindLoadClearsBitsWithoutCheckingAndVerifyFindsIt) {
    Tx9q52 chip;
    send(chip, "L\r\n" + dataRecord(0, {0xF0}) + kEndRecord);
    EXPECT_EQ(send(chip, "LB\r\n" + dataRecord(0, {0x0F}) + kEndRecord), "LB\r\nGG\r\n>");
    // Programming only clears bits, so the cell holds the AND of both loads: F0 & 0F = 00. The
    // blind load still answered G, and only the verify below notices.
    EXPECT_EQ(chip.memory(Memory::Flash)[0], 0x00);
    EXPECT_EQ(send(chip, "V\r\n" + dataRecord(0, {0x0F})), "V\r\nV");
}

TEST(SimChip, EraseClearsFlashAndEncryptionButNotExternal) {
    Tx9q52 chip;
    // The last flash byte, so that an erase stopping short of the end would be caught.
    chip.poke(Memory::Flash, 0x3FFF, {0});
    chip.poke(Memory::Encryption, 0, {0});
    chip.poke(Memory::External, 0, {0x5A});
    send(chip, "K\r\n");
    EXPECT_EQ(chip.memory(Memory::Flash), std::vector<std::uint8_t>(kFlashSize, 0xFF));
    EXPECT_EQ(chip.memory(Memory::Encryption), std::vector<std::uint8_t>(kEncryptionSize, 0xFF));
    EXPECT_EQ(chip.memory(Memory::External)[0], 0x5A);
}

TEST(SimChip, RecordModeIgnoresLineNoiseAndLeavesOnCtrlC) {
    Tx9q52 chip;
    // What the host sends after a failed load: CR LF, the end record, CR LF.
    EXPECT_EQ(send(chip, "LX\r\n\r\n" + kEndRecord), "LX\r\nG\r\n>");
    send(chip, "LE\r\n");
    EXPECT_EQ(chip.modeMemory(), Memory::Encryption);
    // A half record is dropped by the next ':'.
    EXPECT_EQ(send(chip, ":0200" + dataRecord(0, {1})), "G");
    // Ctrl-C in the middle of a record gives the prompt but no letter, since that record was never
    // finished.
    EXPECT_EQ(send(chip, ":0100\x03"), "\r\n>");
    EXPECT_EQ(chip.mode(), Mode::Command);
    // One G for the end record and one for the data record; the two half records leave no trace in
    // this log.
    EXPECT_EQ(chip.log().recordAnswers, "GG");
}

TEST(SimChip, RefusalsFollowTheRecordThroughRetriesAndModeChanges) {
    Tx9q52 chip;
    // Records are numbered from 0, and one sent again keeps its number. Record 1 is to be refused
    // with S twice and record 2 with F once, as the count defaults to 1.
    chip.setFaults({.records = {FaultPlan::refuse(1, 'S', 2), FaultPlan::refuse(2, 'F')}});
    const std::string r0 = dataRecord(0, {1}), r1 = dataRecord(1, {2}), r2 = dataRecord(2, {3});
    send(chip, "L\r\n");
    EXPECT_EQ(send(chip, r0), "G");
    EXPECT_EQ(send(chip, r1), "S");
    // A planned refusal writes nothing, like a real one.
    EXPECT_EQ(chip.memory(Memory::Flash)[1], 0xFF);
    // Leaving and re-entering the mode does not restart the count.
    send(chip, "\x03L\r\n");
    EXPECT_EQ(send(chip, r1), "S");
    EXPECT_EQ(send(chip, r1), "G");
    EXPECT_EQ(send(chip, r2), "F");
    EXPECT_EQ(send(chip, r2), "G");
    EXPECT_EQ(chip.log().recordAnswers, "GSSGFG");
    // The count runs down in the chip's own plan, and a used-up entry stays in the list with 0
    // left.
    EXPECT_EQ(chip.faults().records[0].times, 0);
}

TEST(SimChip, DroppedRecordGetsNoAnswerAndIsNotWritten) {
    Tx9q52 chip;
    // The first record is lost twice, so the third sending is the first to be answered and
    // written.
    chip.setFaults({.records = {FaultPlan::drop(0, 2)}});
    send(chip, "L\r\n");
    const std::string r0 = dataRecord(0, {0x42});
    EXPECT_EQ(send(chip, r0), "");
    EXPECT_EQ(send(chip, r0), "");
    EXPECT_EQ(chip.memory(Memory::Flash)[0], 0xFF);
    EXPECT_EQ(send(chip, r0), "G");
    // Each lost record is logged as '-', which keeps the log in step with the records sent.
    EXPECT_EQ(chip.log().recordAnswers, "--G");
}

TEST(SimChip, AnswerFaults) {
    struct Case {
        const char* name;
        FaultPlan plan;
        const char* sent;
        const char* answer;
    };
    // Without a prompt, the CR LF before it still comes. Garbage goes in just ahead of an answer:
    // after the echoed K, then before the letter G. The L line itself has no answer and gets none.
    // A silent chip does not even echo.
    const Case cases[] = {
        {"no prompt", {.noPrompt = true}, "\r\n", "\r\n"},
        {"no prompt after end record", {.noPrompt = true}, "L\r\n:00000001FF\r\n", "L\r\nG\r\n"},
        {"five register fields", {.registerFields = 5}, "R\r\n", "R\r\nLB:FF OCR:00 ACON:00 CKCON:00 PMR:00\r\n>"},
        {"FCNTL not ready",
         {.fcntlNotReady = true},
         "R\r\n",
         "R\r\nLB:FF OCR:00 ACON:00 CKCON:00 PMR:00 P0:FF P1:FF P2:FF P3:FF FCNTL:40\r\n>"},
        {"garbage before answers", {.garbage = "#~"}, "K\r\nL\r\n:00000001FF\r\n", "K#~\r\nOK\r\n>L\r\n#~G\r\n>"},
        {"silent", {.silent = true}, "R\r\nK\r\n", ""},
    };
    for (const Case& c : cases) {
        Tx9q52 chip;
        chip.setFaults(c.plan);
        EXPECT_EQ(send(chip, c.sent), c.answer) << c.name;
    }
}

TEST(SimChip, SilentChipStillLogsWhatReachedIt) {
    Tx9q52 chip;
    chip.setFaults({.silent = true});
    send(chip, "K\r\n");
    chip.setDtr(false);
    chip.setDtr(true);
    // The DTR pulse would normally queue the banner; a silent chip queues nothing at all.
    EXPECT_FALSE(chip.nextOutputTime());
    EXPECT_EQ(chip.log().receivedText(), "K\r\n");
    // The bytes are logged as they reach the pin, but the line they form is never taken as a
    // command.
    EXPECT_TRUE(chip.log().commands.empty());
    EXPECT_EQ(chip.memory(Memory::Flash), std::vector<std::uint8_t>(kFlashSize, 0xFF));
}

TEST(SimChip, VanishesAfterTheGivenNumberOfBytesUntilThePlanChanges) {
    Tx9q52 chip;
    chip.setFaults({.vanishAfterBytes = 3});
    // Only two of the three bytes are used up, so the chip still answers in full.
    EXPECT_EQ(send(chip, "R\r"), "R\r\nLB:FF OCR:00 ACON:00 CKCON:00 PMR:00 P0:FF P1:FF P2:FF P3:FF FCNTL:80\r\n>");
    EXPECT_FALSE(chip.vanished());
    // The LF is the third byte and still arrives; the R and what follows it are lost, which is why
    // the log below ends at the first line.
    EXPECT_EQ(send(chip, "\nR\r\n"), "");
    EXPECT_TRUE(chip.vanished());
    EXPECT_EQ(chip.log().receivedText(), "R\r\n");
    // The deadline is already past, yet the result is true: a vanished chip ends a wait as output
    // would, so a reader comes back and can find the failure.
    EXPECT_TRUE(chip.waitOutput(Clock::now()));
    chip.clearFaults();
    EXPECT_FALSE(chip.vanished());
    EXPECT_EQ(send(chip, "\r"), "\r\n>");
}

TEST(SimChip, ResetHoldsTheChipAndBootSendsTheBanner) {
    Tx9q52 chip;
    send(chip, "L\r\n");
    // The times are handed in rather than waited for, so the pulse length and the boot time can be
    // compared exactly.
    const Clock::time_point down = Clock::now();
    chip.setDtr(false, down);
    EXPECT_EQ(chip.mode(), Mode::Reset);
    EXPECT_EQ(send(chip, "R\r\n"), "");  // held in reset: ignored, but on the pin
    EXPECT_EQ(chip.log().receivedText(), "L\r\nR\r\n");
    const Clock::time_point up = down + milliseconds(200);
    chip.setDtr(true, up);
    EXPECT_EQ(chip.mode(), Mode::Command);
    ASSERT_TRUE(chip.nextOutputTime());
    // No character time is set, so the first banner byte is due as soon as the boot time ends.
    EXPECT_EQ(*chip.nextOutputTime(), up + kBootTime);
    EXPECT_EQ(chip.takeOutput(kEverything), kBanner);
    chip.setDtr(true, up + milliseconds(1));  // no edge: no banner
    EXPECT_EQ(chip.takeOutput(kEverything), "");
    ChipLog log = chip.log();
    // The call that changed nothing is logged too: low, high, and high again.
    ASSERT_EQ(log.dtr.size(), 3u);
    EXPECT_FALSE(log.dtr[0].level);
    EXPECT_EQ(log.dtr[1].time - log.dtr[0].time, milliseconds(200));
}

TEST(SimChip, ResetDropsOutputNotYetOnTheLine) {
    Tx9q52 chip;
    chip.setCharTime(milliseconds(1));
    const Clock::time_point t0 = Clock::now();
    chip.hostBytes("\r", t0);  // "\r\n>" reaches the host at t0 + 1, 2, 3 ms
    // Two bytes have crossed by 2.5 ms; the prompt, due at 3 ms, is lost. Reading with no time
    // limit shows that it was dropped and not just put off.
    chip.setDtr(false, t0 + std::chrono::microseconds(2500));
    EXPECT_EQ(chip.takeOutput(kEverything), "\r\n");
}

TEST(SimChip, OutputIsPacedByCharacterTimeDelayAndTrickle) {
    Tx9q52 chip;
    chip.setCharTime(milliseconds(1));
    const Clock::time_point t0 = Clock::now();
    chip.hostBytes("\r", t0);
    // Just short of 2 ms, only the byte due at 1 ms may be taken.
    EXPECT_EQ(chip.takeOutput(t0 + std::chrono::microseconds(1999)), "\r");
    EXPECT_EQ(*chip.nextOutputTime(), t0 + milliseconds(2));
    EXPECT_EQ(chip.takeOutput(t0 + milliseconds(3)), "\n>");

    // The delay runs from the CR to the start of the answer, echo included, and bytes then come 5
    // ms apart instead of 1: due at t1 + 55, 60 and 65 ms.
    chip.setFaults({.replyDelay = milliseconds(50), .trickle = milliseconds(5)});
    // Later than the last byte of the first answer, so that no earlier output holds this one back.
    const Clock::time_point t1 = t0 + milliseconds(10);
    chip.hostBytes("\r", t1);
    EXPECT_EQ(*chip.nextOutputTime(), t1 + milliseconds(55));
    EXPECT_EQ(chip.takeOutput(t1 + milliseconds(59)), "\r");
    EXPECT_EQ(chip.takeOutput(t1 + milliseconds(70)), "\n>");

    // The erase answer comes after the erase time.
    chip.clearFaults();
    const Clock::time_point t2 = t1 + milliseconds(100);
    chip.hostBytes("K\r", t2);
    EXPECT_EQ(chip.takeOutput(t2 + milliseconds(1)), "K");
    // The K is echoed at once, but the CR starts the erase, so its echo waits for the erase to end
    // and then takes one character time.
    EXPECT_EQ(*chip.nextOutputTime(), t2 + kEraseTime + milliseconds(1));
}

TEST(SimChip, WaitOutputEndsWhenTheByteIsDueOrAtTheDeadline) {
    Tx9q52 chip;
    chip.setCharTime(milliseconds(30));
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(chip.waitOutput(start + milliseconds(20)));
    EXPECT_GE(Clock::now() - start, milliseconds(20));

    start = Clock::now();
    // The start is read before this thread exists, so the byte cannot be due earlier than 30 ms
    // after it, however late the thread runs.
    std::thread host([&] { chip.hostBytes("\r"); });
    EXPECT_TRUE(chip.waitOutput(start + std::chrono::seconds(10)));
    const Clock::duration waited = Clock::now() - start;
    host.join();
    EXPECT_GE(waited, milliseconds(30));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // Only what is due by now is taken; the LF follows one character time later.
    EXPECT_EQ(chip.takeOutput(), "\r");

    // A chip with nothing to send, so that only a wake-up can end the wait;
    // woken until the waiter is back, whichever thread runs first.
    Tx9q52 idle;
    std::atomic<bool> back{false};
    std::thread waker([&] {
        while (!back) {
            idle.wakeWaiters();
            std::this_thread::sleep_for(milliseconds(1));
        }
    });
    start = Clock::now();
    // A wake-up with nothing to read gives false, just as a time-out does; the elapsed time below
    // tells the two apart.
    EXPECT_FALSE(idle.waitOutput(start + std::chrono::seconds(10)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    // Set only after the wait has returned, and joined before the chip goes away, because the
    // waker keeps calling it until then.
    back = true;
    waker.join();
}

// The chip is given a fault, a changed flash byte and a low DTR first, so that each check below
// would fail if that part were left as it was.
TEST(SimChip, ResetForTestRestoresAFreshChip) {
    Tx9q52 chip;
    chip.setFaults({.silent = true});
    chip.poke(Memory::Flash, 0, {0});
    chip.setDtr(false);
    chip.resetForTest();
    EXPECT_TRUE(chip.dtr());
    EXPECT_EQ(chip.mode(), Mode::Command);
    EXPECT_EQ(chip.memory(Memory::Flash)[0], 0xFF);
    // The reset raises DTR without logging an edge of its own.
    EXPECT_TRUE(chip.log().dtr.empty());
    // An answer shows that the silent fault is gone, and the exact text shows that no banner was
    // left waiting.
    EXPECT_EQ(send(chip, "\r"), "\r\n>");
}

}  // namespace
}  // namespace qs::sim
