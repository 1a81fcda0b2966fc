// Keys pressed with xdotool on the test's own X server, as a person presses
// them: every key, the modifiers included, goes down and up on its own, and
// the window system tells the window which modifiers are held. The window's
// own keys (Ctrl+R, Ctrl+Alt) must act once and go no further; other keys
// typed in the terminal go to the chip.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gui/gui_fixture.h"
#include "gui_x11/x_server.h"
#include "scenario/hex_files.h"

namespace qs::test {
namespace {

using namespace std::chrono_literals;

// Generous deadlines: each wait ends as soon as its event has come.
constexpr auto kWindowReady = 20s;
constexpr auto kKeysArrive = 20s;
constexpr auto kLoadEnds = 30s;

// What xdotool is told to press, and how many key releases that makes: the
// last release to arrive says that every key before it was handled.
class Keys {
public:
    Keys& down(const std::string& key) { return add("keydown", key); }
    Keys& up(const std::string& key) {
        ++releases_;
        return add("keyup", key);
    }
    // One key, or a chord such as ctrl+alt+k: its keys go down in order and
    // up in reverse order.
    Keys& press(const std::string& chord) {
        releases_ += 1 + static_cast<int>(std::count(chord.begin(), chord.end(), '+'));
        return add("key", chord);
    }
    const std::vector<std::string>& args() const { return args_; }
    int releases() const { return releases_; }

private:
    Keys& add(const char* command, const std::string& key) {
        args_.insert(args_.end(), {command, key});
        return *this;
    }
    std::vector<std::string> args_;
    int releases_ = 0;
};

// Counts the key releases the window system delivers to our windows, each
// once (at the window, before it goes to a widget).
class ReleaseCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease && watched->isWindowType()) ++count;
        return false;
    }
};

class KeysThroughX : public GuiFixture {
protected:
    void SetUp() override {
        if (!ownXServerProblem().empty()) GTEST_SKIP() << "needs an X server of its own: " << ownXServerProblem();
        if (findProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
        GuiFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(openPort());
        window->activateWindow();
        ASSERT_TRUE(pumpQt([&] { return QApplication::activeWindow() == window.get(); }, kWindowReady));
        qApp->installEventFilter(&releases_);
    }
    void TearDown() override {
        qApp->removeEventFilter(&releases_);
        GuiFixture::TearDown();
    }

    // Gives `c`'s widget the keyboard, as a click or Tab would.
    void focus(const Control& c) {
        QWidget* w = widget(c);
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(pumpQt([&] { return QApplication::focusWidget() == w; })) << c.name();
    }

    // Presses the keys and returns once the window has had all of them.
    void type(const Keys& keys) {
        const int expected = releases_.count + keys.releases();
        const std::string failure = runXdotool(keys.args());
        ASSERT_EQ(failure, "");
        ASSERT_TRUE(pumpQt([&] { return releases_.count >= expected; }, kKeysArrive))
            << releases_.count << " of " << expected << " key releases arrived";
    }

    // Types x and Backspace (which leaves the chip's command line as it
    // was) in the terminal and waits until the chip has them; returns what
    // the chip received before them: every byte that earlier keys sent.
    std::string receivedUpToMarker() {
        focus(form->Memo1);
        type(Keys().press("x").press("BackSpace"));
        EXPECT_TRUE(pumpQt([&] { return chipReceived().ends_with(kMarker); }, kKeysArrive)) << chipReceived();
        const std::string received = chipReceived();
        return received.substr(0, received.size() - kMarker.size());
    }
    static constexpr std::string_view kMarker = "x\b";

    void loadOnce() {
        const std::string path = startFolder + "/keys.hex";
        writeTextFile(path, hexImage(pattern(64)));
        shell.answerFile(path);
        form->LoadButton.onClick();
        ASSERT_TRUE(fileLoaderEnded(kLoadEnds));
        ASSERT_TRUE(pumpQt([&] { return !form->state.Busy; }));
        ASSERT_TRUE(form->ReloadButton.enabled());
    }

    bool shows(const std::string& part) const { return terminalText().find(part) != std::string::npos; }

    ReleaseCounter releases_;
};

// Ctrl+R runs RELOAD once; its byte (0x12) reaches neither the chip, where
// it would land between the erase and the load command, nor an edit.
TEST_F(KeysThroughX, CtrlRReloadsAndGoesNoFurther) {
    loadOnce();
    TForm1& f = *form;
    struct Case {
        const Control* control;
        Keys keys;
    };
    const Case cases[] = {
        {&f.Memo1, Keys().press("ctrl+r")},
        {&f.Memo1, Keys().down("Control_L").press("r").up("Control_L")},
        {&f.Range_Begin, Keys().press("ctrl+r")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->name());
        focus(*c.control);
        const std::string rangeBegin = form->Range_Begin.text();
        form->terminal.ClearTerminal();
        chip().clearLog();

        type(c.keys);
        ASSERT_TRUE(pumpQt([&] { return shows("Done loading file.") && !form->state.Busy; }, kLoadEnds))
            << terminalText();
        EXPECT_TRUE(shows("Getting the loader...\r\nClearing the flash...\r\nReloading the file...")) << terminalText();
        EXPECT_EQ(chip().log().commands, (std::vector<std::string>{"K", "L"}));
        EXPECT_EQ(receivedUpToMarker().find('\x12'), std::string::npos);
        EXPECT_EQ(form->Range_Begin.text(), rangeBegin);
    }
}

// Ctrl and Alt held as keys of their own, then a key pressed three times;
// or three whole chords: three colour steps wherever the focus is, and
// nothing typed or sent.
TEST_F(KeysThroughX, CtrlAltStepsTheColourOncePerPress) {
    TForm1& f = *form;
    const Keys held =
        Keys().down("Control_L").down("Alt_L").press("k").press("k").press("k").up("Alt_L").up("Control_L");
    const Keys chords = Keys().press("ctrl+alt+k").press("ctrl+alt+k").press("ctrl+alt+k");
    for (const Control* c : {static_cast<const Control*>(&f.Range_Begin), static_cast<const Control*>(&f.Memo1)}) {
        for (const Keys* keys : {&held, &chords}) {
            SCOPED_TRACE(c->name() + (keys == &held ? ", modifiers held" : ", chords"));
            focus(*c);
            const std::string rangeBegin = form->Range_Begin.text();
            chip().clearLog();
            const int start = form->ColourIndex;

            type(*keys);
            EXPECT_EQ(form->ColourIndex, (start + 3) % 18);
            const Colour last = TForm1::ColourTable[static_cast<std::size_t>((start + 2) % 18)];
            EXPECT_EQ(window->client()->palette().color(QPalette::Window), QColor(last.r, last.g, last.b));
            EXPECT_EQ(form->Range_Begin.text(), rangeBegin);
            EXPECT_EQ(receivedUpToMarker(), "");
        }
    }
}

// Keys that are not the window's go from the terminal to the chip, control
// codes included, and leave the colour alone.
TEST_F(KeysThroughX, TypedKeysInTheTerminalReachTheChip) {
    focus(form->Memo1);
    chip().clearLog();
    const int colour = form->ColourIndex;
    type(Keys().press("a").press("ctrl+c").press("Return").press("shift+b"));
    EXPECT_EQ(receivedUpToMarker(), "a\x03\rB");
    EXPECT_EQ(form->ColourIndex, colour);
}

}  // namespace
}  // namespace qs::test
