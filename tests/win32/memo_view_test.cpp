// The Win32 terminal following the Memo in coalesced catch-ups: whatever
// the edits and wherever the catch-ups fall, the control ends with the
// Memo's text as shownText shows it, a CR LF pair as a line break however
// the pair came together or was cut apart.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/scripted_shell.h"
#include "win32/main_thread_pump.h"
#include "win32/main_window.h"
#include "win32/memo_view.h"
#include "win32/screen_metrics.h"

namespace qs::win32 {
namespace {

// One window serves all the tests, so each test begins by emptying the Memo and bringing the
// control up to date.
class MemoViewTest : public ::testing::Test {
protected:
    // The order matters: each object is built on those before it, from the main thread's queue up
    // to the view that shows Memo1.
    static void SetUpTestSuite() {
        main_ = new MainThread;
        pump_ = new MainThreadPump(*main_);
        shell_ = new test::ScriptedShell;
        form_ = new TForm1(*main_, *shell_, screenMetrics());
        // Closing the form must not end the test process, so the call that would do it is replaced
        // by one that does nothing.
        form_->endProcess = [](int) {};
        window_ = new MainWindow(*form_, *pump_);
        ShowWindow(window_->hwnd(), SW_SHOWNORMAL);
        // The pointer stays null if there is no such view, and SetUp then skips each test instead
        // of using it.
        view_ = dynamic_cast<MemoView*>(window_->viewFor(form_->Memo1));
    }
    void SetUp() override {
        if (!view_) GTEST_SKIP() << "no window can be made here (Wine without a display)";
        form_->Memo1.clear();
        view_->catchUp();
    }
    static std::wstring controlText() {
        // The length leaves out the closing zero, which GetWindowTextW also writes, hence the
        // extra place. The resize then cuts the string to the characters really copied.
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(view_->hwnd())) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(view_->hwnd(), text.data(), static_cast<int>(text.size()))));
        return text;
    }
    // Left for the process's end, as the program leaves its window.
    static inline MainThread* main_ = nullptr;
    static inline MainThreadPump* pump_ = nullptr;
    static inline test::ScriptedShell* shell_ = nullptr;
    static inline TForm1* form_ = nullptr;
    static inline MainWindow* window_ = nullptr;
    static inline MemoView* view_ = nullptr;
};

std::string lines(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of the chip's output\r\n";
    return text;
}

TEST_F(MemoViewTest, EndsWithTheMemosTextWhereverTheCatchUpsFall) {
    using Step = std::function<void(Memo&)>;
    // Steps between two of these reach the control together; leaving one out or adding one moves
    // the point where the edits are joined.
    const Step catchUp = [](Memo&) { view_->catchUp(); };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::wstring shown;  // empty: shownText of the Memo's text
    };
    // Lone control codes show as the letter 64 above them: CR (13) as M, LF (10) as J. A CR at the
    // end of one catch-up therefore already stands as M when its LF arrives, and must be turned
    // into a line break. Cutting 3 characters from "ab", CR, LF, "cd" leaves the LF alone, so it
    // changes from half a line break to J.
    const Case cases[] = {
        {"CR, then LF in a later catch-up",
         {[](Memo& m) { m.append("abc\r"); }, catchUp, [](Memo& m) { m.append("\ndef"); }},
         L"abc\r\ndef"},
        {"CR and LF in one catch-up", {[](Memo& m) { m.append("abc\r"); m.append("\ndef"); }}, L"abc\r\ndef"},
        {"a lone CR and LF", {[](Memo& m) { m.append("a\rb\nc"); }}, L"aMbJc"},
        {"control codes by their letters", {[](Memo& m) { m.append("\x01\x1b\t\x7f"); }}, L"A[\t?"},
        {"last line replaced, progress",
         {[](Memo& m) { m.append("Loading\r\n10%"); }, catchUp, [](Memo& m) { m.replaceLastLine("20%"); },
          [](Memo& m) { m.replaceLastLine("30%"); }},
         L"Loading\r\n30%"},
        {"last lines replaced",
         {[](Memo& m) { m.append("a\r\nb\r\nc"); }, catchUp, [](Memo& m) { m.replaceLastLines(2, "x\r\ny"); }},
         L"a\r\nx\r\ny"},
        {"a cut between CR and LF leaves a lone LF",
         {[](Memo& m) { m.append("ab\r\ncd"); }, catchUp, [](Memo& m) { m.cutFront(3); }},
         L"Jcd"},
        {"cut and appended in one catch-up",
         {[](Memo& m) { m.append(lines(50)); }, catchUp,
          [](Memo& m) {
              // The 50 lines on show are 1490 characters. The cut takes 1000 of them, so the
              // control keeps a part of its old text while new text is still to be added.
              m.append(lines(20));
              m.cutFront(1000);
              m.append("tail");
          }},
         {}},
        {"everything shown cut, twice over",
         {[](Memo& m) { m.append(lines(10)); }, catchUp,
          [](Memo& m) {
              // Only 290 characters are on show, so the first cut removes them all and goes on
              // into text the control never had; the second falls wholly on such text.
              m.append(lines(400));
              m.cutFront(5000);
              m.cutFront(5000);
          }},
         {}},
        {"cleared, then new text",
         {[](Memo& m) { m.append(lines(5)); }, catchUp,
          [](Memo& m) {
              m.clear();
              m.append("fresh\r");
          }},
         L"freshM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Memo& memo = form_->Memo1;
        memo.clear();
        view_->catchUp();
        for (const Step& step : c.steps) step(memo);
        view_->catchUp();
        // Cases built from many lines give no text of their own and are compared with shownText of
        // what the Memo holds at the end.
        const std::wstring want = c.shown.empty() ? shownText(memo.text()) : c.shown;
        EXPECT_EQ(controlText(), want);
    }
}

TEST_F(MemoViewTest, AutoScrollPutsTheCaretAtTheEndAndFindSelectsOnTheNewText) {
    Memo& memo = form_->Memo1;
    // 200 lines are more than the window shows at once, so the first visible line can be above 0
    // only if the control has scrolled.
    memo.append(lines(200));
    memo.caretToEnd();
    view_->catchUp();
    DWORD start = 0, end = 0;
    SendMessageW(view_->hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Start and end are equal, so this is a caret without a selection. Memo and control positions
    // agree because each CR LF pair takes two characters in both.
    EXPECT_EQ(start, memo.text().size());
    EXPECT_EQ(end, memo.text().size());
    EXPECT_GT(SendMessageW(view_->hwnd(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // Text not yet shown is shown before the selection is made on it.
    memo.append("needle");
    // There is no catch-up call before this: select has to bring the control up to date itself, or
    // the six characters would lie beyond its text.
    memo.select(memo.text().size() - 6, 6);
    SendMessageW(view_->hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(controlText().substr(start, end - start), L"needle");
}

}  // namespace
}  // namespace qs::win32
