/*
 * Feeds chunks to the terminal and checks which one place each of them ends up in. Discarding
 * comes before everything; a wait for a prompt comes next and fills the response buffer; an armed
 * capture then takes the chunk into a queue of 512 bytes; what is left goes to the display if that
 * is on. The thread tests call ReceiveRouter from other threads: response and capture waits are
 * woken from there, while display text waits until the main thread runs its pending work. Most
 * tests pair a routed chunk with the flags it must change and those it must leave alone.
 */
#include <atomic>
#include <chrono>
#include <map>
#include <numeric>
#include <regex>
#include <string>
#include <thread>

#include "protocol/capture_queue.h"
#include "terminal_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

using RouterTest = TerminalFixture;

// ---------------------------------------------------------------- ResponseBuffer

TEST_F(RouterTest, PromptChunkGoesWholeToResponseBufferAndNextChunkIsShown) {
    // The wait must be set before the chunk arrives, since the route is chosen per chunk. The ">"
    // sits in the middle of "abc>def", yet all 7 bytes are stored: a chunk is never split at the
    // prompt.
    terminal.router().setAwaitingPrompt();
    route("abc>def");
    EXPECT_FALSE(terminal.router().awaitingPrompt());
    EXPECT_EQ(terminal.router().ResponseLength(), 7);
    EXPECT_EQ(shown(), "");
    route("next");
    EXPECT_EQ(shown(), "next");
    EXPECT_EQ(terminal.router().TakeResponse(), "abc>def");
    EXPECT_EQ(terminal.router().ResponseLength(), 0);
}

// Five chunks of 1000 bytes also pass the starting capacity of 1024, so the wait has to outlast
// the buffer's growth as well as the lack of a prompt.
TEST_F(RouterTest, OnlyAChunkWithAPromptEndsTheWait) {
    terminal.router().setAwaitingPrompt();
    const std::string plain(1000, 'x');
    for (int i = 0; i < 5; ++i) {
        route(plain);
        EXPECT_TRUE(terminal.router().awaitingPrompt());
    }
    // The zero byte stands before the first ">", so a search that stopped at a terminating zero
    // would miss the prompt and the wait would go on.
    route(bytes({'a', 0, '>', 'b', '>', '>'}));
    EXPECT_FALSE(terminal.router().awaitingPrompt());
    // Zero bytes and what follows the prompt are stored like the rest.
    EXPECT_EQ(terminal.router().TakeResponse(), std::string(5000, 'x') + bytes({'a', 0, '>', 'b', '>', '>'}));
}

// Growth is by the size of the new chunk, not up to the length needed: 1000 bytes fit in 1024,
// then 30 more make 1030, and the capacity becomes 1024 + 30 = 1054.
TEST_F(RouterTest, CapacityGrowsByExactlyTheChunkThatDidNotFit) {
    EXPECT_EQ(terminal.router().responseCapacity(), 1024u);
    terminal.router().setAwaitingPrompt();
    // No ">" in either chunk: the wait goes on.
    std::string first, second;
    // The two chunks use different characters, letters and digits, so bytes lost or moved while
    // the buffer grows show up in the comparison.
    for (int i = 0; i < 1000; ++i) first.push_back(static_cast<char>('a' + i % 26));
    for (int i = 0; i < 30; ++i) second.push_back(static_cast<char>('0' + i % 10));
    route(first);
    EXPECT_EQ(terminal.router().responseCapacity(), 1024u);
    route(second);
    EXPECT_EQ(terminal.router().responseCapacity(), 1054u);
    EXPECT_EQ(terminal.router().TakeResponse(), first + second);
    // The capacity only grows.
    route("abc");
    // TakeResponse emptied the buffer but kept its room, and the wait is still on, so these 3
    // bytes are stored without any change of capacity.
    EXPECT_EQ(terminal.router().responseCapacity(), 1054u);
}

// With both set, the prompt wait takes the chunk and the capture stays armed for the next one.
// "G>" ends the wait, so only the second chunk, "G", reaches the queue and disarms the capture.
TEST_F(RouterTest, PromptWaitOutranksArmedCapture) {
    terminal.router().ArmCapture(true);
    terminal.router().setAwaitingPrompt();
    route("G>");
    EXPECT_EQ(terminal.router().TakeResponse(), "G>");
    EXPECT_TRUE(terminal.router().captureArmed());
    EXPECT_EQ(terminal.router().capturedCount(), 0);
    route("G");
    EXPECT_FALSE(terminal.router().captureArmed());
    EXPECT_EQ(terminal.router().PopCaptured(), 'G');
}

