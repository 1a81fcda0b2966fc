// The window on the simulated chip: opening the port through the view and
// typing into the terminal.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/gui_fixture.h"
#include "qt/memo_view.h"

namespace qs::test {
namespace {

constexpr std::chrono::milliseconds kSettle{100};

class SimPortTest : public GuiFixture {
protected:
    // Chooses SIM at 115200 in the dialog's lists (through the models, as
    // the preferences would) and clicks OPEN.
    void openSim() {
        auto& d = form->PortSelectionDialog;
        d.PortSelectionBox.addItem("SIM");
        d.PortSelectionBox.setItemIndex(static_cast<int>(d.PortSelectionBox.items().size()) - 1);
        d.BaudSelectionBox.setItemIndex(0);  // "115200"
        click(widget(form->OpenPortButton));
        ASSERT_TRUE(pumpQt([&] { return form->serial.portOpen(); }));
    }
    QPlainTextEdit* memo() const { return widgetAs<QPlainTextEdit>(form->Memo1); }
};

TEST_F(SimPortTest, OpenShowsThePortGreenAndEnablesTheOperations) {
    openSim();
    auto* status = widgetAs<QLabel>(form->Label_PortSetting);
    EXPECT_EQ(status->text(), "Port SIM at baudrate 115200");
    EXPECT_EQ(status->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 128, 0));
    for (const Control* c :
         {static_cast<const Control*>(&form->Memo1), static_cast<const Control*>(&form->LoaderButton),
          static_cast<const Control*>(&form->LoadButton), static_cast<const Control*>(&form->RunButton),
          static_cast<const Control*>(&form->Register_LB), static_cast<const Control*>(&form->Label_DTRSET),
          static_cast<const Control*>(&form->ClosePortButton)})
        EXPECT_TRUE(widget(*c)->isEnabled()) << c->name();
    EXPECT_FALSE(widget(form->OpenPortButton)->isEnabled());
    EXPECT_FALSE(widget(form->ReloadButton)->isEnabled());  // no hex file loaded yet
    EXPECT_TRUE(window->actionFor(form->MemoryType1)->isEnabled());

    click(widget(form->ClosePortButton));
    ASSERT_TRUE(pumpQt([&] { return widget(form->OpenPortButton)->isEnabled(); }));
    EXPECT_EQ(status->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_FALSE(widget(form->Memo1)->isEnabled());
}

// Each key that types a character goes to the port as one byte; the
// terminal shows nothing of it until the chip's echo comes back.
TEST_F(SimPortTest, TypedKeysGoToThePortAndShowOnlyByTheirEcho) {
    openSim();
    pumpQt([] { return false; }, kSettle);  // whatever the open brings

    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::string sent;
    };
    const Case cases[] = {
        {"letter", Qt::Key_A, Qt::NoModifier, "a", "a"},
        {"Latin-1 letter", Qt::Key_Eacute, Qt::NoModifier, QString(QChar(0xE9)), "\xe9"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", "\t"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", "\b"},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, {}, "\x03"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b"},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
        {"arrow", Qt::Key_Left, Qt::NoModifier, {}, ""},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", ""},
    };
    QPlainTextEdit* view = memo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pumpQt([] { return false; }, kSettle);
        chip().clearLog();
        const std::string before = terminalText();
        const QString shownBefore = view->toPlainText();
        QWidget* focusBefore = window->focusWidget();

        keyClick(view, c.key, c.mods, c.text);
        EXPECT_EQ(terminalText(), before);
        EXPECT_EQ(view->toPlainText(), shownBefore);
        EXPECT_EQ(window->focusWidget(), focusBefore);  // Tab is typed, not a focus move

        if (c.sent.empty()) {
            pumpQt([] { return false; }, kSettle);
            EXPECT_EQ(chipReceived(), "");
            continue;
        }
        EXPECT_TRUE(pumpQt([&] { return chipReceived() == c.sent; })) << chipReceived();
    }

    // The chip echoes what is typed at its prompt.
    chip().clearLog();
    const std::size_t before = terminalText().size();
    keyClick(view, Qt::Key_Z, Qt::NoModifier, "z");
    ASSERT_TRUE(pumpQt([&] { return terminalText().size() > before; }));
    EXPECT_EQ(terminalText().back(), 'z');
    EXPECT_EQ(view->toPlainText(), qt::renderTerminalText(terminalText()));
}

}  // namespace
}  // namespace qs::test
