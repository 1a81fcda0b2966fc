// The window's own keys (Ctrl+R, the Ctrl+Alt colour cycle) pressed as a
// keyboard presses them: every key, the modifiers included, arrives as a key
// press of its own at the focused widget, whatever that widget is. A key the
// window takes goes no further: not into an edit, not to the chip.
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>
#include <string_view>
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

    // Types x and Backspace (which leaves the chip's command line as it
    // was) in the terminal and waits until the chip has them; returns what
    // the chip received before them: every byte that earlier keys sent.
    std::string receivedUpToMarker() {
        focus(form->Memo1);
        keyboard.press(Qt::Key_X, QStringLiteral("x"));
        keyboard.release(Qt::Key_X);
        keyboard.press(Qt::Key_Backspace);
        keyboard.release(Qt::Key_Backspace);
        EXPECT_TRUE(pumpQt([&] { return chipReceived().ends_with(kMarker); })) << chipReceived();
        const std::string received = chipReceived();
        return received.substr(0, received.size() - kMarker.size());
    }
    static constexpr std::string_view kMarker = "x\b";

    Keyboard keyboard;
};

// Ctrl+R starts RELOAD wherever the keyboard is, and is the window's: its
// byte (0x12) is neither sent from the terminal nor typed into an edit.
TEST_F(WindowKeysTest, CtrlRStartsReloadWhereverTheFocusIsAndGoesNoFurther) {
    loadOnce();
    TForm1& f = *form;
    for (const Control* c : {static_cast<const Control*>(&f.Range_Begin), static_cast<const Control*>(&f.Register_ACON),
                             static_cast<const Control*>(&f.ClearButton), static_cast<const Control*>(&f.Memo1)}) {
        SCOPED_TRACE(c->name());
        focus(*c);
        const std::string rangeBegin = form->Range_Begin.text();
        form->terminal.ClearTerminal();
        chip().clearLog();

        keyboard.press(Qt::Key_Control);
        keyboard.press(Qt::Key_R, QStringLiteral("\x12"));
        // RELOAD runs up to handing the file to its loader before the key
        // press returns.
        EXPECT_TRUE(shows("Getting the loader...\r\nClearing the flash...\r\nReloading the file...")) << terminalText();
        keyboard.release(Qt::Key_R);
        keyboard.release(Qt::Key_Control);

        ASSERT_TRUE(fileLoaderEnded(5s));
        ASSERT_TRUE(pumpQt([&] { return !form->state.Busy; }));
        EXPECT_EQ(chip().log().commands, (std::vector<std::string>{"K", "L"}));
        EXPECT_EQ(receivedUpToMarker().find('\x12'), std::string::npos);
        EXPECT_EQ(form->Range_Begin.text(), rangeBegin);
    }
}

// Ctrl+R while the button reads CANCEL does nothing: the load goes on. The
// key is still the window's shortcut, so the terminal does not send it
// into the load either.
TEST_F(WindowKeysTest, CtrlRDuringALoadCancelsNothingAndSendsNothing) {
    loadOnce();
    for (const Control* c :
         {static_cast<const Control*>(&form->Range_End), static_cast<const Control*>(&form->Memo1)}) {
        SCOPED_TRACE(c->name());
        chip().setFaults({.replyDelay = 20ms});  // a load that lasts a while
        form->terminal.ClearTerminal();
        chip().clearLog();
        load();
        ASSERT_TRUE(pumpQt([&] { return form->ReloadButton.caption() == "CANCEL"; }));
        focus(*c);
        keyboard.chord({Qt::Key_Control, Qt::Key_R});
        ASSERT_TRUE(fileLoaderEnded(10s));
        ASSERT_TRUE(pumpQt([&] { return !form->state.Busy; }));
        EXPECT_FALSE(shows("Operation cancelled.")) << terminalText();
        EXPECT_TRUE(shows("Done loading file.")) << terminalText();
        chip().setFaults({});
        EXPECT_EQ(receivedUpToMarker().find('\x12'), std::string::npos);
    }
}

