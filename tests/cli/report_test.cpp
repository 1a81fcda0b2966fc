// What quillstar-cli prints: exit codes, JSON, the summary table, the data
// lines and the progress lines, as golden text.
#include "cli/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

JobResult resultOf(JobVerdict verdict, Clock::duration elapsed, int retries = 0) {
    JobResult r;
    r.verdict = verdict;
    r.elapsed = elapsed;
    r.retries = retries;
    return r;
}

TEST(Report, ExitCodesAndResultNames) {
    const std::vector<std::tuple<JobVerdict, int, std::string>> cases = {
        {JobVerdict::Success, 0, "ok"},
        {JobVerdict::Refused, 1, "refused"},
        {JobVerdict::NotAvailable, 2, "not available"},
        {JobVerdict::FileUnreadable, 2, "file unreadable"},
        {JobVerdict::OutputFailed, 2, "output failed"},
        {JobVerdict::PortUnavailable, 3, "port unavailable"},
        {JobVerdict::NoAnswer, 3, "no answer"},
        {JobVerdict::InvalidFile, 4, "invalid file"},
        {JobVerdict::Cancelled, 130, "cancelled"},
    };
    for (const auto& [verdict, code, name] : cases) {
        EXPECT_EQ(exitCodeFor(verdict), code) << name;
        EXPECT_EQ(resultName(verdict), name);
    }
}

TEST(Report, MessagesOnOneLine) {
    EXPECT_EQ(oneLine("Incorrect Check Sum (S)"), "Incorrect Check Sum (S)");
    EXPECT_EQ(oneLine("Programming error (P)\r\nCannot write 1's to 0's"),
              "Programming error (P); Cannot write 1's to 0's");
    EXPECT_EQ(oneLine("a\nb\rc"), "a; b; c");
}

TEST(Report, JsonObjectPerPort) {
    PortReport crc{"SIM", resultOf(JobVerdict::Success, 1500ms)};
    crc.result.crc = "1A2B";
    EXPECT_EQ(jsonObject("crc", JobCommand::Crc, crc),
              "{\"command\":\"crc\",\"port\":\"SIM\",\"result\":\"ok\",\"exit\":0,\"retries\":0,\"crc\":\"1A2B\","
              "\"seconds\":1.500,\"messages\":[]}\n");

    PortReport load{"/dev/ttyUSB1", resultOf(JobVerdict::Refused, 250ms, 5)};
    load.result.messages = {"Programming error (P)\r\nCannot write 1's to 0's", "File loading \"failed\"."};
    EXPECT_EQ(jsonObject("load", JobCommand::Load, load),
              "{\"command\":\"load\",\"port\":\"/dev/ttyUSB1\",\"result\":\"refused\",\"exit\":1,\"retries\":5,"
              "\"seconds\":0.250,\"messages\":[\"Programming error (P); Cannot write 1's to 0's\","
              "\"File loading \\\"failed\\\".\"]}\n");

    PortReport regs{"pts/2", resultOf(JobVerdict::Success, 0ms)};
    regs.result.registers = {{"LB", "FF"}, {"P1", "3F"}};
    regs.result.output = ":00000001FF\r\n";
    EXPECT_EQ(jsonObject("registers", JobCommand::WriteRegisters, regs),
              "{\"command\":\"registers\",\"port\":\"pts/2\",\"result\":\"ok\",\"exit\":0,\"retries\":0,"
              "\"registers\":{\"LB\":\"FF\",\"P1\":\"3F\"},\"output\":\":00000001FF\\r\\n\",\"seconds\":0.000,"
              "\"messages\":[]}\n");
}

TEST(Report, JsonOfChipBytesAndNamesIsValidUtf8) {
    // The listing's character column holds the chip's raw bytes; the port
    // name is the user's, in UTF-8.
    PortReport display{"/dev/serial/by-id/usb-Caf\xc3\xa9", resultOf(JobVerdict::Success, 0ms)};
    display.result.output = "0000  41 E9 FF  A\xe9\xff\r\n";
    const std::string json = jsonObject("display", JobCommand::Display, display);
    EXPECT_EQ(json,
              "{\"command\":\"display\",\"port\":\"/dev/serial/by-id/usb-Caf\xc3\xa9\",\"result\":\"ok\",\"exit\":0,"
              "\"retries\":0,\"output\":\"0000  41 E9 FF  A\\u00e9\\u00ff\\r\\n\",\"seconds\":0.000,"
              "\"messages\":[]}\n");
}

