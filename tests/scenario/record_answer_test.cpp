// A record's verdict comes only from the loader's answer to that record:
// whatever the loader sends between records, late or not at all, a load
// either leaves the flash equal to the file and says so, or says it failed,
// and a verify of a flash that differs from the file never says it verified.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "scenario/file_loader_fixture.h"
#include "scenario/hex_files.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kRecordBytes = 32;
constexpr std::size_t kRecords = 64;  // the end record is record kRecords

struct AnswerFault {
    const char* name;
    sim::FaultPlan plan;
    bool loadSucceeds;   // else the load must say it failed
    bool updateRuns;     // the second recovery reads the registers
    std::size_t differs; // the record that differs from the flash in the verify run
};

class RecordAnswerScenario : public FileLoaderScenario {
protected:
    void SetUp() override {
        FileLoaderScenario::SetUp();
        image = pattern(kRecordBytes * kRecords, 23);
        path = hexFile("answers.hex", hexImage(image, 0, kRecordBytes));
    }

    // Load into erased flash, then verify against flash that differs from
    // the file in one record, both with the fault plan.
    void check(const AnswerFault& c) {
        SCOPED_TRACE(c.name);
        resetChip();
        chip().setFaults(c.plan);
        form->terminal.ClearButtonClick();
        ASSERT_TRUE(load(path, 30s));
        const bool done = shows("Done loading file.");
        EXPECT_NE(done, shows("File loading failed.")) << terminalText();
        EXPECT_EQ(done, c.loadSucceeds) << terminalText();
        if (done) {
            EXPECT_TRUE(flashHolds(image));
        }
        const auto commands = chip().log().commands;
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "R") > 0, c.updateRuns);
        expectSettled();

        auto flash = image;
        flash[c.differs * kRecordBytes + 3] ^= 0x10;
        resetChip();
        chip().poke(sim::Memory::Flash, 0, flash);
        chip().setFaults(c.plan);
        form->terminal.ClearButtonClick();
        ASSERT_TRUE(run(form->VerifyButton, path, 30s));
        EXPECT_TRUE(shows("File verify failed.")) << terminalText();
        EXPECT_FALSE(shows("File verified.")) << terminalText();
        expectSettled();
    }

    std::vector<std::uint8_t> image;
    std::string path;
};

using sim::FaultPlan;

TEST_P(RecordAnswerScenario, BytesThatAreNoAnswerToTheRecord) {
    const AnswerFault cases[] = {
        {"stray byte after an answer", {.records = {FaultPlan::trail(10, 'x')}}, true, false, 11},
        {"digit as the answer", {.records = {FaultPlan::refuse(10, '5')}}, true, false, 10},
        {"blank as the answer", {.records = {FaultPlan::refuse(10, ' ', 2)}}, true, false, 11},
        {"digit as the answer to the last data record", {.records = {FaultPlan::refuse(kRecords - 1, '7')}},
         true, false, kRecords - 1},
        // The last record of the file gets no retry.
        {"blank as the answer to the end record", {.records = {FaultPlan::refuse(kRecords, ' ')}}, false, false,
         kRecords - 1},
        {"noise instead of every answer of a record", {.records = {FaultPlan::refuse(10, '0', 6)}}, false,
         false, 12},
    };
    for (const AnswerFault& c : cases) check(c);
}

TEST_P(RecordAnswerScenario, SlowAnswersMissingOrLate) {
    const AnswerFault cases[] = {
        {"recovery, then a refusal", {.records = {FaultPlan::drop(5, 2), FaultPlan::refuse(20, 'S')}}, true, false,
         20},
        {"recovery, then a mismatch further on", {.records = {FaultPlan::drop(5, 2)}}, true, false, 8},
        {"unanswered three times, FCNTL ready", {.records = {FaultPlan::drop(5, 3)}}, true, true, 6},
        {"unanswered three times, FCNTL not ready",
         {.records = {FaultPlan::drop(5, 3)}, .fcntlNotReady = true},
         true,
         true,
         6},
        {"answer after its wait", {.records = {FaultPlan::late(10, 1300ms)}}, true, false, 11},
        {"answer after its wait, then a refusal",
         {.records = {FaultPlan::late(10, 1300ms), FaultPlan::refuse(11, 'S')}},
         true,
         false,
         12},
    };
    for (const AnswerFault& c : cases) check(c);
}

RUN_ON_EVERY_ANSWER_FORM(RecordAnswerScenario);

}  // namespace
}  // namespace qs::test
