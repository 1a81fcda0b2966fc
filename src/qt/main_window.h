// The main window: every control of TForm1 at its model's bounds, in client
// coordinates below the menu bar, and the main menu.
//
// Window events go to TForm1: a resize sets Form1's bounds to the outer
// frame and calls FormResize; a move sets its left and top; closing calls
// FormClose. Key preview: every key press for this window is shown to
// FormKeyDown once, before the focused widget sees it, and goes on unless
// FormKeyDown took it.
// Form1's bounds, caption, background colour and cursor (Hourglass: the
// wait cursor over the whole application) are followed.
//
// The frame: the window measures the frame the window system puts around
// it (window_metrics.h) and its menu bar, and tells TForm1 (FrameMeasured)
// as soon as the window exists, and again whenever the window system
// reports another frame (an X11 window manager, once the window is mapped);
// the outer bounds then stay as Form1 has them.
//
// The window owns the views of the three port dialogs (dialog_views.h).
#pragma once

#include <QMainWindow>
#include <QSize>
#include <memory>
#include <unordered_map>

#include "qt/core.h"
#include "qt/window_metrics.h"

class QAction;

namespace qs::qt {

class DialogViews;
class DialogWindow;

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(TForm1& form);
    ~MainWindow() override;

    // The widget that shows a control of the main window or of a dialog,
    // the action of a menu item, the window of a dialog (dialogs are built
    // when first asked for).
    QWidget* widgetFor(const Control& c);
    QAction* actionFor(const MenuItem& item) const;
    DialogWindow* dialogFor(const Form& form);
    QWidget* client() const { return client_; }
    // The screens and the frame as TForm1 last heard of them: decoration is
    // the frame alone, screen.frameWidth and frameHeight add the menu bar.
    WindowMetrics metrics() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    bool followFrame();
    void applyFormBounds();
    void recordBounds(bool resized);
    void applyBackground();
    void applyCursor();

    TForm1& form_;
    QSize frame_{0, 0};  // as told to TForm1
    int menuBarHeight_ = 0;
    QWidget* client_;
    std::unordered_map<const Control*, QWidget*> widgets_;
    std::unordered_map<const MenuItem*, QAction*> actions_;
    std::unique_ptr<DialogViews> dialogs_;
    bool waitCursorShown_ = false;
};

}  // namespace qs::qt
