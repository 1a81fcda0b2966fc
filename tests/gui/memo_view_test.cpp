// The terminal view: the document always shows exactly the Memo's text,
// however the edits cut through lines and CR LF pairs.
#include "qt/memo_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <random>
#include <string>
#include <thread>

#include "qt/core.h"
#include "qt/main_thread_pump.h"

namespace qs::test {
namespace {

using qt::renderTerminalText;

// Turns a UTF-16 literal into a QString, so the expected texts can be written in the table with
// their Unicode characters.
QString shown(const char16_t* s) { return QString::fromUtf16(s); }

TEST(TerminalTextTest, ShowsEveryByteAsOneCharacterAndPairsAsLineBreaks) {
    struct Case {
        // A std::string carries its length, so the row that starts with a zero byte keeps its four
        // bytes. As a plain C string it would end before the first of them.
        std::string text;
        const char16_t* expected;
    };
    // A control code shows as the character whose code differs from it in bit 0x40: 0x01 gives
    // 0x41, A; 0x1b gives 0x5b, the bracket; 0x7f gives 0x3f, the question mark. CR and LF follow
    // the same rule unless they stand together as a pair.
    const Case cases[] = {
        {"abc\r\ndef", u"abc\ndef"},
        {"a\rb", u"aMb"},        // a lone CR: ^M
        {"a\nb", u"aJb"},        // a lone LF: ^J
        {"a\n\r\nb", u"aJ\nb"},  // LF, then a pair
        {"a\r\r\n", u"aM\n"},    // CR, then a pair
        {"x\ty", u"x\ty"},       // Tab is spacing
        {std::string("\x00\x01\x1b\x7f", 4), u"@A[?"},
        {"\xe9\xa0\xff", u"\u00E9\u00A0\u00FF"},  // Latin-1
        {"\x80\x9f", u"\uFFFD\uFFFD"},            // C1 codes
    };
    for (const Case& c : cases) EXPECT_EQ(renderTerminalText(c.text), shown(c.expected)) << c.text;
}

class MemoViewTest : public ::testing::Test {
protected:
    // Compares the view, built up edit by edit, with a fresh rendering of the whole text.
    // PrintToString writes CR and LF as escapes, so a failure message shows where they are.
    void expectShown() const {
        EXPECT_EQ(view.toPlainText(), renderTerminalText(memo.text()))
            << "model text: " << ::testing::PrintToString(memo.text());
    }
    Memo memo{"Memo1"};
    // Declared after memo because it is built on it: members are constructed in this order and
    // destroyed in reverse, so the view is gone before its memo.
    qt::MemoView view{memo, nullptr};
};

TEST_F(MemoViewTest, EditsKeepTheDocumentEqualToTheText) {
    struct Step {
        const char* what;
        std::function<void(Memo&)> edit;
    };
    // The steps share one memo and their order matters. Before the cuts the text is first, second,
    // 3rd, fourth and fifth on five lines. Cutting 3 leaves "st", cutting 4 takes "st" with its CR
    // LF, and cutting 7 takes "second" and the CR, so the LF left at the front turns from half a
    // break into a visible J.
    const Step steps[] = {
        {"append lines", [](Memo& m) { m.append("first\r\nsecond\r\nthi"); }},
        {"continue the last line", [](Memo& m) { m.append("rd"); }},
        {"replace the last line with lines", [](Memo& m) { m.replaceLastLine("3rd\r\nfourth\r"); }},
        {"LF after a CR at the end makes a pair", [](Memo& m) { m.append("\nfifth"); }},
        {"cut inside a line", [](Memo& m) { m.cutFront(3); }},
        {"cut a line and its break", [](Memo& m) { m.cutFront(4); }},
        {"cut between CR and LF", [](Memo& m) { m.cutFront(7); }},
        {"replace the last line with nothing", [](Memo& m) { m.replaceLastLine(""); }},
        {"lines again", [](Memo& m) { m.append("sixth\r\nseventh\r\r\neighth"); }},
        {"replace the last two lines", [](Memo& m) { m.replaceLastLines(2, "7th\r\n8th\r"); }},
        {"replace more lines than there are", [](Memo& m) { m.replaceLastLines(100, "all\r\nnew"); }},
        {"cut more than there is", [](Memo& m) { m.cutFront(1000); }},
        {"append after an empty text", [](Memo& m) { m.append("\n\r"); }},
        {"clear", [](Memo& m) { m.clear(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.edit(memo);
        expectShown();
    }
}

// Edits chosen at random over an alphabet of CR, LF and a letter, so that
// pairs form and break in every possible place.
TEST_F(MemoViewTest, RandomEditsKeepTheDocumentEqualToTheText) {
    // A fixed seed gives the same edits on every run with the same standard library, so a failing
    // step number can be reached again.
    std::mt19937 rng(20010322);
    auto randomText = [&](std::size_t maxLen) {
        // CR and LF stand in it twice each, which makes four characters in seven a possible half
        // of a line break.
        static constexpr char kAlphabet[] = {'a', '\r', '\n', '\r', '\n', 'b', '\x01'};
        std::string s(std::uniform_int_distribution<std::size_t>(0, maxLen)(rng), ' ');
        for (char& c : s) c = kAlphabet[std::uniform_int_distribution<std::size_t>(0, sizeof kAlphabet - 1)(rng)];
        return s;
    };
    for (int i = 0; i < 3000; ++i) {
        switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
            case 0:
                // Goes up to two characters past the end, so cutting everything and cutting too
                // much both occur, also on an empty memo.
                memo.cutFront(std::uniform_int_distribution<std::size_t>(0, memo.text().size() + 2)(rng));
                break;
            case 1:
                memo.replaceLastLine(randomText(6));
                break;
            case 2:
                // Clearing is kept rare, about six times in 3000 steps, so that the text has time
                // to grow between.
                if (i % 50 == 0) memo.clear();
                break;
            case 3:
                memo.replaceLastLines(std::uniform_int_distribution<std::size_t>(1, 4)(rng), randomText(8));
                break;
            default:
                memo.append(randomText(8));
                break;
        }
        // Stops at the first difference, so the step named is the one that caused it.
        ASSERT_EQ(view.toPlainText(), renderTerminalText(memo.text()))
            << "step " << i << ", text " << ::testing::PrintToString(memo.text());
    }
}

// Control codes show in inverse video; the text after one is plain again,
// also when it comes in a later edit.
TEST_F(MemoViewTest, ControlCodesAreMarkedAndOnlyThey) {
    memo.append("a\x01");
    memo.append("b\rc");
    // The lone CR before c is no line break, so the last line is the whole text and all of it is
    // replaced. The literal is in two parts because b and c are hex digits and would otherwise be
    // read into the \x01.
    memo.replaceLastLine(
        "a\x01"
        "bc\x1b");
    memo.append("d");
    ASSERT_EQ(view.toPlainText(), "aAbc[d");
    const QColor inverse = view.palette().color(QPalette::Active, QPalette::Text);
    QString marked;
    // characterCount() includes the closing paragraph mark, so the last position is one less: six
    // characters give positions 1 to 6.
    for (int pos = 1; pos <= view.document()->characterCount() - 1; ++pos) {
        QTextCursor c(view.document());
        c.setPosition(pos);  // the format of the character before pos
        // An unset background has no brush but still reports a colour, black, which may equal the
        // text colour. The style check keeps such plain characters out.
        if (c.charFormat().background().color() == inverse && c.charFormat().background().style() != Qt::NoBrush)
            marked += view.document()->characterAt(pos - 1);
    }
    EXPECT_EQ(marked, "A[");
}

TEST_F(MemoViewTest, CaretToEndPutsTheCaretAtTheEnd) {
    memo.append("one\r\ntwo\r\nthree");
    QTextCursor c = view.textCursor();
    // Moves the caret away from the end first, so the check cannot pass just because it was there
    // already.
    c.movePosition(QTextCursor::Start);
    view.setTextCursor(c);
    memo.caretToEnd();
    EXPECT_EQ(view.textCursor().position(), view.document()->characterCount() - 1);
    EXPECT_FALSE(view.textCursor().hasSelection());
}

// Repaints wait for their interval, but never longer: after a burst of
// edits the terminal paints again by itself.
TEST_F(MemoViewTest, ABurstOfEditsIsPaintedWhenTheIntervalIsOver) {
    view.show();
    for (int i = 0; i < 50; ++i) {
        memo.append("line\r\n");
        QApplication::processEvents();
    }
    // The view has its updates switched off while it waits. The limit of two seconds makes a view
    // that stays off fail the test instead of hanging it.
    QElapsedTimer waited;
    waited.start();
    while (!view.updatesEnabled() && waited.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(view.updatesEnabled());
}

TEST(MainThreadPumpTest, RunsHandOversFromTheEventLoopAndHoldsThemWhileABoxIsOpen) {
    MainThread main;
    qt::MainThreadPump pump(main);
    int ran = 0;
    // The thread is joined before any event runs, so postToMain cannot be waiting for its function
    // to finish, and the count changes on this thread without a lock.
    std::thread([&] { main.postToMain([&] { ++ran; }); }).join();
    QApplication::processEvents();
    EXPECT_EQ(ran, 1);

    pump.hold();
    std::thread([&] { main.postToMain([&] { ++ran; }); }).join();
    QApplication::processEvents();
    EXPECT_EQ(ran, 1);
    // The function posted during the hold was kept, not dropped: it runs after the release, with
    // no new post.
    pump.release();
    QApplication::processEvents();
    EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace qs::test
