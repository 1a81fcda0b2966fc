#include "qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include "qt/control_views.h"
#include "qt/dialog_views.h"
#include "qt/dialog_window.h"
#include "qt/keys.h"
#include "qt/line_control_views.h"
#include "qt/look.h"
#include "qt/memo_view.h"
#include "qt/menu_view.h"
#include "qt/terminal_tool_views.h"
#include "qt/window_metrics.h"

namespace qs::qt {

MainWindow::MainWindow(TForm1& form) : form_(form), client_(new QWidget(this)) {
    // The menu bar is part of the window, as the layout's frame measure
    // takes it; asking the desktop for a global one also costs a D-Bus
    // round (and a bus start) before the window can show.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    setObjectName(QStringLiteral("Form1"));
    client_->setObjectName(QStringLiteral("Form1Client"));
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);
    actions_ = buildMenuBar(menuBar(), form_.menuBar());
    buildControls();
    dialogs_ = std::make_unique<DialogViews>(form_, this, [this] { return frame_; });

    Form& f = form_.Form1;
    setWindowTitle(fromLatin1(f.caption()));
    client_->setFont(qtFont(f.font()));
    applyBackground();
    applyCursor();
    // The window system's window, so that a platform that knows the frame
    // before showing it tells it now, and the first showing is the right size.
    create();
    menuBarHeight_ = menuBarHeight(menuBar(), TForm1::kDesignWidth - decorationOf(this, QSize(0, 0)).width());
    if (!followFrame()) form_.FrameMeasured(frame_.width(), frame_.height() + menuBarHeight_);
    applyFormBounds();
    QPointer<MainWindow> guard(this);
    f.observe([this, guard](Property p) {
        if (!guard) return;
        switch (p) {
            case Property::Caption:
                setWindowTitle(fromLatin1(form_.Form1.caption()));
                break;
            case Property::Bounds:
                applyFormBounds();
                break;
            case Property::Colour:
                applyBackground();
                break;
            case Property::Cursor:
                applyCursor();
                break;
            case Property::Font:
                client_->setFont(qtFont(form_.Form1.font()));
                break;
            case Property::Enabled:
                setEnabled(form_.Form1.enabled());
                break;
            case Property::Visible:
                if (form_.Form1.visible() != isVisible()) setVisible(form_.Form1.visible());
                break;
            default:
                break;
        }
    });
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    if (waitCursorShown_) QApplication::restoreOverrideCursor();
}

void MainWindow::buildControls() {
    TForm1& f = form_;
    QWidget* c = client_;
    auto button = [&](Button& b) { widgets_[&b] = makeButton(b, c); };
    auto label = [&](Label& l) { widgets_[&l] = new LabelView(l, c); };
    auto edit = [&](Edit& e) { widgets_[&e] = new EditView(e, c); };
    auto shape = [&](Shape& s) { widgets_[&s] = new ShapeView(s, c); };
    auto bevel = [&](Bevel& b) { widgets_[&b] = new BevelView(b, c); };

    // Lines first, so that they lie beneath everything else.
    bevel(f.Bevel6);
    bevel(f.Bevel5);

    button(f.ReloadButton);
    button(f.LoadButton);
    button(f.VerifyButton);
    button(f.EraseButton);
    label(f.Label4);
    label(f.Label_MemoryType);
    button(f.DumpButton);
    button(f.DisplayButton);
    button(f.CRCButton);
    label(f.Label3);
    label(f.Label1);
    label(f.Label2);
    edit(f.Range_Begin);
    edit(f.Range_End);

    for (Label* l : f.registerLabels()) label(*l);
    for (Edit* e : f.registerEdits()) edit(*e);
    button(f.WriteRegistersButton);
    button(f.UpdateRegistersButton);

    widgets_[&f.Memo1] = new MemoView(f.Memo1, c);

    label(f.Label_PortSetting);
    button(f.OpenPortButton);
    button(f.ClosePortButton);
    button(f.LoaderButton);
    button(f.RunButton);
    shape(f.SETDTRBubble);
    shape(f.CLRDTRBubble);
    label(f.Label_DTRSET);
    label(f.Label_DTRCLR);
    button(f.ClearButton);
    new TerminalToolViews(f, c, this, widgets_, [this] { return frame_; });
    buildLineControlRow(f, c, widgets_);
}

QWidget* MainWindow::widgetFor(const Control& c) {
    if (auto it = widgets_.find(&c); it != widgets_.end()) return it->second;
    return dialogs_->widgetFor(c);
}

QAction* MainWindow::actionFor(const MenuItem& item) const {
    auto it = actions_.find(&item);
    return it == actions_.end() ? nullptr : it->second;
}

DialogWindow* MainWindow::dialogFor(const Form& form) { return dialogs_->dialogFor(form); }

WindowMetrics MainWindow::metrics() const {
    WindowMetrics m;
    m.screen = screenMetrics();
    m.screen.frameWidth = frame_.width();
    m.screen.frameHeight = frame_.height() + menuBarHeight_;
    m.decoration = frame_;
    return m;
}

// A frame other than the one TForm1 has goes to TForm1, and the window is
// sized again so that its outer bounds stay Form1's. True when it changed.
bool MainWindow::followFrame() {
    const QSize frame = decorationOf(this, frame_);
    if (frame == frame_) return false;
    frame_ = frame;
    form_.FrameMeasured(frame_.width(), frame_.height() + menuBarHeight_);
    applyFormBounds();
    return true;
}

// Form1's bounds are the outer frame; Qt sizes the window without it.
void MainWindow::applyFormBounds() {
    const Bounds& b = form_.Form1.bounds();
    const QSize inner(b.width - frame_.width(), b.height - frame_.height());
    // Called also when nothing differs: a window that was never sized
    // explicitly would take its size hint when shown.
    resize(inner);
    move(b.left, b.top);
}

void MainWindow::recordBounds(bool resized) {
    if (followFrame()) return;  // the move or resize of the window system's framing
    const QSize outer = size() + frame_;
    form_.Form1.setBounds({pos().x(), pos().y(), outer.width(), outer.height()});
    if (resized) form_.FormResize();
}

void MainWindow::applyBackground() {
    QPalette pal = client_->palette();
    pal.setColor(QPalette::Window, qtColour(form_.Form1.colour()));
    client_->setPalette(pal);
}

void MainWindow::applyCursor() {
    const bool wait = form_.Form1.cursor() == Cursor::Hourglass;
    if (wait == waitCursorShown_) return;
    waitCursorShown_ = wait;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    recordBounds(true);
}

void MainWindow::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    recordBounds(false);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    form_.FormClose();
    e->accept();
}

// A key press reaches the focused widget first (the window itself when
// nothing has the focus) and, when ignored there, travels on to its parents
// as the same event. Only that first delivery is the window's key-down: the
// event object's address says nothing, since the window system builds every
// key event in the same place.
bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        QWidget* firstReceiver = focusWidget() ? focusWidget() : this;
        // A key the window takes goes no further: not typed into an edit,
        // not sent from the terminal, not handed to the parents.
        if (watched == firstReceiver) return form_.FormKeyDown(keyDownOf(*static_cast<QKeyEvent*>(e)));
    }
    return false;
}

}  // namespace qs::qt
