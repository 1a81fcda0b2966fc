// The views of the line control (serial/line_control.h): the row's bubbles,
// labels, Break button and lamps below the terminal, children of the
// window's client area like every control, and the "Reset wiring" dialog's
// window (built when first shown, by DialogViews). They mirror their
// models; the core shows, hides and places them.
#pragma once

#include <QSize>
#include <unordered_map>

#include "qt/core.h"
#include "qt/dialog_window.h"

namespace qs::qt {

// Adds the row's widgets to `widgets`, the window's map of control views.
void buildLineControlRow(TForm1& form, QWidget* client, std::unordered_map<const Control*, QWidget*>& widgets);

class ResetWiringWindow : public DialogWindow {
public:
    ResetWiringWindow(TResetWiringDialog& d, QWidget* owner, QSize decoration);
};

}  // namespace qs::qt
