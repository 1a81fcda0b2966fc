// The main window: every control of TForm1 at its model's bounds, in client
// coordinates below the menu bar, and the main menu.
//
// Window events go to TForm1: a resize sets Form1's bounds to the outer
// frame and calls FormResize; a move sets its left and top; closing calls
// FormClose. Key preview: every key press for this window is shown to
// FormKeyDown once, before the focused widget sees it, and then goes on.
// Form1's bounds, caption, background colour and cursor (Hourglass: the
// wait cursor over the whole application) are followed.
//
// The window owns the views of the three port dialogs.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <memory>
#include <unordered_map>
#include <vector>

#include "qt/core.h"

class QAction;

namespace qs::qt {

class MemoView;
class DialogWindow;

class MainWindow : public QMainWindow {
public:
    // `decoration`: the frame around the window as measured
    // (window_metrics.h), used until the window system reports it.
    MainWindow(TForm1& form, QSize decoration);
    ~MainWindow() override;

    // The widget that shows a control of the main window or of a dialog,
    // the action of a menu item, the window of a dialog.
    QWidget* widgetFor(const Control& c) const;
    QAction* actionFor(const MenuItem& item) const;
    DialogWindow* dialogFor(const Form& form) const;
    QWidget* client() const { return client_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void applyFormBounds();
    void recordBounds(bool resized);
    void applyBackground();
    void applyCursor();

    TForm1& form_;
    QSize decoration_;
    QWidget* client_;
    std::unordered_map<const Control*, QWidget*> widgets_;
    std::unordered_map<const MenuItem*, QAction*> actions_;
    std::vector<std::unique_ptr<DialogWindow>> dialogs_;
    bool waitCursorShown_ = false;
};

}  // namespace qs::qt
