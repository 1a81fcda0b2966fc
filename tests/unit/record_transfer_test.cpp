// The record transfer of the loader layer with no window and no real time:
// a scripted loader answers each record the moment its line feed is
// written, and the loader's fixed pauses go to a clock that only records
// them, so every case runs at once.
#include "protocol/record_transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "protocol/byte_trace.h"
#include "protocol/chunk_router.h"
#include "protocol/command_channel.h"
#include "protocol/line_writer.h"
#include "protocol/loader_clock.h"
#include "protocol/loader_entry.h"
#include "protocol/reset_line.h"
#include "support/temp_folder.h"
#include "support/trace_reading.h"

namespace qs {
namespace {

using namespace std::chrono_literals;

// Returns from pause at once and keeps the length, so a test can check which waits were asked for
// and in what order.
class SteppedClock final : public LoaderClock {
public:
    void pause(std::chrono::milliseconds length) override { pauses.push_back(length); }
    std::vector<std::chrono::milliseconds> pauses;
};

// A loader that answers every record's line feed with the next of its
// answers ('G' once they run out) and the end record as the table allows.
class ScriptedLoader final : public LineWriter, public ResetLine {
public:
    explicit ScriptedLoader(ChunkRouter& router) : router_(router) {}

    // Gathers bytes until a line feed, so a record may arrive in one block or several. The answer
    // is routed before this call returns, which means it is already there when the sender starts
    // to look for it.
    bool writeBlock(std::string_view bytes) override {
        sent += bytes;
        for (char c : bytes) {
            line_ += c;
            if (c != '\n') continue;
            // Only lines that begin with a colon are answered, so the load command "L" gets no
            // reply. The prefix test spots the end record whatever line end follows it.
            if (line_.front() == ':') answer(line_.rfind(":00000001FF", 0) == 0);
            line_.clear();
        }
        return true;
    }
    bool disconnected() const override { return false; }
    void raiseReset() override { dtr_ = true; }
    void dropReset() override { dtr_ = false; }
    bool resetRaised() const override { return dtr_; }
    bool resetLineWorks() const override { return true; }

    std::deque<std::string> answers;  // one per record line, in order
    std::string endRecordAnswer = "G\r\n>";
    std::string sent;

private:
    // Scripted answers come first, even for the end record; endRecordAnswer is used only once they
    // have run out. With {"G", "G", "S"} the S therefore goes to the third line, the end record.
    void answer(bool endRecord) {
        std::string reply = "G";
        if (!answers.empty()) {
            reply = answers.front();
            answers.pop_front();
        } else if (endRecord) {
            reply = endRecordAnswer;
        }
        router_.route(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size(), [] {});
    }

