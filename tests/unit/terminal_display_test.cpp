/*
 * Checks how a terminal turns received bytes into memo text, first with a table of single chunks,
 * then with tests of counting, trimming, own lines, menu handlers and log capture. Chunks enter
 * through route(), which calls ReceiveRouter; shown() runs what is waiting for the main thread and
 * then reads the memo. The character count is checked beside the text, because it decides when old
 * text is cut. Memo edits are observed too, so that one replacement of the last line can be told
 * from several smaller changes.
 */
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "terminal_fixture.h"

namespace qs::test {
namespace {

using DisplayTest = TerminalFixture;

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// ---------------------------------------------------------------- one display step

struct StepCase {
    const char* name;
    PrintingMode mode;
    bool parseBackspaces;
    std::string before;  // terminal text before the step (not counted)
    std::string chunk;
    // Whole text expected afterwards, earlier lines included; its length minus that of before is
    // the expected count.
    std::string after;
};

class DisplayStepTest : public TerminalFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(DisplayStepTest, ShowsTheChunkOnTheLastLine) {
    const StepCase& c = GetParam();
    // The option starts switched on, so one click turns it off.
    if (!c.parseBackspaces) terminal.Parsebackspaces1Click();
    // The seed text goes in before the mode changes and before edits are recorded, so the two
    // edits checked below belong to the chunk alone.
    if (!c.before.empty()) terminal.AddTerminalLine(c.before);
    if (c.mode == PrintingMode::Hex) terminal.HEX1Click();
    if (c.mode == PrintingMode::Mixed) terminal.MIXED1Click();
    auto& edits = recordEdits();

    route(c.chunk);

