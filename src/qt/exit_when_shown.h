// Ends the process once a window has first been shown: exposed on the
// screen and painted. Start-up timing runs a program with this and measures
// it from its start to its end; nothing is saved and nothing torn down, as
// at the window's own exit.
#pragma once

class QWidget;

namespace qs::qt {

// Call after window->show().
void exitOnceShown(QWidget* window);

}  // namespace qs::qt