    ChunkRouter& router_;
    std::string line_;
    bool dtr_ = true;
};

// Collects one letter for each refusal reported at the limit. A lastPercent of -1 means that no
// progress has been reported yet.
class RecordingObserver final : public TransferObserver {
public:
    void refusedAtLimit(char letter, const char*) override { refusals += letter; }
    void characterPercent(long percent, int) override { lastPercent = percent; }
    std::string refusals;
    long lastPercent = -1;
};

// Two data records and the end record. The last byte of each makes the record's bytes add up to
// zero modulo 256: in the first, 02 + 01 + 02 = 05, and 05 + FB = 100 hex.
constexpr char kImage[] =
    ":020000000102FB\r\n"
    ":020002000304F5\r\n"
    ":00000001FF\r\n";

// Members are initialised in the order declared, and later ones are built from earlier ones, so
// the router must stay first and the transfer last.
struct TransferFixture {
    ChunkRouter router;
    ScriptedLoader peer{router};
    SteppedClock clock;
    CommandChannel channel{router, peer};
    LoaderEntry entry{channel, peer, clock};
    LoaderCommands commands{channel, router};
    RecordingObserver observer;
    ByteTrace trace;  // off unless a test starts it
    RecordTransfer transfer{TransferLinks{router, peer, channel, entry, commands, clock, &trace}, "L", observer};
};

// A record may be sent again five times. The sixth refusal fails the load and is the only one the
// observer hears of.
TEST(RecordTransfer, AnswersAndRetriesWithinTheLimits) {
    struct Case {
        const char* name;
        std::deque<std::string> answers;  // for the record lines in the order sent
        std::string endRecordAnswer;
        LoadVerdict verdict;
        int fileRetries;
        std::string refusals;
    };
    // In the refusal rows the first G accepts record 1, so the run of S falls on record 2. Five of
    // them cost five retries before the G; a sixth ends the load with the count still at 5. A
    // refused end record fails at once, with no retry and no report to the observer.
    const Case cases[] = {
        {"every record accepted", {}, "G\r\n>", LoadVerdict::Done, 0, ""},
        {"the end record answered by the prompt alone", {}, "\r\n>", LoadVerdict::Done, 0, ""},
        {"refused five times, accepted the sixth",
         {"G", "S", "S", "S", "S", "S", "G"},
         "G\r\n>",
         LoadVerdict::Done,
         5,
         ""},
        {"refused a sixth time", {"G", "S", "S", "S", "S", "S", "S"}, "G\r\n>", LoadVerdict::Failed, 5, "S"},
        // Anything but 'G' leaves the record unwritten: it is sent again,
        // without a box.
        {"an answer that is no letter", {"x", "S", "G", "G"}, "G\r\n>", LoadVerdict::Done, 2, ""},
        {"the end record refused", {"G", "G", "S"}, "", LoadVerdict::Failed, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so retry counts, recorded pauses and sent bytes start
        // from nothing.
        TransferFixture f;
        f.peer.answers = c.answers;
        f.peer.endRecordAnswer = c.endRecordAnswer;
        const std::string text = kImage;
        EXPECT_EQ(f.transfer.run(text), c.verdict);
        EXPECT_EQ(f.transfer.fileRetries(), c.fileRetries);
        EXPECT_EQ(f.observer.refusals, c.refusals);
        EXPECT_EQ(f.peer.sent.substr(0, 3), "L\r\n");
        // The only pause is the one in which the command's echo passes.
        EXPECT_EQ(f.clock.pauses, std::vector<std::chrono::milliseconds>{200ms});
        // The image has its own end record, so a further one is needed only when the load did not
        // get through to Done.
        EXPECT_EQ(RecordTransfer::needsEndRecord(c.verdict, text), c.verdict != LoadVerdict::Done);
    }
}

// Each answer, retry and the verdict is a decision line of the trace.
TEST(RecordTransfer, TracesEveryDecision) {
    // Only record 2 is ever refused in these cases, so its own retry count and the file's rise
    // together.
    auto again = [](int record, int file) {
        return "record 2 sent again (retry " + std::to_string(record) + " of the record, " + std::to_string(file) +
               " of the file)";
    };
    std::vector<std::string> refusedBeyondRetries{"load mode L begins", "record 1 answered G", "record 2 refused S"};
    // Four rounds of resend and refusal sit between the first refusal and the fifth retry. With
    // the first and the last that makes six refusals, one for each S in the script.
    for (int retry = 1; retry <= 4; ++retry) {
        refusedBeyondRetries.push_back(again(retry, retry));
        refusedBeyondRetries.push_back("record 2 refused S");
    }
    refusedBeyondRetries.push_back(again(5, 5));
    refusedBeyondRetries.push_back("record 2 refused S on its last retry");
    refusedBeyondRetries.push_back("verdict: failed at record 2");

    struct Case {
        const char* name;
        std::deque<std::string> answers;
        std::string endRecordAnswer;
        std::vector<std::string> decisions;
    };
    // A printable wrong answer is traced as itself and a control character by its hex value. The
    // end record's line shows the prompt without the CR LF before it.
    const Case cases[] = {
        {"answers that are no letter, then G",
         {"G", "x", "\x07", "G"},
         "\r\n>",
         {"load mode L begins", "record 1 answered G", "record 2 refused x", again(1, 1), "record 2 refused byte 07",
          again(2, 2), "record 2 answered G", "record 3 (the end record) answered >", "verdict: done"}},
        {"refused beyond its retries", {"G", "S", "S", "S", "S", "S", "S"}, "G\r\n>", refusedBeyondRetries},
    };
    const TemporaryFolder folder("quillstar-transfer-trace-");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferFixture f;
        f.peer.answers = c.answers;
        f.peer.endRecordAnswer = c.endRecordAnswer;
        const std::string path = folder.file("transfer.trace");
        ASSERT_TRUE(f.trace.start(path));
        f.transfer.run(kImage);
        // The trace is stopped before the file is read back, so the decisions are complete.
        f.trace.stop();
        const test::ReadTrace trace = test::readTrace(path);
        ASSERT_FALSE(trace.decisions.empty());
        // The first decision line is left out of the comparison, and the ASSERT above makes
        // stepping past it valid.
        EXPECT_EQ(std::vector<std::string>(trace.decisions.begin() + 1, trace.decisions.end()), c.decisions);
    }
}

TEST(RecordTransfer, SendsTheWholeTextOnceWhenEveryRecordIsAccepted) {
    TransferFixture f;
    const std::string text = kImage;
    ASSERT_EQ(f.transfer.run(text), LoadVerdict::Done);
    // Equality over everything sent rules out a repeated record as well as a second end record.
    EXPECT_EQ(f.peer.sent, "L\r\n" + text);
    EXPECT_EQ(f.observer.lastPercent, 100);
}

TEST(RecordTransfer, CancelBeforeTheFirstRecordSendsNoRecord) {
    TransferFixture f;
    // The cancel comes before run and must still count once run starts. The load command goes out
    // all the same, but no record follows it.
    f.transfer.cancel();
    EXPECT_EQ(f.transfer.run(kImage), LoadVerdict::Cancelled);
    EXPECT_EQ(f.peer.sent, "L\r\n");
    // The text contains an end record, but the cancelled load never sent it, so one is still owed
    // to the loader.
    EXPECT_TRUE(RecordTransfer::needsEndRecord(LoadVerdict::Cancelled, kImage));
}

// Here the verdict is Done both times, so the text alone decides: the first has only a data
// record, the second ends with its own end record.
TEST(RecordTransfer, TextWithoutEndRecordNeedsOneAfterItsDone) {
    EXPECT_TRUE(RecordTransfer::needsEndRecord(LoadVerdict::Done, ":020000000102FB\r\n"));
    EXPECT_FALSE(RecordTransfer::needsEndRecord(LoadVerdict::Done, kImage));
}

TEST(LoaderEntry, ResetPausesGoThroughTheClock) {
    TransferFixture f;
    f.entry.pulseReset(DtrDrop::Always);
    f.entry.awaitStart();
    EXPECT_TRUE(f.peer.resetRaised());
    // The two calls together ask for two waits of 200 ms, both through the clock, and leave the
    // reset line raised.
    EXPECT_EQ(f.clock.pauses, (std::vector<std::chrono::milliseconds>{200ms, 200ms}));
}

}  // namespace
}  // namespace qs
