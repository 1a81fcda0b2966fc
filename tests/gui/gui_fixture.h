// The main window with its Qt view, on the offscreen platform unless a
// display was asked for: TForm1 on the simulated chip (FormFixture), built
// with this platform's screens, and the MainWindow shown.
// Events are sent to the widgets as the window system would send them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <chrono>
#include <functional>
#include <memory>

#include "qt/core.h"
#include "qt/main_window.h"
#include "qt/window_metrics.h"
#include "support/form_fixture.h"

namespace qs::test {

class GuiFixture : public FormFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs Qt events and the core's hand-overs until pred() holds or
    // `timeout` passes; returns pred().
    bool pumpQt(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    QWidget* widget(const Control& c) const { return window->widgetFor(c); }
    template <typename W>
    W* widgetAs(const Control& c) const {
        return dynamic_cast<W*>(widget(c));
    }

    qt::WindowMetrics metrics;  // as the window measured them
    std::unique_ptr<qt::MainWindow> window;
};

// Events as the window system delivers them.
void mouseEvent(QWidget* w, QEvent::Type type, QPoint at);
void click(QWidget* w);
void doubleClick(QWidget* w);
// Press and release of one key; `text` is what the key types.
void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {});

}  // namespace qs::test
