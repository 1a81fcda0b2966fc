// What quillstar-cli prints: exit codes, JSON, the summary table, the data
// lines and the progress lines, as golden text; and the data bytes the
// progress counts.
#include "cli/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/data_progress.h"
#include "support/hex_text.h"

namespace qs::cli {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sets just the three fields that the reports share; a test then adds the CRC, registers, output
// or messages that its case needs. Left out, retries is 0.
JobResult resultOf(JobVerdict verdict, Clock::duration elapsed, int retries = 0) {
    JobResult r;
    r.verdict = verdict;
    r.elapsed = elapsed;
    r.retries = retries;
    return r;
}

TEST(Report, ExitCodesAndResultNames) {
    // Several verdicts share an exit code (three give 2, two give 3), so a script can tell those
    // apart only by the result name. 130 is the shell's usual code for a program ended by Ctrl+C,
    // 128 + 2.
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
    // Text without a line break comes back unchanged. In the cases below a CR LF pair counts as
    // one break and gives a single "; ", while a lone LF or a lone CR gives one each.
    EXPECT_EQ(oneLine("Incorrect Check Sum (S)"), "Incorrect Check Sum (S)");
    EXPECT_EQ(oneLine("Programming error (P)\r\nCannot write 1's to 0's"),
              "Programming error (P); Cannot write 1's to 0's");
    EXPECT_EQ(oneLine("a\nb\rc"), "a; b; c");
}

// The whole text is compared, so the order of the keys, the number of decimals and the closing
// line feed are part of what is checked. The keys crc, registers and output appear just in the
// objects whose result holds them; messages is there even when empty, as [].
TEST(Report, JsonObjectPerPort) {
    PortReport crc{"SIM", resultOf(JobVerdict::Success, 1500ms)};
    crc.result.crc = "1A2B";
    EXPECT_EQ(jsonObject("crc", JobCommand::Crc, crc),
              "{\"command\":\"crc\",\"port\":\"SIM\",\"result\":\"ok\",\"exit\":0,\"retries\":0,\"crc\":\"1A2B\","
              "\"seconds\":1.500,\"messages\":[]}\n");

    PortReport load{"/dev/ttyUSB1", resultOf(JobVerdict::Refused, 250ms, 5)};
    // The two messages take different paths to valid JSON: the line break inside the first is
    // folded to "; " as by oneLine, and the quotes in the second are escaped with backslashes.
    load.result.messages = {"Programming error (P)\r\nCannot write 1's to 0's", "File loading \"failed\"."};
    EXPECT_EQ(jsonObject("load", JobCommand::Load, load),
              "{\"command\":\"load\",\"port\":\"/dev/ttyUSB1\",\"result\":\"refused\",\"exit\":1,\"retries\":5,"
              "\"seconds\":0.250,\"messages\":[\"Programming error (P); Cannot write 1's to 0's\","
              "\"File loading \\\"failed\\\".\"]}\n");

    PortReport regs{"pts/2", resultOf(JobVerdict::Success, 0ms)};
    regs.result.registers = {{"LB", "FF"}, {"P1", "3F"}};
    // Unlike a message, output keeps its line ends: CR LF comes out as the escapes \r\n, so a
    // reader of the JSON gets the text back byte for byte.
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
    // The longest port name, 12 characters, sets the width of the first column, so the shorter SIM
    // is padded to it. Times are rounded to hundredths (3520 ms is 3.52 s), and a port without a
    // CRC shows "-" to keep its column filled.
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
    // This port has no data and so gets no line of its own, but it still counts as a second port:
    // its presence alone puts the "A " before the CRC below.
    PortReport b{"B", resultOf(JobVerdict::NoAnswer, 0ms)};
    EXPECT_EQ(dataOutput(JobCommand::Crc, {a}), "1234\n");
    EXPECT_EQ(dataOutput(JobCommand::Crc, {a, b}), "A 1234\n");

    // The CRC set above stays in the result, yet only the registers are printed: the command picks
    // which field is data, not which fields are filled.
    a.result.registers = {{"LB", "FF"}, {"OCR", "00"}};
    EXPECT_EQ(dataOutput(JobCommand::ReadRegisters, {a}), "LB=FF OCR=00\n");
    a.result.output = ":00000001FF\r\n";
    // A dump is marked by a heading line instead of a prefix on its lines, so the records
    // themselves stay unchanged.
    EXPECT_EQ(dataOutput(JobCommand::Dump, {a, b}), "# A\n:00000001FF\r\n");
    // Still holding a CRC, registers and output, the result prints nothing for a load, which has
    // no data to give.
    EXPECT_EQ(dataOutput(JobCommand::Load, {a}), "");
}

TEST(Report, BarLinesCutToTheTerminal) {
    // Width 0 means no limit. Otherwise one column stays free: the text is 14 characters long, so
    // 15 columns show it whole and 14 cut it to 13. Spaces left at the cut are not at issue at 6
    // columns, where exactly the five characters of the port name fit.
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
    // Width is counted in bytes. With 5 columns there is room for 4 bytes, which would end between
    // the two bytes of é, so the cut moves back to "caf"; with 6 columns both bytes fit.
    for (const auto& [line, columns, cut] : cases) EXPECT_EQ(cutToWidth(line, columns), cut) << line << " " << columns;
}

TEST(Report, VerdictLines) {
    // The port name starts the message lines too, so that lines of several ports can be told
    // apart; messages are set in by two more spaces.
    PortReport r{"SIM", resultOf(JobVerdict::Refused, 1250ms, 6)};
    r.result.messages = {"Incorrect Check Sum (S)", "File loading failed."};
    EXPECT_EQ(verdictLines("load", r),
              "SIM: load refused (1.25 s, 6 retries)\n"
              "SIM:   Incorrect Check Sum (S)\n"
              "SIM:   File loading failed.\n");
}

// The figures are of the image's data bytes, named "B", with the rate in
// B/s or KiB/s of data; once ended the bar keeps the last figures, without
// a time left or the verdict, which the verdict lines say.
TEST(Report, ProgressLines) {
    using Phase = JobProgress::Phase;
    // One base time for all cases: both offsets of a case are added to it, so the figures do not
    // depend on how fast the test runs.
    const auto start = Clock::now();
    struct Case {
        const char* name;
        Phase phase;
        LoadProgress transfer;  // data sent, data total, percent, retries
        // The rate is taken up to the last report, not up to now: in the ended cases 4096 B over 2
        // s give 2.0 KiB/s, though 9 s have passed.
        Clock::duration reportedAt, now;
        bool ended;
        std::string bar, plain;
    };
    // Worked figures for the mid-way case: 1024 B in 0.5 s are 2048 B/s, and the 3072 B left need
    // 1.5 s. The bar has 24 cells, so 25% fills 6 and 7% fills 1, rounded down. The plain line
    // rounds its percent down to tens, 25 to 20 and 7 to 0. At 0% no time has passed, so the rate
    // is 0 and no time left is given.
    const std::vector<Case> cases = {
        {"at 0 %",
         Phase::Loading,
         {0, 4096, 0, 0},
         0ms,
         0ms,
         false,
         "pts/3          loading    [........................]   0%  0/4096 B  0 B/s  0 retries",
         "pts/3: loading 0%  0/4096 B  0 B/s  0 retries"},
        {"mid-way after a retry",
         Phase::Loading,
         {1024, 4096, 25, 1},
         500ms,
         500ms,
         false,
         "pts/3          loading    [######..................]  25%  1024/4096 B  2.0 KiB/s  1 retry  1.5 s left",
         "pts/3: loading 20%  1024/4096 B  2.0 KiB/s  1 retry  1.5 s left"},
        {"slow line",
         Phase::Verifying,
         {300, 4096, 7, 0},
         1s,
         1s,
         false,
         "pts/3          verifying  [#.......................]   7%  300/4096 B  300 B/s  0 retries  12.7 s left",
         "pts/3: verifying 0%  300/4096 B  300 B/s  0 retries  12.7 s left"},
        {"the job has ended",
         Phase::Ended,
         {4096, 4096, 100, 2},
         2s,
         9s,
         false,
         "pts/3          ended      [########################] 100%  4096/4096 B  2.0 KiB/s  2 retries",
         ""},
        {"the port has ended",
         Phase::Ended,
         {4096, 4096, 100, 2},
         2s,
         9s,
         true,
         "pts/3          ended      [########################] 100%  4096/4096 B  2.0 KiB/s  2 retries",
         "pts/3: ended"},
        {"loader", Phase::EnteringLoader, {}, 0ms, 0ms, false, "pts/3          loader     ", "pts/3: loader"},
        {"ended without a transfer", Phase::Ended, {}, 0ms, 1s, true, "pts/3          ended      ", "pts/3: ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortStatus s;
        s.transferStarted = start;
        s.reportedAt = start + c.reportedAt;
        s.progress.phase = c.phase;
        s.progress.transfer = c.transfer;
        s.ended = c.ended;
        EXPECT_EQ(progressBarLine("pts/3", s, start + c.now), c.bar);
        // An empty plain text means that the case makes no claim about the plain line, not that
        // the line is empty.
        if (!c.plain.empty()) {
            EXPECT_EQ(plainProgressLine("pts/3", s, start + c.now), c.plain);
        }
    }
}

// The key is the phase and the tenth reached: 25% gives "loading 2". A transfer with a total of 0
// has no tenth, so the phase stands alone. The ended flag wins over the phase, which is still
// Loading at the last check.
TEST(Report, PlainLineKeys) {
    PortStatus s;
    s.progress.phase = JobProgress::Phase::Loading;
    s.progress.transfer = {1024, 4096, 25, 1};
    EXPECT_EQ(plainProgressKey(s), "loading 2");
    s.progress.transfer = {};
    EXPECT_EQ(plainProgressKey(s), "loading");
    s.ended = true;
    EXPECT_EQ(plainProgressKey(s), "ended");
}

// A record's data bytes count once its line feed has gone out, once however
// often it is sent; records that carry no image data count nothing.
TEST(Report, DataBytesOfATransferWithRetries) {
    // A record of type 4 sets the upper address and holds no image bytes, so its two data bytes
    // are left out of the total: 16 + 32 = 48.
    const std::string address = test::hexRecordText(0, 4, {0, 0}) + "\r\n";
    const std::string first = test::hexRecordLine(0, std::vector<std::uint8_t>(16, 0xA5));
    const std::string second = test::hexRecordText(16, 0, std::vector<std::uint8_t>(32, 0x5A), false) + "\r\n";
    const std::string end = ":00000001FF\r\n";
    const std::string text = address + first + second + end;
    // Both positions lie just past a record's line feed, the point from which that record's data
    // counts. One byte less, secondAt - 1, still counts nothing.
    const std::size_t secondAt = address.size() + first.size();
    const std::size_t endAt = secondAt + second.size();

    DataProgress data(text);
    EXPECT_EQ(data.progress().dataSent, 0);
    EXPECT_EQ(data.progress().dataTotal, 48);
    EXPECT_EQ(data.progress().percent, 0);
    struct Step {
        const char* name;
        std::size_t position;
        int retries;
        // What update returns: true when the data sent or the retries differ from the step before,
        // false when only the position moved.
        bool told;
        long long sent;
        long percent;
    };
    // The steps run in order on one DataProgress, so each builds on the last. Going back to
    // secondAt for the retry leaves 48 bytes sent, not 16. The percent is rounded down, 16 of 48
    // to 33, and reaches 100 before the end record goes out.
    const std::vector<Step> steps = {
        {"address record", address.size(), 0, false, 0, 0},
        {"first record before its line feed", secondAt - 1, 0, false, 0, 0},
        {"first record", secondAt, 0, true, 16, 33},
        {"second record refused", endAt, 0, true, 48, 100},
        {"second record again", secondAt, 1, true, 48, 100},
        {"second record accepted", endAt, 1, false, 48, 100},
        {"end record", text.size(), 1, false, 48, 100},
        {"end record again", text.size(), 2, true, 48, 100},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(data.update(step.position, step.retries), step.told);
        EXPECT_EQ(data.progress().dataSent, step.sent);
        EXPECT_EQ(data.progress().dataTotal, 48);
        EXPECT_EQ(data.progress().percent, step.percent);
        EXPECT_EQ(data.progress().fileRetries, step.retries);
    }
}

}  // namespace
}  // namespace qs::cli
