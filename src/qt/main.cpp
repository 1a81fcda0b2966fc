// Quillstar: the core's main window with the Qt view.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "qt/command_line.h"
#include "qt/core.h"
#include "qt/exit_when_shown.h"
#include "qt/font_warm_up.h"
#include "qt/main_thread_pump.h"
#include "qt/main_window.h"
#include "qt/qt_shell.h"
#include "qt/window_metrics.h"

int main(int argc, char** argv) {
    // Runs before QApplication exists, so a command that yields a status ends here without needing
    // a display.
    if (const auto status = qs::qt::runCommandLine(argc, argv)) return *status;
    qs::qt::FontWarmUp fonts;  // while the application connects to the display
    QApplication app(argc, argv);
    fonts.wait();
    QApplication::setApplicationName(QStringLiteral("Quillstar"));
    try {
        // Locals are destroyed in reverse order, so the window goes before the form it mirrors,
        // and the form before the shell and main thread it was given.
        qs::MainThread mainThread;
        qs::qt::MainThreadPump pump(mainThread);
        qs::qt::QtShell shell(&pump);
        qs::TForm1 form(mainThread, shell, qs::qt::screenMetrics());
        qs::qt::MainWindow window(form);
        shell.setOwner(&window);
        window.show();
        if (qs::qt::exitWhenShown(argc, argv)) qs::qt::exitOnceShown(&window);
        QApplication::exec();
    } catch (const std::exception& e) {
        // The window and form are already destroyed here, but app still lives, which the message
        // box needs.
        QMessageBox::critical(nullptr, QStringLiteral("Quillstar"), QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