TEST(Report, SummaryTable) {
    std::vector<PortReport> reports = {{"/dev/ttyUSB0", resultOf(JobVerdict::Success, 3520ms, 2)},
                                       {"SIM", resultOf(JobVerdict::NoAnswer, 2410ms)}};
    reports[0].result.crc = "1A2B";
    EXPECT_EQ(summaryTable(reports),
              "PORT         RESULT           TIME      RETRIES CRC\n"
              "/dev/ttyUSB0 ok               3.52 s    2       1A2B\n"
              "SIM          no answer        2.41 s    0       -\n");
}

TEST(Report, DataLinesMarkThePortOnlyWhenThereAreSeveral) {
    PortReport a{"A", resultOf(JobVerdict::Success, 0ms)};
    a.result.crc = "1234";
    PortReport b{"B", resultOf(JobVerdict::NoAnswer, 0ms)};
    EXPECT_EQ(dataOutput(JobCommand::Crc, {a}), "1234\n");
    EXPECT_EQ(dataOutput(JobCommand::Crc, {a, b}), "A 1234\n");

    a.result.registers = {{"LB", "FF"}, {"OCR", "00"}};
    EXPECT_EQ(dataOutput(JobCommand::ReadRegisters, {a}), "LB=FF OCR=00\n");
    a.result.output = ":00000001FF\r\n";
    EXPECT_EQ(dataOutput(JobCommand::Dump, {a, b}), "# A\n:00000001FF\r\n");
    EXPECT_EQ(dataOutput(JobCommand::Load, {a}), "");
}

TEST(Report, BarLinesCutToTheTerminal) {
    const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
        {"pts/3  loading", 0, "pts/3  loading"},
        {"pts/3  loading", 15, "pts/3  loading"},
        {"pts/3  loading", 14, "pts/3  loadin"},
        {"pts/3  loading", 6, "pts/3"},
        {"pts/3  loading", 1, ""},
        // Not inside a character: é is two bytes.
        {"caf\xc3\xa9-port", 5, "caf"},
        {"caf\xc3\xa9-port", 6, "caf\xc3\xa9"},
    };
    for (const auto& [line, columns, cut] : cases) EXPECT_EQ(cutToWidth(line, columns), cut) << line << " " << columns;
}

TEST(Report, VerdictLines) {
    PortReport r{"SIM", resultOf(JobVerdict::Refused, 1250ms, 6)};
    r.result.messages = {"Incorrect Check Sum (S)", "File loading failed."};
    EXPECT_EQ(verdictLines("load", r),
              "SIM: load refused (1.25 s, 6 retries)\n"
              "SIM:   Incorrect Check Sum (S)\n"
              "SIM:   File loading failed.\n");
}

TEST(Report, ProgressLines) {
    const auto start = Clock::now();
    PortStatus s;
    s.started = start;
    s.transferStarted = start;
    s.progress.phase = JobProgress::Phase::Loading;
    s.progress.transfer = {5000, 20000, 25, 1};
    const auto now = start + 500ms;
    EXPECT_EQ(
        progressBarLine("pts/3", s, now),
        "pts/3          loading    [######..................]  25%  5000/20000 B  10.0 kB/s  1 retry  1.5 s left");
    EXPECT_EQ(plainProgressLine("pts/3", s, now), "pts/3: loading 20%  5000/20000 B  10.0 kB/s  1 retry  1.5 s left");
    EXPECT_EQ(plainProgressKey(s), "loading 2");

    s.progress.phase = JobProgress::Phase::EnteringLoader;
    EXPECT_EQ(progressBarLine("pts/3", s, now), "pts/3          loader     ");
    EXPECT_EQ(plainProgressLine("pts/3", s, now), "pts/3: loader");

    s.ended = true;
    s.endedAt = start + 2500ms;
    s.verdict = JobVerdict::NoAnswer;
    EXPECT_EQ(progressBarLine("pts/3", s, start + 9s), "pts/3          no answer  2.50 s");
    EXPECT_EQ(plainProgressLine("pts/3", s, start + 9s), "pts/3: no answer (2.50 s)");
}

}  // namespace
}  // namespace qs::cli
