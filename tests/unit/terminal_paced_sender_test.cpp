#include <string>
#include <vector>

#include "hexload/busy_state.h"
#include "support/fake_terminal_clock.h"
#include "terminal/paced_sender.h"
#include "terminal_fixture.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

TEST(PauseAfterTest, LineDelayAfterALineEndCharacterDelayOtherwiseNoneAtTheEnd) {
    const Pacing p{3ms, 20ms};
    const std::string bytes = "a\r\nb\rc\n";
    const std::chrono::milliseconds expected[] = {3ms, 3ms, 20ms, 3ms, 20ms, 3ms, 0ms};
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(pauseAfter(bytes, i, p), expected[i]) << i;
    EXPECT_TRUE((Pacing{}).off());
    EXPECT_FALSE((Pacing{0ms, 1ms}).off());
}

struct PacedSenderTest : TerminalFixture {
    FakeTerminalClock clock;
    BusyState busy{ui, state};
    std::vector<std::pair<std::chrono::milliseconds, char>> sent;  // time since start, byte
    std::function<void()> afterByte;

    std::unique_ptr<PacedSender> start(std::string bytes, Pacing pacing, bool progress) {
        PacedSender::Links links{main, terminal, busy, clock, [this](std::uint8_t b) {
                                     sent.emplace_back(clock.elapsed(), static_cast<char>(b));
                                     if (afterByte) afterByte();
                                     return true;
                                 }};
        return std::make_unique<PacedSender>(std::move(links), std::move(bytes), pacing, progress);
    }
};

TEST_F(PacedSenderTest, EachByteGoesAfterItsPauseInsideTheBusyState) {
    bool busyWhileSending = true;
    afterByte = [&] { busyWhileSending = busyWhileSending && state.Busy.load(); };
    auto sender = start("ab\ncd", Pacing{2ms, 50ms}, true);
    sender->waitServing(main);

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

TEST_F(PacedSenderTest, ProgressReplacesOnlyItsOwnLine) {
    terminal.ShowProgressLine(PacedSender::progressLine(1));
    terminal.ShowProgressLine(PacedSender::progressLine(2));
    EXPECT_EQ(shown(), "Sending file: 2 %");
    // Received text continues the line, digits and blanks too (an echo of
    // the file): the line is no longer ours.
    for (const char* echo : {"echo", "12 3", "%"}) {
        SCOPED_TRACE(echo);
        terminal.ClearTerminal();
        terminal.ShowProgressLine(PacedSender::progressLine(2));
        route(echo);
        terminal.ShowProgressLine(PacedSender::progressLine(3));
        EXPECT_EQ(shown(), "Sending file: 2 %" + std::string(echo) + "\r\nSending file: 3 %");
    }
}

}  // namespace
}  // namespace qs::test
