// The terminal's tools in the Qt window: their menu items, the send line
// typed into with real keys, and Ctrl+F.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/gui_fixture.h"

namespace qs::test {
namespace {

using TerminalToolsGui = GuiFixture;

// Looks up the focused widget anew for each character, so the caller must first wait until the
// intended field has the focus. The key code is 0; only the text carries the character.
void typeInto(const QString& text) {
    for (QChar c : text) keyClick(QApplication::focusWidget(), 0, Qt::NoModifier, QString(c));
}

TEST_F(TerminalToolsGui, MenuItemsStartOffAndTheRowsHidden) {
    TForm1& f = *form;
    struct Case {
        const MenuItem* item;
        const char* text;
    };
    // In a Qt menu text, the part after the tab is shown as the shortcut, so it belongs to the
    // expected string.
    const Case cases[] = {{&f.Timestamps1, "Timestamps"},
                          {&f.Sendline1, "Send line"},
                          {&f.Sendpacing1, "Send pacing..."},
                          {&f.Find1, "Find...\tCtrl+F"},
                          {&f.Saveterminal1, "Save terminal..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->name());
        QAction* a = window->actionFor(*c.item);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromLatin1(c.text));
        EXPECT_TRUE(a->isEnabled());
        EXPECT_FALSE(a->isChecked());
    }
    for (const Control* c : {static_cast<const Control*>(&f.SendLineEdit), static_cast<const Control*>(&f.FindEdit)})
        EXPECT_FALSE(widget(*c)->isVisible()) << c->name();

    window->actionFor(f.Timestamps1)->trigger();
    EXPECT_TRUE(window->actionFor(f.Timestamps1)->isChecked());
    EXPECT_TRUE(f.terminal.timestamps());
}

TEST_F(TerminalToolsGui, SendLineTypedAndSentWithEnterThenRecalledWithUp) {
    ASSERT_TRUE(openPort());
    // Taken before the row opens, to check that the terminal gives up exactly one row's height and
    // gets it back at the end.
    const int memoHeight = widget(form->Memo1)->height();
    window->actionFor(form->Sendline1)->trigger();
    auto* edit = widgetAs<QLineEdit>(form->SendLineEdit);
    ASSERT_NE(edit, nullptr);
    // Being visible is not enough: the keys below go to whichever widget has the focus.
    ASSERT_TRUE(pumpQt([&] { return edit->isVisible() && QApplication::focusWidget() == edit; }));
    EXPECT_EQ(widget(form->Memo1)->height(), memoHeight - TerminalTools::kRowHeight);
    // QRect::bottom() is the last row inside the rectangle, so + 1 is the first one below the memo
    // and + 2 is the gap above the edit. A memo at y 10 with height 100 has bottom 109, which puts
    // the edit at 112.
    EXPECT_EQ(edit->y(), widget(form->Memo1)->geometry().bottom() + 1 + 2);
    EXPECT_TRUE(widgetAs<QPushButton>(form->SendLineButton)->isVisible());
    EXPECT_EQ(widgetAs<QComboBox>(form->SendLineModeBox)->currentText(), "Text + CR");

    chip().clearLog();
    typeInto("R");
    EXPECT_EQ(form->SendLineEdit.text(), "R");
    keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
    // The field is cleared before the key click returns, while the bytes reach the chip later and
    // have to be waited for. In "Text + CR" mode, R arrives as "R\r".
    EXPECT_EQ(edit->text(), "");
    ASSERT_TRUE(pumpQt([&] { return chipReceived() == "R\r"; })) << chipReceived();

    keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(edit->text(), "R");
    // Going down past the newest entry brings back the empty line.
    keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(edit->text(), "");

    window->actionFor(form->Sendline1)->trigger();
    ASSERT_TRUE(pumpQt([&] { return !edit->isVisible(); }));
    EXPECT_EQ(widget(form->Memo1)->height(), memoHeight);
}

TEST_F(TerminalToolsGui, CtrlFInTheTerminalOpensFindAndSendsNothing) {
    ASSERT_TRUE(openPort());
    form->terminal.AddTerminalLine("find me here");
    QWidget* memo = widget(form->Memo1);
    memo->setFocus();
    ASSERT_TRUE(pumpQt([&] { return QApplication::focusWidget() == memo; }));
    // From here on the log must stay empty: the final check covers Ctrl+F, the search text, Enter
    // and Escape together.
    chip().clearLog();
    keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    auto* find = widgetAs<QLineEdit>(form->FindEdit);
    ASSERT_TRUE(pumpQt([&] { return find->isVisible() && QApplication::focusWidget() == find; }));

    typeInto("ME");
    keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, "\r");
    auto* text = dynamic_cast<QPlainTextEdit*>(memo);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textCursor().selectedText(), "me");
    // "find " takes positions 0 to 4, so the match starts at 5. Typing "ME" selects "me", so the
    // search ignores case.
    EXPECT_EQ(text->textCursor().selectionStart(), 5);

    keyClick(QApplication::focusWidget(), Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(find->isVisible());
    // The condition is never true, so this runs the event loop for the full 20 ms and gives a
    // wrongly sent byte time to reach the chip before the check.
    pumpQt([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(chipReceived(), "");
}

}  // namespace
}  // namespace qs::test