// ---------------------------------------------------------------- CaptureQueue

std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t from) {
    // The values wrap after 255, because the running value is a std::uint8_t: element 256 of a run
    // from 0 is 0 again.
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

// Fills to head 500, count 5 (bytes 0..4 of a 505-byte run at 500..504).
CaptureQueue queueAtHead500() {
    CaptureQueue q;
    auto filler = counting(505, 0);
    // Left alone, these five would be 244 to 248, as 500 wraps to 244. Renumbered 0 to 4, they can
    // be compared directly with the loop index in the tests.
    for (std::size_t i = 500; i < 505; ++i) filler[i] = static_cast<std::uint8_t>(i - 500);
    q.append(filler.data(), filler.size());
    // Popping moves the head and leaves the bytes where they are, which is how the queue comes to
    // have only 7 free places behind its data.
    for (int i = 0; i < 500; ++i) q.pop();
    return q;
}

// The queue is a flat store of 512 bytes, not a ring. From head 500 with 5 held, 10 more would end
// at 515, so the held bytes move to the front first; 7 more end at exactly 512 and nothing moves.
TEST(CaptureQueueTest, CompactsOnlyWhenTheChunkWouldRunPastTheEnd) {
    struct Case {
        std::size_t n;
        int head, count;
        std::size_t firstOld;  // where the 5 held bytes sit afterwards
    } cases[] = {{10, 0, 15, 0}, {7, 500, 12, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        CaptureQueue q = queueAtHead500();
        const auto chunk = counting(c.n, 100);
        EXPECT_EQ(q.append(chunk.data(), chunk.size()), c.n);
        EXPECT_EQ(q.head(), c.head);
        EXPECT_EQ(q.count(), c.count);
        // at() takes a place in the store, not a distance from the head, which is why firstOld is
        // 500 in the case that does not move.
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(q.at(c.firstOld + i), i);
        for (std::size_t i = 0; i < c.n; ++i) EXPECT_EQ(q.at(c.firstOld + 5 + i), 100 + i);
        // Whether or not the bytes moved, they must come out in the order they went in, old ones
        // first.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(q.pop(), i);
        for (std::size_t i = 0; i < c.n; ++i) EXPECT_EQ(q.pop(), static_cast<int>(100 + i));
    }
}

// With 5 bytes held, 512 - 5 = 507 of the 1024 offered are taken. The return value tells the
// caller how many, and the bytes already held are not overwritten.
TEST(CaptureQueueTest, DropsWhatDoesNotFitAndStaysUsableWhenEmpty) {
    CaptureQueue q = queueAtHead500();
    const auto big = counting(1024, 0);
    EXPECT_EQ(q.append(big.data(), big.size()), 507u);
    EXPECT_EQ(q.count(), 512);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(q.pop(), i);
    // The run in big wraps at 256, hence the remainder. ASSERT stops at the first wrong byte
    // instead of reporting hundreds.
    for (int i = 0; i < 507; ++i) ASSERT_EQ(q.pop(), i % 256);
    // An empty queue answers -1, which no byte can be, and asking again must not push the count
    // below zero or spoil the append that follows.
    EXPECT_EQ(q.pop(), -1);
    EXPECT_EQ(q.pop(), -1);
    EXPECT_EQ(q.count(), 0);
    const auto more = counting(3, 7);
    EXPECT_EQ(q.append(more.data(), more.size()), 3u);
    EXPECT_EQ(q.pop(), 7);
}

// Arming is good for one chunk of whatever length: both bytes of "GX" are captured, and the next
// chunk is displayed although the queue has not been read yet.
TEST_F(RouterTest, ArmedCaptureTakesOneChunkThenDisarms) {
    terminal.router().ArmCapture(true);
    EXPECT_TRUE(terminal.router().captureArmed());
    route("GX");
    EXPECT_FALSE(terminal.router().captureArmed());
    route("shown");
    EXPECT_EQ(shown(), "shown");
    EXPECT_EQ(terminal.router().PopCaptured(), 'G');
    EXPECT_EQ(terminal.router().PopCaptured(), 'X');
    EXPECT_EQ(terminal.router().PopCaptured(), -1);
}

// One of the two captured bytes is still unread when the capture is armed again, so the arm is
// refused and "P" goes to the display. The caller has to empty the queue, or use ArmFreshCapture,
// to arm again.
TEST_F(RouterTest, ArmingWhileAByteIsHeldDoesNothing) {
    terminal.router().ArmCapture(true);
    route("GG");
    EXPECT_EQ(terminal.router().PopCaptured(), 'G');
    terminal.router().ArmCapture(true);
    EXPECT_FALSE(terminal.router().captureArmed());
    route("P");
    EXPECT_EQ(shown(), "P");
    EXPECT_EQ(terminal.router().capturedCount(), 1);
    // ArmCapture(false) never disarms.
    EXPECT_EQ(terminal.router().PopCaptured(), 'G');
    // The queue is empty by now, so this arm is accepted, unlike the one above.
    terminal.router().ArmCapture(true);
    terminal.router().ArmCapture(false);
    EXPECT_TRUE(terminal.router().captureArmed());
}

// What was held before is no answer to what is sent next.
TEST_F(RouterTest, ArmingAfreshDropsHeldBytes) {
    terminal.router().ArmCapture(true);
    route("G7");
    EXPECT_EQ(terminal.router().PopCaptured(), 'G');
    // A plain ArmCapture(true) would be refused here because the '7' is still held. This call
    // empties the queue first and then arms, so the next byte popped belongs to the new answer.
    terminal.router().ArmFreshCapture();
    EXPECT_TRUE(terminal.router().captureArmed());
    EXPECT_EQ(terminal.router().capturedCount(), 0);
    route("S");
    EXPECT_FALSE(terminal.router().captureArmed());
    EXPECT_EQ(terminal.router().PopCaptured(), 'S');
    EXPECT_EQ(terminal.router().PopCaptured(), -1);
}

// The rest of an answer (the prompt after a 'G') stays with it until the
// next arm, even with the display on.
TEST_F(RouterTest, AKeptTailJoinsTheCaptureUntilTheNextArm) {
    // The argument true keeps later chunks coming into the queue after the first one has disarmed
    // the capture. "G", the line end and ">" add up to 1 + 2 + 1 = 4 bytes.
    terminal.router().ArmFreshCapture(true);
    route("G");
    // With a time of 0ms this only looks at what is held now. Looking removes nothing, as the
    // count of 4 further down shows.
    EXPECT_FALSE(terminal.router().waitCaptured('>', 0ms));
    route("\r\n");
    route(">");
    EXPECT_TRUE(terminal.router().waitCaptured('>', 0ms));
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(terminal.router().capturedCount(), 4);

    // Arming without the argument ends the keeping of a tail, so the second chunk after it is
    // displayed again.
    terminal.router().ArmFreshCapture();
    route("G");
    route("shown");
    EXPECT_EQ(shown(), "shown");

    terminal.router().ArmFreshCapture(true);
    // The reset has to end both the arm and the kept tail; if either survived, "again" would be
    // captured and not shown.
    terminal.router().ResetReceiveBuffers();
    route("again");
    EXPECT_EQ(shown(), "shownagain");
}

// The first 512 bytes are kept and the end of the chunk is lost, so the answer's leading 'G' can
// still be read.
TEST_F(RouterTest, AChunkTooBigForTheQueueKeepsItsFirstBytes) {
    terminal.router().ArmCapture(true);
    std::string chunk(1024, 'r');
    chunk[0] = 'G';
    route(chunk);
    EXPECT_EQ(terminal.router().capturedCount(), 512);
    EXPECT_EQ(terminal.router().PopCaptured(), 'G');
}

TEST_F(RouterTest, ResetEmptiesBuffersAndDisarmsButLeavesTheOtherFlags) {
    terminal.router().ArmCapture(true);
    route("G");
    terminal.router().ArmCapture(true);  // refused: a byte is held
    // From here chunks go to the response buffer. "partial" holds no ">", so the wait is still on
    // when the reset comes.
    terminal.router().setAwaitingPrompt();
    route("partial");
    terminal.router().SetDisplayEnabled(false);
    terminal.router().ResetReceiveBuffers();
    EXPECT_EQ(terminal.router().capturedCount(), 0);
    EXPECT_EQ(terminal.router().PopCaptured(), -1);
    EXPECT_EQ(terminal.router().ResponseLength(), 0);
    EXPECT_TRUE(terminal.router().awaitingPrompt());
    EXPECT_FALSE(terminal.router().displayEnabled());
    // The same call was refused before the reset; that it works now shows the held byte is really
    // gone. The second reset then covers the case of an armed capture with nothing held.
    terminal.router().ArmCapture(true);
    EXPECT_TRUE(terminal.router().captureArmed());
    terminal.router().ResetReceiveBuffers();
    EXPECT_FALSE(terminal.router().captureArmed());
}

// ---------------------------------------------------------------- dropping

TEST_F(RouterTest, DiscardDropsEverythingEvenWhileAPromptIsAwaited) {
    terminal.router().setDiscardReceived(true);
    terminal.router().setAwaitingPrompt();
    terminal.router().ArmCapture(true);
    route("abc>");
    EXPECT_TRUE(terminal.router().awaitingPrompt());
    EXPECT_TRUE(terminal.router().captureArmed());
    EXPECT_EQ(terminal.router().ResponseLength(), 0);
    // Without the prompt wait, the armed capture would be next in line for the "x"; it must not
    // get it either.
    terminal.router().clearAwaitingPrompt();
    route("x");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(terminal.router().capturedCount(), 0);
}

TEST_F(RouterTest, ChunksWhileTheDisplayIsOffLeaveNoTrace) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    terminal.startLogging(log);
    terminal.router().SetDisplayEnabled(false);
    route("hidden");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(terminal.displayedCount(), 0);
    // The position of the stream counts bytes still in its buffer, so 0 means that nothing was
    // written, not just that nothing was flushed.
    EXPECT_EQ(std::ftell(log), 0);
    terminal.router().SetDisplayEnabled(true);
    route("seen");
    EXPECT_EQ(shown(), "seen");
}

// An armed capture is used up by one chunk, so an empty one must not count, or the real answer
// would go to the display.
TEST_F(RouterTest, AnEmptyChunkGoesNowhere) {
    auto& edits = recordEdits();
    terminal.router().ArmCapture(true);
    route("");
    EXPECT_TRUE(terminal.router().captureArmed());
    terminal.router().ArmCapture(false);
    // The reset disarms the capture, which sends the second empty chunk on towards the display,
    // where it must not cause even an edit without text.
    terminal.router().ResetReceiveBuffers();
    route("");
    EXPECT_TRUE(edits.empty());
}

// ---------------------------------------------------------------- threads

TEST_F(RouterTest, WaitsEndWhenTheAwaitedChunkArrives) {
    terminal.router().setAwaitingPrompt();
    terminal.router().ArmCapture(true);  // the prompt wait goes first
    // The pauses let the main thread get into each wait before the chunk that ends it: "ok"
    // changes the length to 2, ">" ends the prompt wait, and only then can "G" reach the capture.
    std::thread receiver([&] {
        std::this_thread::sleep_for(20ms);
        terminal.ReceiveRouter(std::string_view("ok"));
        std::this_thread::sleep_for(20ms);
        terminal.ReceiveRouter(std::string_view(">"));
        std::this_thread::sleep_for(20ms);
        terminal.ReceiveRouter(std::string_view("G"));
    });
    const auto start = std::chrono::steady_clock::now();
    terminal.router().waitForResponseChange(0, 10s);
    EXPECT_EQ(terminal.router().ResponseLength(), 2);
    // The length already seen is passed in, so a chunk that arrives between two waits is noticed
    // at once and not slept through.
    terminal.router().waitForResponseChange(2, 10s);
    EXPECT_FALSE(terminal.router().awaitingPrompt());
    EXPECT_TRUE(terminal.router().waitCaptureDisarmed(10s));
    // Each wait may last 10s, so staying under 5s proves that none of them ended by running out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    receiver.join();
    EXPECT_EQ(terminal.router().PopCaptured(), 'G');
}

TEST_F(RouterTest, WaitsRunOutWhenNothingArrives) {
    terminal.router().setAwaitingPrompt();
    terminal.router().ArmCapture(true);
    const auto start = std::chrono::steady_clock::now();
    terminal.router().waitForResponseChange(0, 30ms);
    EXPECT_FALSE(terminal.router().waitCaptureDisarmed(30ms));
    // Both waits must use up their full 30ms, one after the other, which gives at least 60ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
    // A wait whose condition already holds returns at once.
    terminal.router().clearAwaitingPrompt();
    terminal.router().waitForResponseChange(0, 10s);
}

TEST_F(RouterTest, ChunksFromAnotherThreadShowOnlyWhenTheMainThreadRunsThem) {
    std::thread([&] {
        terminal.ReceiveRouter(std::string_view("one "));
        terminal.ReceiveRouter(std::string_view("two"));
    }).join();
    // The thread has already ended, so this is no matter of timing: its text stays queued until
    // the main thread takes it up.
    EXPECT_EQ(ui.Memo1.text(), "");
    // The main thread's own chunk follows what was handed over before it.
    route(" three");
    EXPECT_EQ(ui.Memo1.text(), "one two three");
}

// A view slower than the line: what came while the main thread was busy is
// shown in one change, not one per chunk, and a line added between chunks
// keeps its place.
TEST_F(RouterTest, ChunksWaitingForTheMainThreadShowInOneChange) {
    std::thread([&] {
        for (int i = 0; i < 500; ++i) terminal.ReceiveRouter(std::string_view("ab"));
    }).join();
    // Recording starts after the 500 chunks came in but before the pending work runs, so the list
    // holds just the edits made by showing them.
    auto& edits = recordEdits();
    main.runPending();
    std::string all;
    for (int i = 0; i < 500; ++i) all += "ab";
    EXPECT_EQ(shown(), all);
    // One replacement of the last line carries all 1000 characters, and the caret moves once at
    // the end.
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].kind, Memo::Edit::Kind::ReplaceLastLine);
    EXPECT_EQ(edits[1].kind, Memo::Edit::Kind::CaretToEnd);

    // The same as the main thread shows it chunk by chunk.
    auto chunksAroundALine = [&] {
        terminal.ReceiveRouter(std::string_view("1\r\n"));
        terminal.ReceiveRouter(std::string_view("2"));
        terminal.AddTerminalLine("line");
        terminal.ReceiveRouter(std::string_view("3"));
        terminal.ReceiveRouter(std::string_view("4"));
    };
    terminal.ClearTerminal();
    // The same steps run first on another thread, then on this one. The text shown directly serves
    // as the expected result for the text handed over.
    std::thread(chunksAroundALine).join();
    main.runPending();
    const std::string handedOver = shown();
    terminal.ClearTerminal();
    chunksAroundALine();
    EXPECT_EQ(handedOver, shown());
}

