// Debug, Trace to file and Stop tracing on the window with the SIM port:
// the save dialog, the menu items, and a load with refused records whose
// trace holds, byte for byte, what the chip received and sent.
#include "serial/line_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scenario/file_loader_fixture.h"
#include "scenario/hex_files.h"
#include "support/trace_reading.h"

namespace qs::test {
namespace {

using Dialog = ScriptedShell::Dialog;

// Drives tracing through the menu items and scripted save dialog answers, then compares the trace
// file with the simulated chip's own log. The two menu items show the state: one is enabled when
// the other is not. In the load test the order matters: tracing starts before the load, the port
// closes, tracing stops, and then the file is read.
class LineTraceScenario : public FileLoaderWindow {
protected:
    bool tracing() const { return !form->Tracetofile1.enabled() && form->Stoptracing1.enabled(); }
    // Not just the negation of tracing(): if both items were enabled, or both disabled, neither
    // would hold.
    bool idle() const { return form->Tracetofile1.enabled() && !form->Stoptracing1.enabled(); }
    bool closePort() {
        form->ClosePortButton.onClick();
        return pumpUntil([&] { return !form->serial.portOpen(); });
    }
};

TEST_F(LineTraceScenario, LoadWithRefusedRecordsTracedByteForByte) {
    const auto image = pattern(256);
    const std::string path = hexFile("image.hex", hexImage(image));
    sim::FaultPlan plan;
    // Indexes count from 0: the third record is refused with S twice, the eighth with P once.
    plan.records = {sim::FaultPlan::refuse(2, 'S', 2), sim::FaultPlan::refuse(7, 'P')};
    chip().setFaults(plan);

    ASSERT_TRUE(idle());
    const std::string tracePath = startFolder + "/load.trace";
    shell.answerFile(tracePath);
    form->Tracetofile1.onClick();
    EXPECT_EQ(shell.dialogKinds(), std::vector<Dialog>{Dialog::Save});
    EXPECT_TRUE(tracing());

    ASSERT_TRUE(load(path));
    EXPECT_TRUE(shows("Done loading file.")) << terminalText();
    EXPECT_TRUE(flashHolds(image));
    // Closed first, so that every byte taken from the line has been traced.
    ASSERT_TRUE(closePort());
    form->Stoptracing1.onClick();
    EXPECT_TRUE(idle());

    const sim::ChipLog log = chip().log();
    // GG for records 0 and 1, SS then G for record 2, GGGG for records 3 to 6, then P for record
    // 7.
    ASSERT_EQ(log.recordAnswers.substr(0, 10), "GGSSGGGGGP");
    const ReadTrace trace = readTrace(tracePath);
    EXPECT_TRUE(trace.wellFormed);
    EXPECT_EQ(trace.sent, log.receivedText());
    EXPECT_EQ(trace.received, log.sent);
    // Looks for a whole line anywhere in the trace, so the order of the decisions is not checked.
    auto decided = [&](const std::string& line) {
        return std::find(trace.decisions.begin(), trace.decisions.end(), line) != trace.decisions.end();
    };
    // The trace counts records from 1, so plan index 2 is record 3 and index 7 is record 8.
    // Nothing was refused before record 3, so its second retry is also the file's second.
    for (const char* line : {"load mode L begins", "record 3 refused S",
                             "record 3 sent again (retry 2 of the record, 2 of the file)", "record 8 refused P",
                             "record 8 answered G", "verdict: done"})
        EXPECT_TRUE(decided(line)) << line;
}

TEST_F(LineTraceScenario, NoTraceWithoutAFile) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        std::vector<std::string> warnings;
    };
    // Cancelling is silent, while a path in a missing folder gives one warning; both must leave
    // tracing off.
    const Case cases[] = {
        {"dialog cancelled", std::nullopt, {}},
        {"file cannot be created", startFolder + "/no/such/folder/x.trace", {"Failed to make trace file."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.clear();
        shell.answerFile(c.answer);
        form->Tracetofile1.onClick();
        std::vector<std::string> warnings;
        for (const auto& box : shell.boxes())
            if (box.kind == BoxKind::Warning) warnings.push_back(box.text);
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_TRUE(idle());
        EXPECT_FALSE(form->serial.trace().active());
    }
}

// The save dialog starts in the log folder, which follows the trace's.
TEST_F(LineTraceScenario, DialogStartsInTheLogFolder) {
    form->state.LogDirectory = startFolder;
    const std::string folder = startFolder + "/traces";
    // The folder has to exist, since a trace file cannot be created in a missing one.
    std::filesystem::create_directory(folder);
    shell.answerFile(folder + "/a.trace");
    form->Tracetofile1.onClick();
    EXPECT_EQ(shell.dialogDirs().back(), startFolder);
    EXPECT_EQ(form->state.LogDirectory, folder);
    form->Stoptracing1.onClick();
}

}  // namespace
}  // namespace qs::test