// Ctrl and Alt pressed as keys of their own, then Q: one colour step for
// each press of Q, auto-repeats included, and none for the modifiers' own
// presses, wherever the focus is. Q is not typed into an edit nor sent.
TEST_F(WindowKeysTest, CtrlAltChordStepsTheColourOncePerKeyPress) {
    TForm1& f = *form;
    for (const Control* c : {static_cast<const Control*>(&f.Memo1), static_cast<const Control*>(&f.Range_Begin),
                             static_cast<const Control*>(&f.ClearButton)}) {
        SCOPED_TRACE(c->name());
        focus(*c);
        const std::string rangeBegin = form->Range_Begin.text();
        chip().clearLog();
        const int start = form->ColourIndex;
        auto expectSteps = [&](int steps) {
            EXPECT_EQ(form->ColourIndex, (start + steps) % 18);
            if (steps == 0) return;
            const int last = (start + steps - 1) % 18;
            EXPECT_EQ(window->client()->palette().color(QPalette::Window),
                      QColor(TForm1::ColourTable[last].r, TForm1::ColourTable[last].g, TForm1::ColourTable[last].b));
        };
        const QString q = QStringLiteral("q");

        keyboard.press(Qt::Key_Control);
        keyboard.press(Qt::Key_Alt);
        expectSteps(0);
        keyboard.press(Qt::Key_Q, q);
        keyboard.release(Qt::Key_Q);
        keyboard.release(Qt::Key_Alt);
        keyboard.release(Qt::Key_Control);
        expectSteps(1);

        // Alt first this time; Q held until it repeats twice.
        keyboard.press(Qt::Key_Alt);
        keyboard.press(Qt::Key_Control);
        keyboard.press(Qt::Key_Q, q);
        keyboard.press(Qt::Key_Q, q, true);
        keyboard.press(Qt::Key_Q, q, true);
        keyboard.release(Qt::Key_Q);
        keyboard.release(Qt::Key_Control);
        keyboard.release(Qt::Key_Alt);
        expectSteps(1 + 3);

        // Ctrl alone, or Alt alone, changes nothing.
        keyboard.chord({Qt::Key_Control, Qt::Key_Q});
        keyboard.chord({Qt::Key_Alt, Qt::Key_Q});
        expectSteps(1 + 3);

        EXPECT_EQ(form->Range_Begin.text(), rangeBegin);
        if (c == &f.Memo1) {
            EXPECT_EQ(receivedUpToMarker(), std::string(1, '\x11'));  // Ctrl+Q without Alt is typed
        }
    }
}

// In the terminal, the keys the window takes are not sent, whether or not
// they do anything now; every other key is.
TEST_F(WindowKeysTest, TheTerminalSendsOnlyKeysTheWindowLeaves) {
    ASSERT_FALSE(form->ReloadButton.enabled());  // no file yet: Ctrl+R does nothing
    struct Case {
        const char* name;
        std::vector<int> keys;
        QString text;
        std::string sent;
    };
    const Case cases[] = {
        {"Ctrl+R", {Qt::Key_Control, Qt::Key_R}, QStringLiteral("\x12"), ""},
        {"Ctrl+Shift+R", {Qt::Key_Control, Qt::Key_Shift, Qt::Key_R}, QStringLiteral("\x12"), ""},
        {"Ctrl+Alt+K", {Qt::Key_Control, Qt::Key_Alt, Qt::Key_K}, QStringLiteral("k"), ""},
        {"Ctrl+C", {Qt::Key_Control, Qt::Key_C}, QStringLiteral("\x03"), "\x03"},
        {"Shift+A", {Qt::Key_Shift, Qt::Key_A}, QStringLiteral("A"), "A"},
        {"Enter", {Qt::Key_Return}, QStringLiteral("\r"), "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        focus(form->Memo1);
        chip().clearLog();
        for (std::size_t i = 0; i + 1 < c.keys.size(); ++i) keyboard.press(c.keys[i]);
        keyboard.press(c.keys.back(), c.text);
        for (auto k = c.keys.rbegin(); k != c.keys.rend(); ++k) keyboard.release(*k);
        EXPECT_EQ(receivedUpToMarker(), c.sent);
    }
    EXPECT_EQ(terminalText().find("Getting the loader"), std::string::npos);
}

}  // namespace
}  // namespace qs::test
