// The views of the line control (serial/line_control.h): the row's bubbles,
// labels, Break button and lamps below the terminal, children of the
// window's client area like every control, and the "Reset wiring" dialog,
// built when first shown. They mirror their models; the core shows, hides
// and places them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <unordered_map>

#include "qt/core.h"

namespace qs::qt {

class DialogWindow;

class LineControlViews : public QObject {
public:
    // Adds the row widgets to `widgets` (the window's map of control views)
    // and, once built, the dialog's; `frame`: the main window's frame.
    LineControlViews(TForm1& form, QWidget* client, QWidget* owner,
                     std::unordered_map<const Control*, QWidget*>& widgets, std::function<QSize()> frame);

private:
    void buildDialog();

    TForm1& form_;
    QWidget* owner_;
    std::unordered_map<const Control*, QWidget*>& widgets_;
    std::function<QSize()> frame_;
    QPointer<DialogWindow> dialog_;
};

}  // namespace qs::qt
