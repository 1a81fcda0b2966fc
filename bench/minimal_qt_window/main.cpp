// The smallest Qt Widgets program with a window: the yardstick for
// quillstar's start-up (bench_startup). It ends the same way quillstar
// --exit-when-shown does, as soon as its window is first shown.
#include <QApplication>
#include <QWidget>

#include "qt/exit_when_shown.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    qs::qt::exitOnceShown(&window);
    return QApplication::exec();
}
