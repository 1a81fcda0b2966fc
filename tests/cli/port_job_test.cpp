// One command on the in-process SIM chip through runPortJob: what the chip
// ends up holding, what it was sent, and the verdict and messages the job
// gives, faults of the chip's fault plan included.
#include "batch/port_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "cli_files.h"
#include "hex/serial_format.h"
#include "platform/serial_device.h"
#include "sim/sim_port.h"
#include "sim/tx9q52.h"
#include "support/trace_reading.h"

namespace qs {
namespace {

using test::imageBytes;
using test::imageText;
using test::TempFolder;

// 1024 bytes fill the addresses 0x0000 to 0x03FF and go out as 32 records of 32 bytes and the end
// record. The answer counts, serial addresses and CRC ranges below are worked out from this size.
constexpr std::size_t kImageSize = 1024;

// Gives each test a freshly reset simulated chip, a temporary folder as working directory and a
// hex file of a known image. A test builds a JobRequest with request(), changes what it needs,
// hands it to runPortJob, and then compares the result with the chip's own memory and log, reached
// through chip(). The chip outlives the single test, so it is reset both before and after.
class PortJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        chip().resetForTest();
        ASSERT_FALSE(folder.path().empty());
        previous_ = std::filesystem::current_path();
        // Any preferences file would land here; none may.
        std::filesystem::current_path(folder.path());
        image = imageBytes(kImageSize);
        imagePath = folder.file("image.hex");
        test::writeText(imagePath, imageText(image));
    }
    void TearDown() override {
        // Checked for all tests of the fixture while the folder still exists: a job must not leave
        // a preferences file in the working directory.
        EXPECT_FALSE(std::filesystem::exists(folder.file(kPreferencesFileName)));
        // The member `folder` is destroyed after TearDown, so the process has left it by then.
        std::filesystem::current_path(previous_);
        chip().resetForTest();
    }

    // The same chip the job talks to when its port is "SIM". It is returned by reference, so pokes
    // and fault plans set here act on the job.
    static sim::Tx9q52& chip() { return sim::simChip(); }

    // Fills in only what the tests share. The file is set for commands that have no use for it
    // too; ranges, memory and options keep their defaults until a test sets them.
    JobRequest request(JobCommand command) const {
        JobRequest r;
        r.command = command;
        r.port = "SIM";
        r.file = imagePath;
        return r;
    }

    // Copies the first `n` bytes out of the chip, so the result can be compared with an image as a
    // vector; `n` must not exceed the flash size.
    std::vector<std::uint8_t> flash(std::size_t n) const {
        auto memory = chip().memory(sim::Memory::Flash);
        return {memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(n)};
    }

