// The window's own keys (Ctrl+R, the Ctrl+Alt colour cycle) pressed as a
// keyboard presses them: every key, the modifiers included, arrives as a key
// press of its own at the focused widget, whatever that widget is.
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <vector>

#include "gui/gui_fixture.h"
#include "scenario/hex_files.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

Qt::KeyboardModifier modifierOf(int key) {
    switch (key) {
        case Qt::Key_Control:
            return Qt::ControlModifier;
        case Qt::Key_Alt:
            return Qt::AltModifier;
        case Qt::Key_Shift:
            return Qt::ShiftModifier;
        default:
            return Qt::NoModifier;
    }
}

// A keyboard: key presses and releases go to QApplication::focusWidget(),
// each carrying the modifiers held before it, as X11 reports them (a
// modifier's own press does not yet carry itself). The events are built in
// the same place each time, as the window system builds them.
class Keyboard {
public:
    void press(int key, const QString& text = {}, bool autoRepeat = false) {
        send(QEvent::KeyPress, key, text, autoRepeat);
        held_ |= modifierOf(key);
    }
    void release(int key) {
        send(QEvent::KeyRelease, key, {}, false);
        held_ &= ~Qt::KeyboardModifiers(modifierOf(key));
    }
    // Presses the keys in order, then lets go of them in reverse order.
    void chord(const std::vector<int>& keys) {
        for (int k : keys) press(k);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) release(*k);
    }

private:
    void send(QEvent::Type type, int key, const QString& text, bool autoRepeat) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no widget has the keyboard";
        QKeyEvent e(type, key, held_, text, autoRepeat);
        QApplication::sendEvent(target, &e);
    }
    Qt::KeyboardModifiers held_;
};

class WindowKeysTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        ASSERT_TRUE(openPort());
        window->activateWindow();
        ASSERT_TRUE(pumpQt([&] { return QApplication::activeWindow() == window.get(); }));
    }

    // Gives `c`'s widget the keyboard, as a click or Tab would.
    void focus(const Control& c) {
        QWidget* w = widget(c);
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(pumpQt([&] { return QApplication::focusWidget() == w; })) << c.name();
    }

    // A load through the Load button, so that RELOAD has a file and is
    // enabled.
    void loadOnce() {
        writeTextFile(hexPath(), hexImage(pattern(64)));
        load();
        ASSERT_TRUE(fileLoaderEnded(5s));
        ASSERT_TRUE(pumpQt([&] { return !form->state.Busy; }));
        ASSERT_TRUE(form->ReloadButton.enabled());
    }

    std::string hexPath() const { return startFolder + "/keys.hex"; }
    void load() {
        shell.answerFile(hexPath());
        form->LoadButton.onClick();
    }

    bool shows(const std::string& part) const { return terminalText().find(part) != std::string::npos; }

    Keyboard keyboard;
};

// Ctrl+R starts RELOAD wherever the keyboard is; the key then goes on, so
// in the terminal it is also typed (0x12 to the chip).
TEST_F(WindowKeysTest, CtrlRStartsReloadWhereverTheFocusIs) {
    loadOnce();
    struct Case {
        const Control* control;
        bool typesTheKey;
    };
    TForm1& f = *form;
    const Case cases[] = {
        {&f.Range_Begin, false},
        {&f.Register_ACON, false},
        {&f.ClearButton, false},
        {&f.Memo1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->name());
        focus(*c.control);
        form->terminal.ClearTerminal();
        chip().clearLog();

        keyboard.press(Qt::Key_Control);
        keyboard.press(Qt::Key_R);
        // RELOAD runs up to handing the file to its loader before the key
        // press returns.
        EXPECT_TRUE(shows("Getting the loader...\r\nClearing the flash...\r\nReloading the file...")) << terminalText();
        keyboard.release(Qt::Key_R);
        keyboard.release(Qt::Key_Control);

        ASSERT_TRUE(fileLoaderEnded(5s));
        ASSERT_TRUE(pumpQt([&] { return !form->state.Busy; }));
        const auto log = chip().log();
        ASSERT_FALSE(log.commands.empty());
        EXPECT_EQ(log.commands.front(), "K");
        if (c.typesTheKey) {
            EXPECT_TRUE(pumpQt([&] { return chipReceived().find('\x12') != std::string::npos; }));
        }
    }
}

// Ctrl+R while the button reads CANCEL does nothing: the load goes on.
TEST_F(WindowKeysTest, CtrlRDuringALoadCancelsNothing) {
    loadOnce();
    chip().setFaults({.replyDelay = 20ms});  // a load that lasts a while
    load();
    ASSERT_TRUE(pumpQt([&] { return form->ReloadButton.caption() == "CANCEL"; }));
    focus(form->Range_End);
    keyboard.chord({Qt::Key_Control, Qt::Key_R});
    ASSERT_TRUE(fileLoaderEnded(10s));
    EXPECT_FALSE(shows("Operation cancelled.")) << terminalText();
    EXPECT_TRUE(shows("Done loading file.")) << terminalText();
}

// One Ctrl+Alt+Q at a human pace: the Alt key's own press comes with Ctrl
// held and steps the colour, Q steps it again; each auto-repeat of Q while
// both are held steps it once more.
TEST_F(WindowKeysTest, CtrlAltChordStepsTheColourOnEveryKeyDownWhileBothAreHeld) {
    TForm1& f = *form;
    for (const Control* c : {static_cast<const Control*>(&f.Memo1), static_cast<const Control*>(&f.Range_Begin),
                             static_cast<const Control*>(&f.ClearButton)}) {
        SCOPED_TRACE(c->name());
        focus(*c);
        const int start = form->ColourIndex;
        auto expectSteps = [&](int steps) {
            const int last = (start + steps - 1) % 18;
            EXPECT_EQ(form->ColourIndex, (start + steps) % 18);
            EXPECT_EQ(window->client()->palette().color(QPalette::Window),
                      QColor(TForm1::ColourTable[last].r, TForm1::ColourTable[last].g, TForm1::ColourTable[last].b));
        };

        keyboard.chord({Qt::Key_Control, Qt::Key_Alt, Qt::Key_Q});
        expectSteps(2);

        keyboard.press(Qt::Key_Control);
        keyboard.press(Qt::Key_Alt);
        keyboard.press(Qt::Key_Q);
        keyboard.press(Qt::Key_Q, {}, true);
        keyboard.press(Qt::Key_Q, {}, true);
        keyboard.release(Qt::Key_Q);
        keyboard.release(Qt::Key_Alt);
        keyboard.release(Qt::Key_Control);
        expectSteps(2 + 4);

        // Ctrl alone, or Alt alone, changes nothing.
        keyboard.chord({Qt::Key_Control, Qt::Key_Q});
        keyboard.chord({Qt::Key_Alt, Qt::Key_Q});
        expectSteps(2 + 4);
    }
}

}  // namespace
}  // namespace qs::test
