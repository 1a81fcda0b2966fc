// The smallest Qt Widgets program with a window: the yardstick for
// quillstar's start-up (bench_startup). It ends the same way quillstar
// --exit-when-shown does, as soon as its window is first shown.
// --with-text adds one line of text, and with it what any window that shows
// text pays first: reading the font configuration and the font database.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "qt/exit_when_shown.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    if (argc > 1 && std::strcmp(argv[1], "--with-text") == 0) new QLabel(QStringLiteral("Hello"), &window);
    window.show();
    qs::qt::exitOnceShown(&window);
    return QApplication::exec();
}