    // Looks for `text` inside any of the messages, so a test depends neither on their order nor on
    // the words around it.
    static bool mentions(const JobResult& result, const std::string& text) {
        return std::any_of(result.messages.begin(), result.messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }

    TempFolder folder;
    // `image` and the file at `imagePath` belong together: a test that wants another image has to
    // replace both, as the cancel test does.
    std::vector<std::uint8_t> image;
    std::string imagePath;

private:
    std::filesystem::path previous_;
};

TEST_F(PortJobTest, ResetGetsThePromptAfterTheDtrPulse) {
    const JobResult result = runPortJob(request(JobCommand::Reset));
    EXPECT_EQ(result.verdict, JobVerdict::Success);
    EXPECT_TRUE(result.messages.empty());
    const sim::ChipLog log = chip().log();
    // The SIM line has DTR: it is dropped and raised again before CR LF.
    ASSERT_GE(log.dtr.size(), 2u);
    // Looks for a low level anywhere in the log, not at a fixed position, because opening the port
    // may change the line as well.
    EXPECT_TRUE(std::any_of(log.dtr.begin(), log.dtr.end(), [](const sim::DtrChange& c) { return !c.level; }));
    EXPECT_EQ(log.receivedText().substr(0, 2), "\r\n");
}

TEST_F(PortJobTest, LoadWithEraseAndVerify) {
    chip().poke(sim::Memory::Flash, 0, {0x00, 0x00});  // a load without erase would be refused with P
    JobRequest r = request(JobCommand::Load);
    r.eraseFirst = true;
    r.verifyAfter = true;
    std::mutex mutex;
    std::vector<JobProgress> seen;
    JobHooks hooks;
    hooks.progress = [&](const JobProgress& p) {
        // The lock lets the hook be called from another thread. The list is read without it
        // further down, once runPortJob has returned.
        std::lock_guard lock(mutex);
        seen.push_back(p);
    };
    const JobResult result = runPortJob(r, hooks);
    EXPECT_EQ(result.verdict, JobVerdict::Success) << (result.messages.empty() ? "" : result.messages[0]);
    EXPECT_EQ(result.retries, 0);
    EXPECT_EQ(flash(kImageSize), image);
    const sim::ChipLog log = chip().log();
    EXPECT_NE(std::find(log.commands.begin(), log.commands.end(), "K"), log.commands.end());
    // 1024 / 32 + 1 = 33 records, sent once to load and once to verify, make 66 answers. All of
    // them being G also shows that no record was repeated.
    EXPECT_EQ(log.recordAnswers, std::string(2 * (kImageSize / 32 + 1), 'G'));

    // Gives the last update of a phase, since later matches overwrite earlier ones; a phase that
    // was not reported gives a default JobProgress.
    auto last = [&](JobProgress::Phase phase) {
        JobProgress found;
        for (const JobProgress& p : seen)
            if (p.phase == phase) found = p;
        return found;
    };
    EXPECT_EQ(last(JobProgress::Phase::Loading).transfer.percent, 100);
    EXPECT_EQ(last(JobProgress::Phase::Verifying).transfer.percent, 100);
    EXPECT_EQ(last(JobProgress::Phase::Loading).transfer.dataSent, static_cast<long long>(kImageSize));
    EXPECT_EQ(seen.front().phase, JobProgress::Phase::Opening);
    EXPECT_EQ(seen.back().phase, JobProgress::Phase::Ended);
}

TEST_F(PortJobTest, RefusalsGiveTheWindowsMessages) {
    struct Case {
        JobCommand command;
        char letter;
        const char* message;
        const char* verdictLine;
    };
    const Case cases[] = {
        {JobCommand::Load, 'S', "Incorrect Check Sum (S)", "File loading failed."},
        {JobCommand::Load, 'P', "Programming error (P)\r\nCannot write 1's to 0's", "File loading failed."},
        {JobCommand::Verify, 'V', "Verify Error (V)\r\nData written not same as Data Read", "File verify failed."},
        {JobCommand::Load, 'A', "Address is out of range (A)", "File loading failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Starting over takes away what the case before left in flash, in the log and as faults.
        chip().resetForTest();
        sim::FaultPlan plan;
        // One more refusal than the record's retries.
        plan.records.push_back(sim::FaultPlan::refuse(3, c.letter, 6));
        chip().setFaults(plan);
        const JobResult result = runPortJob(request(c.command));
        EXPECT_EQ(result.verdict, JobVerdict::Refused);
        EXPECT_TRUE(mentions(result, c.message));
        EXPECT_TRUE(mentions(result, c.verdictLine));
        // Six refusals use up the first sending and five repeats. The sixth ends the job, so five
        // retries are counted, not six.
        EXPECT_EQ(result.retries, 5);
    }
}

// Progress counts the image's data bytes, each once: records sent again
// add nothing, so it never passes the image's size.
TEST_F(PortJobTest, RetriedRecordsStillLoad) {
    sim::FaultPlan plan;
    // Record numbers in a plan count from 0. The third record is refused twice and the sixth goes
    // unanswered once, which makes the 2 + 1 = 3 retries expected below.
    plan.records = {sim::FaultPlan::refuse(2, 'S', 2), sim::FaultPlan::drop(5)};
    chip().setFaults(plan);
    std::mutex mutex;
    std::vector<LoadProgress> seen;
    JobHooks hooks;
    hooks.progress = [&](const JobProgress& p) {
        std::lock_guard lock(mutex);
        // Updates that carry no total are left out, so the first one kept can be held to 0 of 1024
        // bytes.
        if (p.phase == JobProgress::Phase::Loading && p.transfer.dataTotal > 0) seen.push_back(p.transfer);
    };
    const JobResult result = runPortJob(request(JobCommand::Load), hooks);
    EXPECT_EQ(result.verdict, JobVerdict::Success);
    EXPECT_EQ(result.retries, 3);
    EXPECT_EQ(flash(kImageSize), image);

    const auto total = static_cast<long long>(kImageSize);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().dataSent, 0);
    EXPECT_EQ(seen.front().dataTotal, total);
    long long before = 0;
    bool retriedMidway = false;
    for (const LoadProgress& p : seen) {
        EXPECT_GE(p.dataSent, before);
        EXPECT_LE(p.dataSent, total);
        // Integer division rounds down: 32 of 1024 bytes are 3200 / 1024 = 3 percent, and 100 is
        // reached only with the last byte.
        EXPECT_EQ(p.percent, p.dataSent * 100 / total);
        // Notes whether an update came after a retry but before the end. Without one, the checks
        // in this loop would say nothing about how repeated records are counted.
        retriedMidway = retriedMidway || (p.fileRetries > 0 && p.dataSent < total);
        before = p.dataSent;
    }
    EXPECT_TRUE(retriedMidway);
    EXPECT_EQ(seen.back().dataSent, total);
    EXPECT_EQ(seen.back().percent, 100);
    EXPECT_EQ(seen.back().fileRetries, 3);
}

// Whichever form the loader's answers take where its table leaves it open,
// a load with erase and verify succeeds and leaves the loader at its prompt.
TEST_F(PortJobTest, LoadAndVerifyOnEveryAnswerForm) {
    for (const auto& [name, form] : sim::everyAnswerForm()) {
        SCOPED_TRACE(name);
        // The round before left the image in flash. The form is set after the reset, so the reset
        // cannot undo it.
        chip().resetForTest();
        chip().setAnswerForm(form);
        JobRequest r = request(JobCommand::Load);
        r.eraseFirst = true;
        r.verifyAfter = true;
        const JobResult result = runPortJob(r);
        EXPECT_EQ(result.verdict, JobVerdict::Success) << (result.messages.empty() ? "" : result.messages[0]);
        EXPECT_EQ(flash(kImageSize), image);
        EXPECT_EQ(chip().mode(), sim::Mode::Command);
    }
}

TEST_F(PortJobTest, VerifyOfAnErasedChipFails) {
    // Nothing was loaded, so the flash is still erased and differs from the image. The refusal
    // comes from the chip's own comparison, with no fault plan set.
    const JobResult result = runPortJob(request(JobCommand::Verify));
    EXPECT_EQ(result.verdict, JobVerdict::Refused);
    EXPECT_TRUE(mentions(result, "Verify Error (V)"));
}

// A load whose answers stop is no refusal: a script must tell a dead line
// from a bad image.
TEST_F(PortJobTest, LoadWhoseAnswersStopIsNoAnswer) {
    struct Case {
        const char* name;
        sim::FaultPlan plan;
        const char* reason;
    };
    // 1000 unanswered sendings are far more than the job's retries, so the record stays unanswered
    // to the end. The whole load is more than 2000 characters long, so an adapter that vanishes
    // after 300 bytes is lost in the middle of it.
    const Case cases[] = {
        {"record never answered", {.records = {sim::FaultPlan::drop(3, 1000)}}, "The loader stopped answering."},
        {"adapter pulled", {.vanishAfterBytes = 300}, "Serial port SIM was disconnected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chip().resetForTest();
        chip().setFaults(c.plan);
        const JobResult result = runPortJob(request(JobCommand::Load));
        // Both cases share the verdict and the general line; only the reason in the messages tells
        // a silent loader from a lost port.
        EXPECT_EQ(result.verdict, JobVerdict::NoAnswer);
        EXPECT_TRUE(mentions(result, "File loading failed."));
        EXPECT_TRUE(mentions(result, c.reason));
    }
    chip().setFaults({});
}

TEST_F(PortJobTest, SilentChipIsNoAnswer) {
    sim::FaultPlan plan;
    plan.silent = true;
    chip().setFaults(plan);
    // A command with an answer of its own is asked for, to show that it is not sent while the
    // reset has brought no prompt.
    const JobResult result = runPortJob(request(JobCommand::Crc));
    EXPECT_EQ(result.verdict, JobVerdict::NoAnswer);
    EXPECT_TRUE(mentions(result, "No response on reset from the Q52"));
    EXPECT_EQ(chip().log().receivedText(), "\r\n\r\n");  // CR LF twice, nothing else
}

TEST_F(PortJobTest, FilesThatAreNotLoadedSendNothing) {
    struct Case {
        std::string text;  // empty: no file at all
        JobVerdict verdict;
        const char* message;
    };
    const std::string good = imageText(image);
    std::string badChecksum = good;
    // The character before the first CR LF is the last checksum digit of the first record.
    // Flipping its lowest bit, as from '4' to '5', spoils the checksum and leaves address and data
    // as they were.
    badChecksum[good.find("\r\n") - 1] ^= 1;
    const Case cases[] = {
        {badChecksum, JobVerdict::InvalidFile,
         "File is not valid INTEL HEX file format\r\nConains incorrect checksums"},
        {"hello\r\n", JobVerdict::InvalidFile, "Record does not begin with ':'"},
        {"", JobVerdict::FileUnreadable, "Could not open the hex file for reading!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        chip().resetForTest();
        JobRequest r = request(JobCommand::Load);
        // The name missing.hex is not created anywhere in this test, while bad.hex is written anew
        // for each case that has a text.
        r.file = folder.file(c.text.empty() ? "missing.hex" : "bad.hex");
        if (!c.text.empty()) test::writeText(r.file, c.text);
        const JobResult result = runPortJob(r);
        EXPECT_EQ(result.verdict, c.verdict);
        EXPECT_TRUE(mentions(result, c.message));
        // Not even the CR LF of a reset may have gone out: the file has to be read and checked
        // before the chip is spoken to.
        EXPECT_TRUE(chip().log().received.empty());
    }
}

TEST_F(PortJobTest, BadChecksumsLoadWhenFixed) {
    std::string text = imageText(image);
    text[text.find("\r\n") - 1] ^= 1;
    test::writeText(imagePath, text);
    JobRequest r = request(JobCommand::Load);
    // Without this flag the same damage ends in InvalidFile, as the test above shows. The data
    // bytes are intact, so the flash must match the unspoiled image.
    r.fixChecksums = true;
    EXPECT_EQ(runPortJob(r).verdict, JobVerdict::Success);
    EXPECT_EQ(flash(kImageSize), image);
}

TEST_F(PortJobTest, CrcOfTheRange) {
    // Put at 0x100, the 1024 bytes end at 0x100 + 0x400 - 1 = 0x4FF. The range's end is inclusive,
    // so the CRC covers just the image.
    chip().poke(sim::Memory::Flash, 0x100, image);
    JobRequest r = request(JobCommand::Crc);
    r.begin = "100";
    r.end = "4FF";
    const JobResult result = runPortJob(r);
    ASSERT_EQ(result.verdict, JobVerdict::Success);
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04X", sim::crc16(image.data(), kImageSize));
    EXPECT_EQ(result.crc, expected);
    // The range goes to the chip as it was given, "100" and not "0100".
    EXPECT_NE(std::find(chip().log().commands.begin(), chip().log().commands.end(), "C 100 4FF"),
              chip().log().commands.end());
}

// On a line without DTR the job waits for the chip's greeting, then sends
// CR LF. Prompts it did not ask for (left from an earlier user of the port)
// may end both waits; the CR LF's own answer, slowed here, must still not be
// taken for the answer to the command.
TEST_F(PortJobTest, PromptsNobodyAskedForAreNotTakenForAnswers) {
    sim::setSimAdapterModel(sim::UsbAdapterModel{.hasDtrLine = false});
    // Puts the adapter back when the test's scope ends, also when an ASSERT returns early;
    // otherwise later tests would run without a DTR line.
    struct NoAdapterAfterwards {
        ~NoAdapterAfterwards() { sim::setSimAdapterModel(std::nullopt); }
    } restore;
    sim::FaultPlan slow;
    slow.replyDelay = std::chrono::milliseconds(20);
    chip().setFaults(slow);
    // The two prompts are given the times 150 - 20 = 130 ms and 140 ms from now. The clock is read
    // before the job starts, so the job's own opening time counts towards them.
    const auto first = sim::Clock::now() + std::chrono::milliseconds(150) - slow.replyDelay;
    chip().sendUnsolicited("\r\n>", first);
    chip().sendUnsolicited("\r\n>", first + std::chrono::milliseconds(10));

    JobRequest r = request(JobCommand::Crc);
    r.begin = "0";
    r.end = "FF";
    const JobResult result = runPortJob(r);
    ASSERT_EQ(result.verdict, JobVerdict::Success) << (result.messages.empty() ? "" : result.messages[0]);
    // The chip was reset and nothing was loaded, so the addresses 00 to FF hold 256 bytes of FF. A
    // stray prompt taken for the answer would not yield their CRC.
    const std::vector<std::uint8_t> erased(256, 0xFF);
    char expected[8];
    std::snprintf(expected, sizeof expected, "%04X", sim::crc16(erased.data(), erased.size()));
    EXPECT_EQ(result.crc, expected);
}

TEST_F(PortJobTest, EncryptionMemoryHasNoCrcDumpOrDisplay) {
    for (JobCommand command : {JobCommand::Crc, JobCommand::Dump, JobCommand::Display}) {
        JobRequest r = request(command);
        r.memory = MemoryType::Encryption;
        // A complete range is given, so that the refusal can only be due to the memory.
        r.begin = "0";
        r.end = "3F";
        const JobResult result = runPortJob(r);
        EXPECT_EQ(result.verdict, JobVerdict::NotAvailable);
        EXPECT_TRUE(mentions(result, "not available for Encryption memory"));
    }
}

TEST_F(PortJobTest, DumpAndDisplayAsTheWindowWritesThem) {
    chip().poke(sim::Memory::External, 0, image);
    JobRequest dump = request(JobCommand::Dump);
    dump.memory = MemoryType::External;
    dump.begin = "0";
    dump.end = "3F";
    const JobResult dumped = runPortJob(dump);
    ASSERT_EQ(dumped.verdict, JobVerdict::Success);
    // 0 to 3F inclusive are 64 bytes. The dump must equal the hex file text of these bytes as a
    // whole, with the same record lengths and line ends.
    EXPECT_EQ(dumped.output, imageText({image.begin(), image.begin() + 64}));

    // The copy keeps the external memory; command, range and output are what changes.
    JobRequest display = dump;
    display.command = JobCommand::Display;
    display.begin = "10";
    display.end = "1F";
    display.outputFile = folder.file("listing.txt");
    const JobResult displayed = runPortJob(display);
    ASSERT_EQ(displayed.verdict, JobVerdict::Success);
    // With an output file set, the text goes there and the result's own output stays empty.
    EXPECT_TRUE(displayed.output.empty());
    const std::string listing = test::readText(display.outputFile);
    // The first 62 characters end after five of the character column: 01 shows as a dot, 20 as a
    // space, then 3F, 5E and 7D as themselves. The comparison stops before 9C, the first byte
    // beyond ASCII.
    EXPECT_EQ(listing.substr(0, 62), "0010  01 20 3F 5E 7D 9C BB DA - F9 1D 3C 5B 7A 99 B8 D7  . ?^}");
    EXPECT_EQ(listing.size(), 76u);  // one line of 16 bytes and its CR LF
}

TEST_F(PortJobTest, DumpIntoAFileThatCannotBeCreated) {
    JobRequest r = request(JobCommand::Dump);
    r.begin = "0";
    r.end = "F";
    // The folders above the file do not exist, and the job must report that instead of making
    // them.
    r.outputFile = folder.file("no/such/folder/dump.hex");
    const JobResult result = runPortJob(r);
    EXPECT_EQ(result.verdict, JobVerdict::OutputFailed);
    EXPECT_TRUE(mentions(result, "Failed to create file for writing"));
}

TEST_F(PortJobTest, RegistersReadAndWritten) {
    const JobResult read = runPortJob(request(JobCommand::ReadRegisters));
    ASSERT_EQ(read.verdict, JobVerdict::Success);
    // The registers come as a list in a fixed order that the indexes below rely on: LB is 0, P1 is
    // 6 and FCNTL is 9.
    ASSERT_EQ(read.registers.size(), 10u);
    EXPECT_EQ(read.registers[0].name, "LB");
    EXPECT_EQ(read.registers[0].value, "FF");
    EXPECT_EQ(read.registers[9].name, "FCNTL");
    EXPECT_EQ(read.registers[9].value, "80");

    JobRequest write = request(JobCommand::WriteRegisters);
    // Given in the reverse of the register order on purpose, so the order check at the end can
    // tell sorting from passing on.
    write.writes = {{"FCNTL", "81"}, {"P1", "3F"}};
    const JobResult written = runPortJob(write);
    ASSERT_EQ(written.verdict, JobVerdict::Success);
    EXPECT_EQ(chip().registers()[6], 0x3F);
    // The job's result shows the registers as they are after the writes; the line before checks
    // the same value in the chip itself.
    EXPECT_EQ(written.registers[6].value, "3F");
    // In register order, whatever order they were given in.
    const auto& commands = chip().log().commands;
    const auto p1 = std::find(commands.begin(), commands.end(), "W P1 3F");
    const auto fcntl = std::find(commands.begin(), commands.end(), "W FCNTL 81");
    ASSERT_NE(p1, commands.end());
    ASSERT_NE(fcntl, commands.end());
    // Both iterators point into the same list, so the smaller one is the command that was sent
    // earlier.
    EXPECT_LT(p1, fcntl);
}

TEST_F(PortJobTest, CancelDuringLoadLeavesTheLoaderAtItsPrompt) {
    // Four times the usual size, so that much of the image is still unsent when the cancel comes.
    // The file is rewritten to match.
    image = imageBytes(4096);
    test::writeText(imagePath, imageText(image));
    // Atomic, because the hook sets it while the job reads it, possibly on another thread. The job
    // gets only a pointer, so the flag has to outlive the call.
    std::atomic<bool> cancel{false};
    JobHooks hooks;
    hooks.cancel = &cancel;
    hooks.progress = [&](const JobProgress& p) {
        // 30 percent of 4096 is reached at 1248 bytes, the 39th record of 32. That is why the
        // first 1024 bytes can be expected in flash below, while the last address must still be
        // erased.
        if (p.phase == JobProgress::Phase::Loading && p.transfer.percent >= 30) cancel = true;
    };
    const JobResult result = runPortJob(request(JobCommand::Load), hooks);
    EXPECT_EQ(result.verdict, JobVerdict::Cancelled);
    EXPECT_TRUE(mentions(result, "Operation cancelled."));
    EXPECT_EQ(chip().mode(), sim::Mode::Command);
    // The end record went out right after the cancel, long before the file's.
    const std::string received = chip().log().receivedText();
    EXPECT_NE(received.rfind("\r\n:00000001FF\r\n"), std::string::npos);
    // The whole file is 128 records of 77 characters and the end record, close to 9900. About 40
    // records are some 3100, well under half.
    EXPECT_LT(received.size(), imageText(image).size() / 2);
    const auto memory = flash(4096);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 1024, memory.begin()));
    EXPECT_EQ(memory.back(), 0xFF);
}

TEST_F(PortJobTest, PortHeldElsewhere) {
    // Holds the port until the test ends, so the job's own attempt to open it has to fail.
    auto held = openSerialDevice("SIM");
    ASSERT_TRUE(held);
    const JobResult result = runPortJob(request(JobCommand::Reset));
    EXPECT_EQ(result.verdict, JobVerdict::PortUnavailable);
    EXPECT_TRUE(mentions(result, "Could not open Serial Port."));
    EXPECT_TRUE(mentions(result, "in use"));
}

TEST_F(PortJobTest, UnlistedBaudRate) {
    JobRequest r = request(JobCommand::Reset);
    // The rate is given as text and must be in the list; one that is not ends the job with a
    // message that repeats it.
    r.baudText = "230400";
    const JobResult result = runPortJob(r);
    EXPECT_EQ(result.verdict, JobVerdict::NotAvailable);
    EXPECT_TRUE(mentions(result, "No such baud rate in the list: 230400"));
}

// The trace of a load whose records are refused holds, byte for byte, what
// the chip received and what it sent, in order, and the transfer's
// decisions, one line each.
TEST_F(PortJobTest, TraceHoldsEveryByteAndDecisionOfALoadWithRefusals) {
    sim::FaultPlan plan;
    // Counted from 0, these are the records the trace calls 4 and 11. Repeats do not move the
    // count: the second fault still hits the eleventh record after two extra sendings.
    plan.records = {sim::FaultPlan::refuse(3, 'S', 2), sim::FaultPlan::refuse(10, 'F')};
    chip().setFaults(plan);
    JobRequest r = request(JobCommand::Load);
    r.traceFile = folder.file("load.trace");
    const JobResult result = runPortJob(r);
    ASSERT_EQ(result.verdict, JobVerdict::Success) << (result.messages.empty() ? "" : result.messages[0]);

    const sim::ChipLog log = chip().log();
    constexpr std::size_t kRecords = kImageSize / 32 + 1;  // and the end record
    // Three records pass, the fourth is refused twice and then taken, six more pass, the eleventh
    // is refused once and then taken. Of the 33 records 33 - 11 = 22 are left.
    ASSERT_EQ(log.recordAnswers, "GGGSSG" + std::string(6, 'G') + "FG" + std::string(kRecords - 11, 'G'));
    const test::ReadTrace trace = test::readTrace(r.traceFile);
    EXPECT_TRUE(trace.wellFormed);
    EXPECT_TRUE(std::is_sorted(trace.times.begin(), trace.times.end()));
    // The two sides name the directions from their own end: what the trace calls sent is what the
    // chip received, and the reverse on the next line.
    EXPECT_EQ(trace.sent, log.receivedText());
    EXPECT_EQ(trace.received, log.sent);
    // Keeps the comparison above from passing on two empty strings.
    EXPECT_FALSE(trace.received.empty());

    // The reset line raised as the port opens, then the reset's pulse.
    std::vector<std::string> expected{"reset line raised", "reset line dropped", "reset line raised",
                                      "load mode L begins"};
    // The trace numbers records from 1. This loop covers the 32 data records; the end record,
    // number 33, has its own wording and follows after it.
    for (std::size_t record = 1; record < kRecords; ++record) {
        const std::string name = "record " + std::to_string(record);
        if (record == 4) {
            // No record was repeated before this one, so the count for the record and the count
            // for the file run alike here.
            for (int retry = 1; retry <= 2; ++retry) {
                expected.push_back(name + " refused S");
                expected.push_back(name + " sent again (retry " + std::to_string(retry) + " of the record, " +
                                   std::to_string(retry) + " of the file)");
            }
        }
        // The record's count starts again at 1 while the file's goes on from the two retries of
        // record 4, which gives 3.
        if (record == 11) {
            expected.push_back(name + " refused F");
            expected.push_back(name + " sent again (retry 1 of the record, 3 of the file)");
        }
        expected.push_back(name + " answered G");
    }
    expected.push_back("record " + std::to_string(kRecords) + " (the end record) answered G");
    expected.push_back("verdict: done");
    // The comparison leaves out the first decision, and begin() + 1 needs the list to have at
    // least one.
    ASSERT_FALSE(trace.decisions.empty());
    EXPECT_EQ(std::vector<std::string>(trace.decisions.begin() + 1, trace.decisions.end()), expected);
}

// Nothing is sent when the trace asked for cannot be made.
TEST_F(PortJobTest, TraceIntoAFileThatCannotBeCreated) {
    JobRequest r = request(JobCommand::Crc);
    r.traceFile = folder.file("no/such/folder/crc.trace");
    const JobResult result = runPortJob(r);
    EXPECT_EQ(result.verdict, JobVerdict::OutputFailed);
    EXPECT_TRUE(mentions(result, "Failed to create the trace file: " + r.traceFile));
    // The trace file must be opened before the first byte goes out, the reset's CR LF included.
    EXPECT_TRUE(chip().log().received.empty());
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

// A serial number's bytes land in the chip at their address, in each format,
// whether a record of the image holds them or not; the record's CRC is the
// chip's over the image's span.
TEST_F(PortJobTest, SerialNumberInEachFormatLandsInTheChip) {
    const struct {
        const char* format;
        std::uint32_t address;
        std::uint64_t number;
        // The field as it must lie in flash, lowest address first. It is built from a literal, so
        // none of the fields may hold a zero byte, where the string would end.
        std::string bytes;
    } cases[] = {
        {"u16le", 0x500, 0xBEEF, "\xEF\xBE"},
        {"u16be", 0x500, 0xBEEF, "\xBE\xEF"},
        {"u32le", 0x1000, 0x01020304, "\x04\x03\x02\x01"},
        {"u32be", 0x1000, 0x01020304, "\x01\x02\x03\x04"},
        {"bcd:8", 0x3FFC, 12345678, "\x12\x34\x56\x78"},
        {"ascii:7", 0x600, 4711, "0004711"},
        // Inside the image: written over its data, as --serial-overwrite allows.
        {"u32be", 0x1F, 0xA0B0C0D0, "\xA0\xB0\xC0\xD0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " at " + std::to_string(c.address));
        chip().resetForTest();
        JobRequest r = request(JobCommand::Load);  // on flash the reset left erased
        r.crcAfterLoad = true;
        r.serialAddress = c.address;
        // Needed only by the last case. Its field covers 0x1F to 0x22, so one byte falls in the
        // image's first record and three in the second.
        r.serialOverwrite = true;
        JobHooks hooks;
        // The job asks for the number through this hook, which returns the number together with
        // its bytes in the case's format. The format is dereferenced unchecked, so the table may
        // list only formats that parse.
        hooks.takeSerial = [&] {
            return SerialGrant{c.number, serialFieldBytes(*parseSerialFormat(c.format), c.number), {}};
        };
        const JobResult result = runPortJob(r, hooks);
        ASSERT_EQ(result.verdict, JobVerdict::Success) << (result.messages.empty() ? "" : result.messages[0]);
        EXPECT_EQ(result.serial, c.number);

        std::vector<std::uint8_t> expected = image;
        // The span runs to the end of the image or of the field, whichever is later: 0x501 for two
        // bytes at 0x500, 0x3FFF for four at 0x3FFC, and 0x3FF for the field inside the image.
        const std::uint32_t last = std::max<std::uint32_t>(kImageSize, c.address + c.bytes.size()) - 1;
        // The gap between image and field is expected as FF, like erased flash. It counts in the
        // CRC and is compared below, so stray bytes in it would show.
        expected.resize(last + 1, 0xFF);
        std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.address);
        EXPECT_EQ(flash(last + 1), expected);
        char range[16], crc[8];
        std::snprintf(range, sizeof range, "0000-%04X", static_cast<unsigned>(last));
        std::snprintf(crc, sizeof crc, "%04X", sim::crc16(expected.data(), expected.size()));
        EXPECT_EQ(result.crcRange, range);
        EXPECT_EQ(result.crc, crc);
    }
}

TEST_F(PortJobTest, SerialFieldOverTheImageIsRefusedBeforeAnythingIsErased) {
    JobRequest r = request(JobCommand::Load);
    r.eraseFirst = true;
    // Two bytes before the image's end at 0x3FF, so the field meets image data, and
    // serialOverwrite is not set.
    r.serialAddress = 0x3FE;
    JobHooks hooks;
    hooks.takeSerial = [] { return SerialGrant{7, "\x07\x00\x00\x00", {}}; };
    const JobResult result = runPortJob(r, hooks);
    EXPECT_EQ(result.verdict, JobVerdict::InvalidFile);
    EXPECT_TRUE(mentions(result, "would write over the image's data at 0x03FE")) << result.messages[0];
    EXPECT_EQ(result.serial, 7u);  // reserved, so spoiled
    // K is the chip's erase command. The request asks for an erase, so its absence shows that the
    // overlap is found first.
    for (const std::string& command : chip().log().commands) EXPECT_NE(command, "K");
}

TEST_F(PortJobTest, NoSerialNumberNoLoad) {
    JobRequest r = request(JobCommand::Load);
    // Well clear of the image, so only the missing number can stop this job.
    r.serialAddress = 0x2000;
    JobHooks hooks;
    hooks.takeSerial = [] { return SerialGrant{std::nullopt, {}, "Could not read the serial counter x."}; };
    const JobResult result = runPortJob(r, hooks);
    EXPECT_EQ(result.verdict, JobVerdict::NotAvailable);
    // The hook's own text reaches the user as a message of the job.
    EXPECT_TRUE(mentions(result, "Could not read the serial counter x."));
    EXPECT_FALSE(result.serial);
    EXPECT_EQ(flash(4), std::vector<std::uint8_t>(4, 0xFF));
}

TEST_F(PortJobTest, DumpToBinaryFileWritesTheBytes) {
    // The load puts the image into the chip for the dump to read back.
    ASSERT_EQ(runPortJob(request(JobCommand::Load)).verdict, JobVerdict::Success);
    JobRequest r = request(JobCommand::Dump);
    r.begin = "10";
    r.end = "5F";
    // The name decides the form: .BIN, in capitals too, gives the plain bytes instead of hex
    // records.
    r.outputFile = folder.file("dump.BIN");
    ASSERT_EQ(runPortJob(r).verdict, JobVerdict::Success);
    // 10 to 5F inclusive are 80 bytes; the iterator's end is exclusive, hence 0x60.
    EXPECT_EQ(test::readText(r.outputFile), std::string(image.begin() + 0x10, image.begin() + 0x60));
}

}  // namespace
}  // namespace qs
