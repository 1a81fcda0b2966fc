#include "gui/gui_fixture.h"

#include <QWindow>
#include <cstdlib>

#ifdef QUILLSTAR_TEST_OWN_X_SERVER
#include "gui_x11/x_server.h"
#endif

namespace qs::test {
namespace {

constexpr std::chrono::milliseconds kPumpSlice{2};
constexpr std::chrono::milliseconds kExposeTimeout{3000};

// One QApplication for the whole program (gtest_main owns main()); the
// offscreen platform unless the caller chose one, to watch under a display.
// A program built to have an X server of its own starts it first and uses
// it (xcb); without one it stays offscreen and its tests skip themselves.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
#ifdef QUILLSTAR_TEST_OWN_X_SERVER
        if (startOwnXServer())
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        else
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
#ifdef QUILLSTAR_TEST_OWN_X_SERVER
        stopOwnXServer();
#endif
    }

private:
    int argc_ = 1;
    char name_[10] = "gui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void GuiFixture::SetUp() {
    FormFixture::SetUp();
    ASSERT_NE(qApp, nullptr);
    // Rebuilt with the screens this platform really has.
    form.reset();
    main.runPending();
    form = std::make_unique<TForm1>(main, shell, qt::screenMetrics());
    form->endProcess = [this](int code) { exitCode = code; };
    shell.clear();
    window = std::make_unique<qt::MainWindow>(*form);
    window->show();
    ASSERT_TRUE(pumpQt([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, kExposeTimeout));
    metrics = window->metrics();
}

void GuiFixture::TearDown() {
    window.reset();
    FormFixture::TearDown();
    QApplication::processEvents();
}

bool GuiFixture::pumpQt(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        QApplication::processEvents();
        main.runPending();
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        main.waitForWork(kPumpSlice);
    }
}

void mouseEvent(QWidget* w, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w) {
    const QPoint centre = w->rect().center();
    mouseEvent(w, QEvent::MouseButtonPress, centre);
    mouseEvent(w, QEvent::MouseButtonRelease, centre);
}

// What a double click is made of: press, release, the second press as a
// double-click event, release.
void doubleClick(QWidget* w) {
    const QPoint centre = w->rect().center();
    mouseEvent(w, QEvent::MouseButtonPress, centre);
    mouseEvent(w, QEvent::MouseButtonRelease, centre);
    mouseEvent(w, QEvent::MouseButtonDblClick, centre);
    mouseEvent(w, QEvent::MouseButtonRelease, centre);
}

void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

}  // namespace qs::test