    EXPECT_EQ(shown(), c.after);
    // The casts keep the difference signed, since backspaces can shorten the text: "abc" with two
    // backspaces and X becomes "aX", a count of -1.
    EXPECT_EQ(terminal.displayedCount(), static_cast<int>(c.after.size()) - static_cast<int>(c.before.size()));
    // One edit replaces the last line, whatever the chunk holds, then the
    // caret goes to the end.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].kind, Memo::Edit::Kind::ReplaceLastLine);
    EXPECT_EQ(edits[1].kind, Memo::Edit::Kind::CaretToEnd);
}

const std::string k30Bytes = repeat("U", 30);
// A full HEX line of 28 bytes has 27 * 3 + 2 = 83 characters, because the line break takes the
// place of the last blank.
const std::string kHex28 = repeat("55 ", 27) + "55";

// Backspaces work on plain characters before the layout is applied. In
// BackspacesBeforeHexKeepTheMovedCharacters, "abc" loses c and gains XY; the first 3 characters of
// "abXY", the old length, stay as they are and Y becomes "59 ". In HexContinuedLineKeepsItsWidth
// the byte already on the line counts, so 27 of the 28 new ones fit. MIXED breaks after a
// bracketed byte, not after a printable one, so 100 digits stay on one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayStepTest,
    ::testing::Values(
        StepCase{"AsciiContinuesAfterPrompt", PrintingMode::Ascii, true, "Loader\r\n> ", "abc", "Loader\r\n> abc"},
        StepCase{"AsciiAfterLineEndStartsNewLine", PrintingMode::Ascii, true, "x\r\n", "abc", "x\r\nabc"},
        StepCase{"AsciiChunkWithLines", PrintingMode::Ascii, true, "", "a\r\nb\r\nc", "a\r\nb\r\nc"},
        StepCase{"ZeroByteEndsAsciiText", PrintingMode::Ascii, true, "", bytes({'a', 'b', 0, 'c', 'd'}), "ab"},
        StepCase{"ZeroByteEndsHexText", PrintingMode::Hex, true, "", bytes({'A', 'B', 0, 'C'}), "41 42 "},
        StepCase{"ZeroByteFirst", PrintingMode::Mixed, true, "ab", bytes({0, 'C'}), "ab"},
        StepCase{"BackspacesReachIntoTheLastLine", PrintingMode::Ascii, true, "abc", "\b\bX", "aX"},
        StepCase{"BackspaceOnEmptyLineIsDropped", PrintingMode::Ascii, true, "x\r\n", "\bY", "x\r\nY"},
        StepCase{"BackspacesStopAtTheLastLine", PrintingMode::Ascii, true, "ab\r\ncd", "\b\b\b\bZ", "ab\r\nZ"},
        StepCase{"BackspacesKeptWhenParseIsOff", PrintingMode::Ascii, false, "abc", "\b\bX", "abc\b\bX"},
        StepCase{"BackspaceShownInHexWhenParseIsOff", PrintingMode::Hex, false, "", "\b", "08 "},
        StepCase{"BackspacesBeforeHexKeepTheMovedCharacters", PrintingMode::Hex, true, "abc", "\bXY", "abX59 "},
        StepCase{"HexLineEnd", PrintingMode::Hex, true, "", "AB\r\n", "41 42 0D 0A\r\n"},
        StepCase{"HexLineFeedBreaksAnywhere", PrintingMode::Hex, true, "", "A\nB", "41 0A\r\n42 "},
        StepCase{"HexBreaksAfter28Bytes", PrintingMode::Hex, true, "", k30Bytes, kHex28 + "\r\n55 55 "},
        StepCase{"HexContinuedLineKeepsItsWidth", PrintingMode::Hex, true, "55 ", repeat("U", 28), kHex28 + "\r\n55 "},
        StepCase{"AsciiThenHexOnTheSameLine", PrintingMode::Hex, true, "ab", "c", "ab63 "},
        StepCase{"MixedLineEnd", PrintingMode::Mixed, true, "", "OK\r\n", "OK[0D] [0A]\r\n"},
        StepCase{"MixedControlByte", PrintingMode::Mixed, true, "", bytes({1}), "[01] "},
        StepCase{"MixedHighBytes", PrintingMode::Mixed, true, "", bytes({0x7F, 0x80, 0xFF, '~'}), "[7F] [80] [FF] ~"},
        StepCase{"MixedPrintablesNeverBreak", PrintingMode::Mixed, true, "", repeat("0123456789", 10),
                 repeat("0123456789", 10)},
        StepCase{"MixedBreaksAfterABracketedBytePastTheWidth", PrintingMode::Mixed, true, "",
                 repeat("x", 79) + bytes({1, 2}), repeat("x", 79) + "[01]\r\n[02] "}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// transform gets the last line with the chunk already joined and leaves its first oldLength
// characters alone. It neither applies backspaces nor stops at a zero byte, as the first and fifth
// rows show, so both must be dealt with before the call.
TEST(DisplayTransformTest, TableOfModes) {
    struct Case {
        PrintingMode mode;
        std::string t;
        std::size_t oldLength;
        std::string out;
    } cases[] = {
        {PrintingMode::Ascii, "ab\b", 0, "ab\b"},
        {PrintingMode::Hex, "", 0, ""},
        {PrintingMode::Hex, "old", 3, "old"},
        {PrintingMode::Hex, "ol", 3, "ol"},  // backspaces shortened the line below L
        {PrintingMode::Hex, bytes({0x00, 0xA5, 0xFF}), 0, "00 A5 FF "},
        {PrintingMode::Mixed, bytes({'a', 0x00, 0x0A, 'b'}), 0, "a[00] [0A]\r\nb"},
        {PrintingMode::Mixed, repeat("x", 81) + "\t", 0, repeat("x", 81) + "[09]\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Terminal::transform(c.t, c.oldLength, c.mode), c.out);
}

// ---------------------------------------------------------------- count and trim

TEST_F(DisplayTest, TrimCutsThirtyThousandOnceTheCountPassesFiftyFiveThousand) {
    std::string text;
    for (int i = 0; text.size() < 55000; ++i) text += "line " + std::to_string(i) + "\r\n";
    // The loop may overshoot, so the text is cut to exactly the limit.
    text.resize(55000);
    for (std::size_t at = 0; at < text.size(); at += 1024) route(std::string_view(text).substr(at, 1024));
    // Reaching the limit does not cut yet; that takes 55001.
    EXPECT_EQ(terminal.displayedCount(), 55000);
    EXPECT_EQ(shown(), text);

    route("!");
    // 55001 - 30000 = 25001: the last 25000 characters of text plus the new one.
    EXPECT_EQ(terminal.displayedCount(), 25001);
    EXPECT_EQ(shown(), text.substr(30000) + "!");
}

TEST_F(DisplayTest, AtMostOneCutPerCountAndNeverMoreThanTheText) {
    route("short");
    // This raises the count without adding text. 120005 loses 30000 once and stays at 90005, still
    // above the limit, while the five characters in the memo are fewer than the cut asks for and
    // all go.
    terminal.CountDisplayed(120000);
    EXPECT_EQ(terminal.displayedCount(), 120005 - 30000);
    EXPECT_EQ(shown(), "");
    // The count has no floor at zero: 90005 - 100000 = -9995.
    terminal.CountDisplayed(-100000);
    EXPECT_EQ(terminal.displayedCount(), -9995);
    route("kept");
    EXPECT_EQ(shown(), "kept");
}

TEST_F(DisplayTest, BackspacesCountNegative) {
    route("abc");
    route("\b\b");
    EXPECT_EQ(shown(), "a");
    EXPECT_EQ(terminal.displayedCount(), 1);
}

// ---------------------------------------------------------------- terminal operations

TEST_F(DisplayTest, AddTerminalLineBreaksOnlyAfterAnUnfinishedLine) {
    // In HEX mode an own line that was transformed would show up as hex pairs.
    terminal.HEX1Click();
    terminal.AddTerminalLine("first");  // neither transformed nor counted
    EXPECT_EQ(shown(), "first");
    terminal.AddTerminalLine("second");
    EXPECT_EQ(shown(), "first\r\nsecond");
    // The byte continues the unfinished "second" as "0A" plus a break, so "third" needs no break
    // of its own.
    route("\n");
    terminal.AddTerminalLine("third");
    EXPECT_EQ(shown(), "first\r\nsecond0A\r\nthird");
    // An empty line still ends the unfinished "third"; the next empty one finds the last line
    // already empty and adds nothing.
    terminal.AddTerminalLine("");
    EXPECT_EQ(shown(), "first\r\nsecond0A\r\nthird\r\n");
    terminal.AddTerminalLine("");
    EXPECT_EQ(shown(), "first\r\nsecond0A\r\nthird\r\n");
    EXPECT_EQ(terminal.displayedCount(), 4);
}

TEST_F(DisplayTest, ReplaceLastTerminalLineKeepsEarlierLines) {
    terminal.AddTerminalLine("Loading");
    terminal.AddTerminalLine("10%");
    terminal.ReplaceLastTerminalLine("11%");
    EXPECT_EQ(shown(), "Loading\r\n11%");
    EXPECT_EQ(terminal.displayedCount(), 0);
}

TEST_F(DisplayTest, OperationsFromAnotherThreadWaitForTheMainThread) {
    // That join() returns shows the calls do not block until the main thread has run them.
    std::thread([&] {
        terminal.AddTerminalLine("a");
        terminal.ReplaceLastTerminalLine("b");
        terminal.CountDisplayed(7);
    }).join();
    // Read directly, because shown() would run the waiting work first.
    EXPECT_EQ(ui.Memo1.text(), "");
    // The order of the calls is kept: replacing before adding would leave both "b" and "a".
    EXPECT_EQ(shown(), "b");
    EXPECT_EQ(terminal.displayedCount(), 7);
    std::thread([&] { terminal.ClearTerminal(); }).join();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(terminal.displayedCount(), 0);
}

// ---------------------------------------------------------------- handlers

TEST_F(DisplayTest, ClearWindowEmptiesAndFocusesOnlyAnEnabledTerminal) {
    int focusRequests = 0;
    ui.Memo1.observe([&](Property p) { focusRequests += p == Property::Focus; });
    route("text");
    terminal.ClearButtonClick();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(terminal.displayedCount(), 0);
    // The memo starts disabled, so the text is cleared without asking for focus.
    EXPECT_EQ(focusRequests, 0);
    ui.Memo1.setEnabled(true);
    terminal.ClearButtonClick();
    EXPECT_EQ(focusRequests, 1);
}

TEST_F(DisplayTest, OptionTogglesFlipTheirCheckMarkAndFocusOnlyWhenEnabled) {
    int focusRequests = 0;
    ui.Memo1.observe([&](Property p) { focusRequests += p == Property::Focus; });
    struct Toggle {
        MenuItem& item;
        void (Terminal::*click)();
    } toggles[] = {{ui.AutoScroll1, &Terminal::AutoScroll1Click},
                   {ui.Parsebackspaces1, &Terminal::Parsebackspaces1Click}};
    for (auto& t : toggles) {
        SCOPED_TRACE(t.item.name());
        // Both rounds share the counter, which the first one leaves at 1.
        focusRequests = 0;
        ui.Memo1.setEnabled(false);
        EXPECT_TRUE(t.item.checked());
        (terminal.*t.click)();
        EXPECT_FALSE(t.item.checked());
        EXPECT_EQ(focusRequests, 0);
        ui.Memo1.setEnabled(true);
        (terminal.*t.click)();
        EXPECT_TRUE(t.item.checked());
        EXPECT_EQ(focusRequests, 1);
    }
}

TEST_F(DisplayTest, AutoScrollOffLeavesTheCaret) {
    auto& edits = recordEdits();
    terminal.AutoScroll1Click();
    route("abc");
    terminal.AddTerminalLine("line");
    // 60003 passes the limit, which brings the trim into the check beside chunks and own lines.
    terminal.CountDisplayed(60000);
    for (const auto& e : edits) EXPECT_NE(e.kind, Memo::Edit::Kind::CaretToEnd);
    terminal.AutoScroll1Click();
    route("d");
    EXPECT_EQ(edits.back().kind, Memo::Edit::Kind::CaretToEnd);
}

TEST_F(DisplayTest, PrintingModeItemsFormOneRadioGroupAndDoNotMoveFocus) {
    int focusRequests = 0;
    ui.Memo1.setEnabled(true);
    ui.Memo1.observe([&](Property p) { focusRequests += p == Property::Focus; });
    struct Case {
        MenuItem& item;
        void (Terminal::*click)();
        PrintingMode mode;
    } cases[] = {{ui.HEX1, &Terminal::HEX1Click, PrintingMode::Hex},
                 {ui.MIXED1, &Terminal::MIXED1Click, PrintingMode::Mixed},
                 {ui.ASCII1, &Terminal::ASCII1Click, PrintingMode::Ascii}};
    // ASCII is the starting mode and comes last, so every click in the table changes the mode.
    for (auto& c : cases) {
        (terminal.*c.click)();
        EXPECT_EQ(terminal.printingMode(), c.mode);
        for (MenuItem* i : {&ui.ASCII1, &ui.HEX1, &ui.MIXED1}) EXPECT_EQ(i->checked(), i == &c.item) << i->name();
    }
    EXPECT_EQ(focusRequests, 0);
    // Memory Type radio items are another group.
    EXPECT_TRUE(ui.Flash1.checked());
}

// ---------------------------------------------------------------- log capture

std::string fileText(std::FILE* f) {
    std::fflush(f);
    // A duplicated descriptor shares its file position with the original, which writing has moved
    // to the end.
    std::rewind(f);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    return out;
}

TEST_F(DisplayTest, LogHoldsWhatEachChunkAddedAfterTransformation) {
    route("before ");
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    // Keep the file open past Stoplogging1Click to read it back.
    std::FILE* logDup = fdopen(dup(fileno(log)), "rb");
    // From here on the test leaves log to the terminal and closes just logDup.
    terminal.startLogging(log);
    EXPECT_FALSE(ui.Capturelog1.enabled());
    EXPECT_TRUE(ui.Stoplogging1.enabled());

    route("abc");
    route("\b\b");                         // shortens the line: nothing to log
    terminal.AddTerminalLine("own line");  // not logged
    terminal.HEX1Click();
    route("A\r\n");
    terminal.MIXED1Click();
    route(bytes({'o', 'k', 7}));
    terminal.Stoplogging1Click();
    route("after");

    EXPECT_FALSE(terminal.loggingActive());
    EXPECT_TRUE(ui.Capturelog1.enabled());
    EXPECT_FALSE(ui.Stoplogging1.enabled());
    // "abc" stays in the log although the screen was shortened to "a", as the log is appended to
    // and not corrected. It is read after stopping, when the buffered output has reached the file.
    EXPECT_EQ(fileText(logDup), "abc41 0D 0A\r\nok[07] ");
    std::fclose(logDup);
}

TEST_F(DisplayTest, FailedLogWriteEndsLoggingOnceAndKeepsTheText) {
    // On Linux this device opens normally but refuses data with a "no space" error.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    auto& edits = recordEdits();
    terminal.startLogging(full);

    route("hello");

    EXPECT_EQ(shown(), "hello");
    EXPECT_EQ(terminal.displayedCount(), 5);
    EXPECT_EQ(edits.back().kind, Memo::Edit::Kind::CaretToEnd);
    // Logging has ended after a mere five bytes, so the write must leave the stdio buffer with the
    // chunk and not wait for a full buffer.
    EXPECT_FALSE(terminal.loggingActive());
    EXPECT_TRUE(ui.Capturelog1.enabled());
    EXPECT_FALSE(ui.Stoplogging1.enabled());
    route(" again");
    const auto boxes = shell.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
    EXPECT_EQ(boxes[0].text, "Failed to write to the log file.\r\nCancelling log...");
    EXPECT_EQ(shown(), "hello again");
}

TEST_F(DisplayTest, FailedLogWriteBoxComesAfterTheTerminalIsUnlocked) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    // A box shown under TerminalLock would keep another thread from taking it.
    struct ProbingShell : ScriptedShell {
        AppState* state = nullptr;
        bool lockFree = false;
        void messageBox(BoxKind kind, const std::string& text) override {
            // A second thread makes the attempt, because the thread showing the box may itself
            // hold the lock and could not tell from its own try whether others can take it.
            std::thread([&] {
                lockFree = state->TerminalLock.try_lock();
                if (lockFree) state->TerminalLock.unlock();
            }).join();
            ScriptedShell::messageBox(kind, text);
        }
    } probe;
    probe.state = &state;
    // The second terminal shares the fixture's controls and state, and with them TerminalLock, but
    // has its own router.
    ChunkRouter otherRouter;
    Terminal other(ui, state, main, probe, otherRouter);
    other.startLogging(full);
    other.ReceiveRouter(std::string_view("x"));
    ASSERT_EQ(probe.boxes().size(), 1u);
    EXPECT_TRUE(probe.lockFree);
}

}  // namespace
}  // namespace qs::test