// Three sources write numbered marks at once. How they interleave is left open, but each source's
// own numbers must appear in order, without a gap or a repeat.
TEST_F(RouterTest, OrderHoldsAcrossReceiverLinesAndMainThread) {
    constexpr int kChunks = 2000;
    constexpr int kLines = 300;
    constexpr int kMainChunks = 1000;  // keeps the text below the trim
    std::atomic<int> running{2};
    std::thread receiver([&] {
        for (int i = 0; i < kChunks; ++i) terminal.ReceiveRouter("[R" + std::to_string(i) + "]");
        // Counted down only after the last chunk has been handed over, so zero means that neither
        // thread will send more.
        --running;
    });
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i) terminal.AddTerminalLine("{L" + std::to_string(i) + "}");
        --running;
    });
    int mainChunks = 0;
    while (running > 0) {
        if (mainChunks < kMainChunks) route("(M" + std::to_string(mainChunks++) + ")");
        // The main thread has to keep running the pending work while the others send; it sleeps
        // for at most 1ms when there is none, so that it soon looks at running again.
        if (!main.runPending()) main.waitForWork(1ms);
    }
    receiver.join();
    worker.join();
    const std::string text = shown();

    // Holds the number expected next for each source. It ends up as the number of marks found,
    // which the last three checks compare with what was sent.
    std::map<char, int> next{{'R', 0}, {'L', 0}, {'M', 0}};
    const std::regex token(R"([\[{(]([RLM])(\d+)[\]})])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
        const char kind = (*it)[1].str()[0];
        ASSERT_EQ(std::stoi((*it)[2].str()), next[kind]++) << kind;
    }
    EXPECT_EQ(next['R'], kChunks);
    EXPECT_EQ(next['L'], kLines);
    // The loop may end before kMainChunks is reached, so the count of chunks really sent is used
    // here.
    EXPECT_EQ(next['M'], mainChunks);
}

}  // namespace
}  // namespace qs::test
