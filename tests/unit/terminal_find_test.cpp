/*
 * Checks text search at two levels: the plain function findInText, and the find bar that drives it
 * from buttons and keys. The bar's tests watch the Select edits of the memo, so a match is judged
 * by the position and length selected there. Each search goes on from the previous match, so the
 * order of clicks matters.
 */
#include "terminal/terminal_find.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/scripted_shell.h"

namespace qs::test {
namespace {

TEST(FindInTextTest, ForwardBackwardWrapAndCase) {
    struct Case {
        const char* text;
        const char* needle;
        std::size_t from;
        bool forward, matchCase;
        std::optional<std::size_t> at;
    };
    // The candidates in "ok OK Ok" start at 0, 3 and 6. Forward, a match at from itself counts;
    // backward, the nearest one before from is taken. An empty needle finds nothing.
    const Case cases[] = {
        {"ok OK Ok", "ok", 0, true, false, 0},         {"ok OK Ok", "ok", 1, true, false, 3},
        {"ok OK Ok", "ok", 1, true, true, 0},   // wraps to the only exact match
        {"ok OK Ok", "OK", 7, true, false, 0},  // past the last: wraps
        {"ok OK Ok", "ok", 8, false, false, 6},        {"ok OK Ok", "ok", 5, false, false, 3},
        {"ok OK Ok", "Ok", 5, false, true, 6},  // none before: wraps to the end
        {"line\r\nline", "E\r\nL", 0, true, false, 3}, {"abc", "", 0, true, false, std::nullopt},
        {"abc", "abcd", 0, true, false, std::nullopt}, {"abc", "x", 0, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle + " from " + std::to_string(c.from));
        EXPECT_EQ(findInText(c.text, c.needle, c.from, c.forward, c.matchCase), c.at);
    }
}

struct FindBarTest : ::testing::Test {
    MainControls ui;
    ScriptedShell shell;
    TerminalFind find{ui, shell};
    std::vector<Memo::Edit> selections;
    int rowChanges = 0;
    FindBarTest() {
        find.onRowsChanged = [this] { ++rowChanges; };
        ui.Memo1.observeEdits([this](const Memo::Edit& e) {
            if (e.kind == Memo::Edit::Kind::Select) selections.push_back(e);
        });
        // The matches for "hello" start at 0, 7 and 13, as the line break counts as two
        // characters.
        ui.Memo1.append("Hello\r\nhello HELLO");
    }
};

TEST_F(FindBarTest, NextAndPreviousSelectTheMatchesInTurn) {
    EXPECT_FALSE(find.shown());
    find.Find1Click();
    EXPECT_TRUE(find.shown());
    EXPECT_TRUE(ui.FindNextButton.visible());
    EXPECT_EQ(rowChanges, 1);
    ui.FindEdit.setText("hello");
    char enter = '\r';
    find.FindEditKeyPress(enter);
    // Setting the key to zero marks it as handled.
    EXPECT_EQ(enter, 0);
    find.FindNextButtonClick();
    find.FindNextButtonClick();
    find.FindNextButtonClick();  // wraps
    find.FindPreviousButtonClick();
    ASSERT_EQ(selections.size(), 5u);
    // Enter finds 0, three clicks on next give 7, 13 and, wrapped, 0, and previous wraps back to
    // 13.
    const std::size_t expected[] = {0, 7, 13, 0, 13};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(selections[i].position, expected[i]) << i;
        EXPECT_EQ(selections[i].count, 5u);
    }

    find.FindCaseButtonClick();
    EXPECT_EQ(ui.FindCaseButton.caption(), "Match case");
    ui.FindEdit.setText("HELLO");
    find.FindNextButtonClick();
    // With case matching on, the search wraps round to the same word; without it, position 0 would
    // come next.
    EXPECT_EQ(selections.back().position, 13u);
}

TEST_F(FindBarTest, NothingFoundBeepsAndMarksTheFieldAndEscCloses) {
    find.Find1Click();
    ui.FindEdit.setText("absent");
    find.FindNextButtonClick();
    EXPECT_EQ(shell.beeps(), 1);
    EXPECT_EQ(ui.FindEdit.colour(), TerminalFind::kNotFound);
    EXPECT_TRUE(selections.empty());
    ui.FindEdit.setText("hello");
    find.FindNextButtonClick();
    EXPECT_EQ(ui.FindEdit.colour(), Colour::buttonFace());

    char esc = 0x1B;
    find.FindEditKeyPress(esc);
    EXPECT_EQ(esc, 0);
    EXPECT_FALSE(find.shown());
    EXPECT_FALSE(ui.FindCloseButton.visible());
}

}  // namespace
}  // namespace qs::test
