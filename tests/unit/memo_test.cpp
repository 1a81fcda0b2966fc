// The terminal's text model: which lines an edit of the last lines takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace qs::test {
namespace {

TEST(MemoTest, ReplaceLastLinesTakesWholeLinesEndedByCrLfPairs) {
    struct Case {
        std::string before;
        std::size_t lines;
        std::string after;  // the replaced lines are "X"
    };
    const Case cases[] = {
        {"a\r\nb\r\nc", 1, "a\r\nb\r\nX"},
        {"a\r\nb\r\nc", 2, "a\r\nX"},
        {"a\r\nb\r\n", 2, "a\r\nX"},       // the empty last line is one
        {"a\r\nb", 5, "X"},                // fewer lines than asked: all
        {"a\r\r\nb", 2, "X"},              // a lone CR ends no line
        {"a\n\r\nb\r\nc", 2, "a\n\r\nX"},  // nor a lone LF
        {"\r\nb", 2, "X"},
        {"", 2, "X"},
        {"a\r\nb", 0, "a\r\nX"},  // at least the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before) + " lines " + std::to_string(c.lines));
        Memo memo("Memo1");
        memo.append(c.before);
        std::vector<Memo::Edit> edits;
        memo.observeEdits([&](const Memo::Edit& e) { edits.push_back(e); });
        memo.replaceLastLines(c.lines, "X");
        EXPECT_EQ(memo.text(), c.after);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_EQ(edits[0].kind, Memo::Edit::Kind::ReplaceLastLines);
        EXPECT_EQ(edits[0].text, "X");
        EXPECT_EQ(edits[0].count, std::max<std::size_t>(c.lines, 1));
    }
}

}  // namespace
}  // namespace qs::test
