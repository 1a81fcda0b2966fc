/*
 * Checks sending bytes with pauses between them, and how the progress line of such a send shares
 * the terminal with text received meanwhile. PacedSender gets its clock and byte output through
 * Links, so the tests use a fake clock and record each byte with its time. The later tests need no
 * sender: they call the terminal's progress methods directly, mixed with received chunks. Their
 * common rule is that the progress line stays last on a line of its own, while received text goes
 * on growing above it.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/fake_terminal_clock.h"
#include "terminal/paced_sender.h"
#include "terminal_fixture.h"
#include "window/busy_state.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

TEST(PauseAfterTest, LineDelayAfterALineEndCharacterDelayOtherwiseNoneAtTheEnd) {
    const Pacing p{3ms, 20ms};
    const std::string bytes = "a\r\nb\rc\n";
    // The CR at index 1 gets the character delay because an LF follows, so CR LF costs one line
    // delay; the lone CR at index 4 gets the line delay itself. The final LF gets none, as nothing
    // comes after it.
    const std::chrono::milliseconds expected[] = {3ms, 3ms, 20ms, 3ms, 20ms, 3ms, 0ms};
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(pauseAfter(bytes, i, p), expected[i]) << i;
    EXPECT_TRUE((Pacing{}).off());
    // One delay above zero is enough for pacing to be on.
    EXPECT_FALSE((Pacing{0ms, 1ms}).off());
}

struct PacedSenderTest : TerminalFixture {
    FakeTerminalClock clock;
    BusyState busy{ui, state};
    std::vector<std::pair<std::chrono::milliseconds, char>> sent;  // time since start, byte
    std::function<void()> afterByte;

    std::unique_ptr<PacedSender> start(std::string bytes, Pacing pacing, bool progress) {
        // The output function stands in for the port: it notes the byte with the clock's time and
        // reports success by returning true.
        PacedSender::Links links{main, terminal, busy, clock, [this](std::uint8_t b) {
                                     sent.emplace_back(clock.elapsed(), static_cast<char>(b));
                                     // Calling an empty std::function would throw, and not every
                                     // test sets the hook.
                                     if (afterByte) afterByte();
                                     return true;
                                 }};
        return std::make_unique<PacedSender>(std::move(links), std::move(bytes), pacing, progress);
    }
};

TEST_F(PacedSenderTest, EachByteGoesAfterItsPauseInsideTheBusyState) {
    bool busyWhileSending = true;
    // Combining with the earlier value means a single byte sent outside the busy state leaves the
    // flag false for good.
    afterByte = [&] { busyWhileSending = busyWhileSending && state.Busy.load(); };
    auto sender = start("ab\ncd", Pacing{2ms, 50ms}, true);
    sender->waitServing(main);

    // Times add up from the pauses: 2 ms after a and after b, 50 ms after the line end at 4, then
    // 2 ms after c.
    const std::vector<std::pair<std::chrono::milliseconds, char>> expected = {
        {0ms, 'a'}, {2ms, 'b'}, {4ms, '\n'}, {54ms, 'c'}, {56ms, 'd'}};
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(busyWhileSending);
    EXPECT_FALSE(state.Busy);
    EXPECT_EQ(ui.ReloadButton.caption(), "RELOAD");
    EXPECT_EQ(sender->outcome(), PacedSender::Outcome::Sent);
    EXPECT_EQ(shown(), "Sending file: 100 %\r\nFile sent.");
}

TEST_F(PacedSenderTest, CancelStopsBeforeTheNextByte) {
    PacedSender* running = nullptr;
    afterByte = [&] {
        // Cancelling from inside the third byte's output means the fourth must not follow, though
        // seven are left.
        if (sent.size() == 3) running->Cancel();
    };
    auto sender = start("0123456789", Pacing{1ms, 0ms}, false);
    running = sender.get();
    sender->waitServing(main);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(sender->outcome(), PacedSender::Outcome::Stopped);
    EXPECT_EQ(shown(), "Sending stopped after 3 of 10 bytes.");
    EXPECT_FALSE(state.Busy);
}

// ---------------------------------------------------------------- progress line and received text

// One thing that reaches the terminal while a paced send runs.
struct Step {
    enum class Kind { Receive, Progress, Message, End, Clear } kind;
    std::string text;
};
Step rx(std::string bytes) { return {Step::Kind::Receive, std::move(bytes)}; }
// Uses the sender's own wording, for example "Sending file: 5 %", so the cases follow the real
// line.
Step progress(long percent) { return {Step::Kind::Progress, PacedSender::progressLine(percent)}; }
Step message(std::string line) { return {Step::Kind::Message, std::move(line)}; }
Step verdict(std::string line) { return {Step::Kind::End, std::move(line)}; }
Step clear() { return {Step::Kind::Clear, {}}; }

struct ProgressCase {
    const char* name;
    std::vector<Step> steps;
    std::string after;
};

class ProgressLineTest : public TerminalFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressLineTest, ReceivedTextAndProgressNeverShareALine) {
    auto& edits = recordEdits();
    for (const Step& step : GetParam().steps) {
        // Emptied for every step, so that the limit below applies to one chunk and not to the
        // whole case.
        edits.clear();
        switch (step.kind) {
            case Step::Kind::Receive:
                route(step.text);
                break;
            case Step::Kind::Progress:
                terminal.ShowProgressLine(step.text);
                break;
            case Step::Kind::Message:
                terminal.AddTerminalLine(step.text);
                break;
            case Step::Kind::End:
                terminal.EndProgressLine(step.text);
                break;
            case Step::Kind::Clear:
                terminal.ClearTerminal();
                break;
        }
        if (step.kind == Step::Kind::Receive) {
            // Still one change of the text per chunk, however it is placed.
            const auto textEdits = std::count_if(
                edits.begin(), edits.end(), [](const Memo::Edit& e) { return e.kind != Memo::Edit::Kind::CaretToEnd; });
            // Zero is allowed too, as a backspace with nothing to delete need not change the text.
            EXPECT_LE(textEdits, 1) << ::testing::PrintToString(step.text);
        }
    }
    EXPECT_EQ(shown(), GetParam().after);
}

// Received text continues its own unfinished line, but not a message or verdict. In
// BackspacesReachNoFurtherThanTheReceivedLine, "abc" becomes "aZ", four backspaces then empty that
// line without touching "x" or the progress line, and y starts it afresh. In
// StopOfASendWithoutProgressStandsAlone the backspace after the verdict is dropped and "cd" opens
// a new line. In ClearWindowLetsTheProgressLineGo the cleared line does not return until the next
// progress step.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLineTest,
    ::testing::Values(ProgressCase{"ReceivedLinesStayWholeAboveTheProgressLine",
                                   {progress(5), rx("echo one"), progress(25), rx(" two\r\nline three\r\n"),
                                    progress(100), verdict("File sent."), rx("after\r\n")},
                                   "echo one two\r\nline three\r\nSending file: 100 %\r\nFile sent.\r\nafter\r\n"},
                      ProgressCase{"LineLeftUnfinishedBeforeTheSendGoesOnGrowing",
                                   {rx("count: 1\r\n+mo"), progress(28), rx("re"), progress(30), rx("\r\nnext")},
                                   "count: 1\r\n+more\r\nnext\r\nSending file: 30 %"},
                      // An echo of the file, digits and blanks alike, is received text.
                      ProgressCase{"DigitsAndPercentSignsAreReceivedTextToo",
                                   {progress(2), rx("12 3"), progress(3), rx("%"), progress(4)},
                                   "12 3%\r\nSending file: 4 %"},
                      ProgressCase{"MessageLineBeforeTheSendIsNotContinued",
                                   {message("Serial port opened."), progress(1), rx("x")},
                                   "Serial port opened.\r\nx\r\nSending file: 1 %"},
                      ProgressCase{
                          "MessageDuringTheSendGoesAboveOnALineOfItsOwn",
                          {rx("ab"), progress(10), message("Busy with another operation, cannot perform Send line"),
                           rx("c\r\n"), progress(11)},
                          "ab\r\nBusy with another operation, cannot perform Send line\r\nc\r\nSending file: 11 %"},
                      ProgressCase{"BackspacesReachNoFurtherThanTheReceivedLine",
                                   {rx("x\r\nabc"), progress(1), rx("\b\bZ"), rx("\b\b\b\b"), rx("y")},
                                   "x\r\ny\r\nSending file: 1 %"},
                      ProgressCase{"ClearWindowLetsTheProgressLineGo",
                                   {progress(2), clear(), rx("ab"), progress(3), rx("c")},
                                   "abc\r\nSending file: 3 %"},
                      ProgressCase{"StopOfASendWithoutProgressStandsAlone",
                                   {rx("ab"), verdict("Sending stopped after 3 of 10 bytes."), rx("\b"), rx("cd")},
                                   "ab\r\nSending stopped after 3 of 10 bytes.\r\ncd"},
                      ProgressCase{"NextSendStartsBelowTheVerdict",
                                   {progress(100), verdict("File sent."), progress(0), rx("z")},
                                   "Sending file: 100 %\r\nFile sent.\r\nz\r\nSending file: 0 %"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string readBack(std::FILE* f) {
    std::rewind(f);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    return out;
}

// A terminal of its own, logging into a file that stays readable.
struct LoggedTerminal {
    MainControls ui;
    AppState state;
    ChunkRouter router;
    // Declared after ui, state and router because it is built with references to them and must be
    // destroyed before them.
    Terminal terminal;
    std::FILE* log = std::tmpfile();
    // The duplicate stays readable after the terminal has finished with log.
    std::FILE* logCopy = log ? ::fdopen(::dup(::fileno(log)), "rb") : nullptr;

    LoggedTerminal(MainThread& main, Shell& shell, TerminalClock& clock, PrintingMode mode, bool stamps)
        : terminal(ui, state, main, shell, router) {
        terminal.setClock(clock);
        if (stamps) terminal.Timestamps1Click();
        if (mode == PrintingMode::Hex) terminal.HEX1Click();
        if (mode == PrintingMode::Mixed) terminal.MIXED1Click();
        // Logging starts last, once mode and timestamps are set.
        if (log) terminal.startLogging(log);
    }
    ~LoggedTerminal() {
        if (logCopy) std::fclose(logCopy);
    }
    std::string logged() {
        // Stopping first brings buffered output into the file; it also ends logging, so call this
        // when all chunks are through.
        terminal.Stoplogging1Click();
        return logCopy ? readBack(logCopy) : std::string();
    }
};

// Backspaces, the HEX and MIXED layout and the timestamps work on the
// received line above the progress line as on a last line, and the log
// holds what was received, not the progress.
TEST_F(PacedSenderTest, ReceivedTextReadsAsWithoutASendInEveryModeAndTheLogKeepsOnlyIt) {
    // The pieces split lines in mid-word, and one carries backspaces that turn "echo" into "ec"
    // before "ho one" completes it again. The last two join to 44 bytes on one line, more than the
    // 28 that fit in HEX.
    const std::vector<std::string> chunks = {
        "boot\r\nval", "ue 4", "2\r\necho\b\bho one", " two\r\nline three\r\n", "part", std::string(40, 'w')};
    clock.setTimeOfDay(13h + 5min);
    for (PrintingMode mode : {PrintingMode::Ascii, PrintingMode::Hex, PrintingMode::Mixed}) {
        for (bool stamps : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << ", stamps " << stamps);
            // Both terminals get the same chunks at the same clock time, and just one shows
            // progress, so a difference beyond the progress line comes from that line. They have
            // separate controls and state.
            LoggedTerminal plain(main, shell, clock, mode, stamps);
            LoggedTerminal paced(main, shell, clock, mode, stamps);
            ASSERT_NE(plain.logCopy, nullptr);
            ASSERT_NE(paced.logCopy, nullptr);
            for (std::size_t i = 0; i < chunks.size(); ++i) {
                clock.advance(150ms);  // a pause: HEX and MIXED stamp a fresh line
                paced.terminal.ShowProgressLine(PacedSender::progressLine(static_cast<long>(i * 10)));
                plain.terminal.ReceiveRouter(chunks[i]);
                paced.terminal.ReceiveRouter(chunks[i]);
            }
            paced.terminal.ShowProgressLine(PacedSender::progressLine(100));

            const std::string received = plain.ui.Memo1.text();
            // The progress line needs a break before it unless the received text already ends with
            // one.
            const std::string lineEnd = received.ends_with("\r\n") ? "" : "\r\n";
            EXPECT_EQ(paced.ui.Memo1.text(), received + lineEnd + "Sending file: 100 %");
            // Equal counts show that progress lines are not counted, however often they are
            // replaced.
            EXPECT_EQ(paced.terminal.displayedCount(), plain.terminal.displayedCount());
            EXPECT_EQ(paced.logged(), plain.logged());
        }
    }
}

// The trim cuts the oldest text; the progress line stays last, held, and
// the received line above it goes on.
TEST_F(PacedSenderTest, TrimKeepsTheProgressLineLastAndHeld) {
    const std::string line = std::string(98, 'x') + "\r\n";
    // 540 lines of 100 characters make 54000, which is still below the limit.
    for (int i = 0; i < 540; ++i) route(line);
    terminal.ShowProgressLine(PacedSender::progressLine(50));
    route("abc");
    route(std::string(1500, 'y'));  // passes 55000
    // The count reaches 54000 + 3 + 1500 = 55503 and is cut once; the progress line has no part in
    // it. Without this trim the checks below would prove little, so the test ends here if it did
    // not happen.
    ASSERT_EQ(terminal.displayedCount(), 540 * 100 + 3 + 1500 - Terminal::kTrimAmount);
    terminal.ShowProgressLine(PacedSender::progressLine(51));
    // The z must join the line of y characters above the progress line, although the cut has
    // shifted every position in the text.
    route("z");

    const std::string text = shown();
    EXPECT_TRUE(text.ends_with("abc" + std::string(1500, 'y') + "z\r\nSending file: 51 %"));
    // First and last occurrence being the same means that the update to 51 replaced the old line
    // and left no second copy.
    EXPECT_EQ(text.find("Sending file"), text.rfind("Sending file"));
}

}  // namespace
}  // namespace qs::test
