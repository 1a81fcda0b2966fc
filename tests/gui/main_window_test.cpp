// The main window as the operator sees it: where the controls are, what they
// say, what is enabled, and what clicks, keys, menus and resizing do.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>

#include "gui/gui_fixture.h"
#include "qt/dialog_window.h"

namespace qs::test {
namespace {

// Tries the widget kinds one after another and takes the text from the first that fits. A widget
// that is none of the three, such as a lamp, gives a null string, which compares equal to the ""
// in the table below.
QString textOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

// Reads the active colour group by name, so the answer is the same whether or not the test's
// window has the focus or the widget is enabled.
QColor textColour(QWidget* w) { return w->palette().color(QPalette::Active, QPalette::WindowText); }

using MainWindowTest = GuiFixture;

// Design positions in client coordinates (below the menu bar). The bottom
// bar follows the window's height: its tops are given as the distance the
// layout rule keeps from the outer height, H - FrameHeightDelta - k.
TEST_F(MainWindowTest, ControlsStartAtTheirDesignPlacesWithTheirCaptionsAndStates) {
    struct Case {
        const Control* control;
        int left, top, width, height;
        // For these rows top is a distance from the bottom, not a y coordinate: a larger k puts
        // the control higher. CLRDTRBubble with 64 therefore stands 16 pixels below SETDTRBubble
        // with 80.
        bool fromBottom;  // top is k of H - dh - k
        const char* text;
        bool enabled;
    };
    TForm1& f = *form;
    const Case cases[] = {
        {&f.ReloadButton, 5, 8, 57, 25, false, "RELOAD", false},
        {&f.LoadButton, 82, 8, 50, 25, false, "Load", false},
        {&f.EraseButton, 182, 8, 50, 25, false, "Erase", false},
        {&f.CRCButton, 438, 5, 50, 25, false, "CRC", false},
        {&f.Range_Begin, 548, 12, 35, 21, false, "0", true},
        {&f.Range_End, 590, 12, 35, 21, false, "3FFF", true},
        {&f.Register_LB, 7, 56, 40, 21, false, "", false},
        {&f.Register_ACON, 115, 56, 40, 21, false, "", true},
        {&f.Register_FCNTL, 493, 56, 40, 21, false, "", false},
        {&f.WriteRegistersButton, 545, 40, 80, 21, false, "WRITE", false},
        {&f.UpdateRegistersButton, 545, 64, 80, 21, false, "UPDATE", false},
        {&f.OpenPortButton, 5, 68, 90, 20, true, "OPEN", true},
        {&f.ClosePortButton, 104, 68, 90, 20, true, "CLOSE", false},
        {&f.LoaderButton, 276, 80, 70, 25, true, "Loader", false},
        {&f.RunButton, 355, 80, 70, 25, true, "Run", false},
        {&f.SETDTRBubble, 448, 80, 17, 12, true, "", true},
        {&f.CLRDTRBubble, 448, 64, 17, 12, true, "", true},
        {&f.ClearButton, 545, 80, 80, 25, true, "Clear Window", true},
    };
    // How far this platform's client height falls short of 438. With a design height of 480 and a
    // frame height of 42 it is 438 - 438 = 0, and OPEN stands at 480 - 0 - 68 = 412; a frame
    // height of 50 gives 8, and OPEN moves up to 404 with the smaller client.
    const int dh = 438 - (TForm1::kDesignHeight - metrics.screen.frameHeight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->name());
        QWidget* w = widget(*c.control);
        // Ends the test at a control that has no widget, because the checks below dereference the
        // pointer.
        ASSERT_NE(w, nullptr);
        const int top = c.fromBottom ? TForm1::kDesignHeight - dh - c.top : c.top;
        EXPECT_EQ(w->geometry(), QRect(c.left, top, c.width, c.height));
        EXPECT_EQ(textOf(w), QString::fromLatin1(c.text));
        EXPECT_EQ(w->isEnabled(), c.enabled);
        // geometry() is relative to the parent, so the rectangle compared above is in client
        // coordinates just because the client is the direct parent.
        EXPECT_EQ(w->parentWidget(), window->client());
    }

    // Labels size themselves to their caption from their design corner.
    struct LabelCase {
        // Has no width or height: a label's size depends on the font it is drawn with, so the
        // place is compared exactly and the width just against what the caption needs.
        const Label* label;
        int left, top;
        const char* text;
        bool enabled;
    };
    const LabelCase labels[] = {
        {&f.Label4, 242, 0, "Memory Type:", true},
        {&f.Label_MemoryType, 242, 14, "Flash", false},
        {&f.Label3, 489, 8, "Range:", true},
        {&f.Label_LB, 16, 40, "LB", true},
        {&f.Label_FCNTL, 486, 40, "FCNTL", true},
        {&f.Label_DTRSET, 464, 480 - dh - 80, "DTR SET", false},
        {&f.Label_PortSetting, 5, 480 - dh - 86, "Port COM1 at baudrate 9600", true},
    };
    for (const LabelCase& c : labels) {
        SCOPED_TRACE(c.label->name());
        auto* l = widgetAs<QLabel>(*c.label);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->pos(), QPoint(c.left, c.top));
        EXPECT_EQ(l->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(l->isEnabled(), c.enabled);
        EXPECT_GE(l->width(), l->sizeHint().width()) << "caption cut";
    }
    EXPECT_EQ(textColour(widget(f.Label_PortSetting)), QColor(255, 0, 0));
    EXPECT_TRUE(widget(f.Label_MemoryType)->font().bold());
    // QFont gives -1 here for a font whose size was set in points, so this also proves that the
    // size was set in pixels and does not grow with the screen's resolution.
    EXPECT_EQ(widget(f.Label_MemoryType)->font().pixelSize(), 16);
    EXPECT_TRUE(widget(f.Memo1)->font().fixedPitch());
    EXPECT_EQ(widget(f.Memo1)->font().pixelSize(), 15);
    EXPECT_FALSE(widget(f.Memo1)->isEnabled());
}

TEST_F(MainWindowTest, WindowHasTheDesignPlaceAndSizeWithItsMenus) {
    EXPECT_EQ(window->windowTitle(), "Quillstar (0.01 Beta)");
    EXPECT_EQ(window->pos(), QPoint(429, 197));
    // size() leaves out the window's frame while pos() includes it. The decoration is added so
    // that both sides speak of the outer window, which is also what the model's bounds hold.
    EXPECT_EQ(window->size() + metrics.decoration, QSize(640, 480));
    EXPECT_EQ(form->Form1.bounds(), (Bounds{429, 197, 640, 480}));
    EXPECT_EQ(window->client()->y(), window->menuBar()->height());
    EXPECT_EQ(window->client()->width(), 640 - metrics.screen.frameWidth);
    // The frame height taken off here covers the menu bar as well as the decoration, since the
    // client begins below the menu bar. The frame width above has no such extra part.
    EXPECT_EQ(window->client()->height(), 480 - metrics.screen.frameHeight);

    QStringList titles;
    for (QAction* a : window->menuBar()->actions()) titles << a->text();
    // Comparing whole lists checks the number and the order of the menus together with their
    // titles.
    EXPECT_EQ(titles, (QStringList{"File", "Options", "Ports", "Debug", "Help"}));

    struct Case {
        const MenuItem* item;
        const char* text;
        bool enabled, checked;
    };
    TForm1& f = *form;
    const Case cases[] = {
        {&f.SendFiletoSerialPort1, "Send File to Serial Port", false, false},
        {&f.Exit, "Exit", true, false},
        {&f.AutoScroll1, "Auto-Scroll", true, true},
        {&f.ShowHints1, "Show Hints", true, true},
        {&f.Fixbadchecksumsonload1, "Fix bad checksums on load", true, false},
        {&f.ASCII1, "ASCII", true, true},
        {&f.HEX1, "HEX", true, false},
        {&f.MemoryType1, "Memory Type", false, false},
        {&f.Flash1, "Flash", true, true},
        {&f.Stoplogging1, "Stop logging", false, false},
        {&f.About1, "About", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->name());
        QAction* a = window->actionFor(*c.item);
        // An item without an action must stop the test here, before its text and state are read
        // through the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(a->isEnabled(), c.enabled);
        EXPECT_EQ(a->isChecked(), c.checked);
    }
}

// The layout rule at a larger size, with the frame and menu bar this
// platform measured; the terminal then ends 46 pixels above the client's
// bottom edge, as at the design size.
TEST_F(MainWindowTest, ResizingFollowsTheLayoutRule) {
    // The same correction as dh, for the width: with a design width of 640 and a frame width of 8
    // it is 632 - 632 = 0. Both are taken from the design size, not from the new one, so they stay
    // constant while the window is resized.
    const int dw = 632 - (TForm1::kDesignWidth - metrics.screen.frameWidth);
    const int dh = 438 - (TForm1::kDesignHeight - metrics.screen.frameHeight);
    const int dpiDelta = metrics.screen.dpi != 96 ? metrics.screen.dpi - 96 : 0;
    constexpr int kW = 800, kH = 600;
    // resize() takes the size without the frame, so the decoration comes off first to make the
    // outer window 800 by 600.
    window->resize(QSize(kW, kH) - metrics.decoration);
    // The model learns the new size from the window's events, so these have to run before the
    // layout is looked at.
    ASSERT_TRUE(pumpQt([&] { return form->Form1.bounds().height == kH; }));

    EXPECT_EQ(form->Form1.bounds().width, kW);
    // With dw, dh and dpiDelta at 0 the terminal is 800 - 20 = 780 wide and 600 - 176 = 424 high.
    // It keeps its top at 88 and takes up the whole change in height; at 120 dpi another 24 pixels
    // come off.
    EXPECT_EQ(widget(form->Memo1)->geometry(), QRect(5, 88, kW - dw - 20, kH - dh - dpiDelta - 176));
    // The members have different types, and a braced list in a range-based for needs a single one,
    // hence the casts to the common base. These five share the distance 80 from the bottom, so one
    // expression covers them: 600 - 80 = 520 when dh is 0.
    for (const Control* c :
         {static_cast<const Control*>(&form->SETDTRBubble), static_cast<const Control*>(&form->Label_DTRSET),
          static_cast<const Control*>(&form->LoaderButton), static_cast<const Control*>(&form->RunButton),
          static_cast<const Control*>(&form->ClearButton)})
        EXPECT_EQ(widget(*c)->y(), kH - dh - 80) << c->name();
    EXPECT_EQ(widget(form->CLRDTRBubble)->y(), kH - dh - 64);
    EXPECT_EQ(widget(form->Label_PortSetting)->y(), kH - dh - 86);
    EXPECT_EQ(widget(form->OpenPortButton)->y(), kH - dh - 68);
    EXPECT_EQ(widget(form->ClosePortButton)->y(), kH - dh - 68);
    EXPECT_EQ(widget(form->Bevel5)->width(), kW - dw - 15);
    // The left edges and the top bar stay.
    EXPECT_EQ(widget(form->ClearButton)->x(), 545);
    EXPECT_EQ(widget(form->CRCButton)->geometry(), QRect(438, 5, 50, 25));

    const QWidget* memo = widget(form->Memo1);
    EXPECT_EQ(window->client()->height() - memo->geometry().bottom() - 1, 46 - dpiDelta);
    EXPECT_LE(widget(form->ClearButton)->geometry().bottom(), window->client()->height());
}

TEST_F(MainWindowTest, MovingTheWindowMovesTheFormsBounds) {
    window->move(50, 60);
    // Waits for the left edge, then compares the whole bounds, so a move that also changed the
    // size would be noticed.
    ASSERT_TRUE(pumpQt([&] { return form->Form1.bounds().left == 50; }));
    EXPECT_EQ(form->Form1.bounds(), (Bounds{50, 60, 640, 480}));
}

TEST_F(MainWindowTest, LabelReportsClicksAndDoubleClicks) {
    int clicks = 0, doubleClicks = 0;
    form->Label4.onClick = [&] { ++clicks; };
    form->Label4.onDblClick = [&] { ++doubleClicks; };
    QWidget* label = widget(form->Label4);
    const QPoint inside = label->rect().center();
    // Five pixels past the label's right and bottom edges, so a release at this point cannot count
    // as being on the label.
    const QPoint outside(label->width() + 5, label->height() + 5);

    struct Case {
        const char* what;
        std::function<void()> gesture;
        int clicks, doubleClicks;
    };
    // The two numbers are the expected clicks and double clicks. A double click gives one of each:
    // its first press and release are a click, and the second press is reported as a double click,
    // not as another click. A press that is let go outside the label gives neither.
    const Case cases[] = {
        {"click", [&] { click(label); }, 1, 0},
        {"double click", [&] { doubleClick(label); }, 1, 1},
        {"press inside, release outside",
         [&] {
             mouseEvent(label, QEvent::MouseButtonPress, inside);
             mouseEvent(label, QEvent::MouseButtonRelease, outside);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handlers count into these same two variables, so without the reset a row would also
        // see the gestures of the rows before it.
        clicks = doubleClicks = 0;
        c.gesture();
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(doubleClicks, c.doubleClicks);
    }
}

TEST_F(MainWindowTest, CtrlAltKeyChangesTheBackgroundOnceAndGoesNoFurther) {
    // The window takes the key before the button (which would ignore F5 and
    // pass it up to the window): it counts once.
    QWidget* button = widget(form->ClearButton);
    button->setFocus();
    keyClick(button, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(form->ColourIndex, 1);
    EXPECT_EQ(window->client()->palette().color(QPalette::Window), QColor(128, 128, 128));
    // The palette says what colour is set; the grabbed pixel says what is painted. The point 2, 2
    // lies in the corner, above and to the left of the first button at 5, 8.
    EXPECT_EQ(window->client()->grab().toImage().pixelColor(2, 2), QColor(128, 128, 128));

    // The modifier's own key-down does not count; the chord's key is not
    // typed into the edit, a key without Ctrl and Alt is.
    auto* edit = widgetAs<QLineEdit>(form->Range_Begin);
    edit->setFocus();
    keyClick(edit, Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form->ColourIndex, 1);
    // Sends the text "1" along with the chord, so the edit would take it as typing if the key got
    // through. The index goes to 2 and the text stays "0"; the same key without modifiers then
    // gives "01" and leaves the index alone.
    keyClick(edit, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, "1");
    EXPECT_EQ(form->ColourIndex, 2);
    EXPECT_EQ(window->client()->palette().color(QPalette::Window), QColor(0, 255, 255));
    EXPECT_EQ(edit->text(), "0");
    keyClick(edit, Qt::Key_1, Qt::NoModifier, "1");
    EXPECT_EQ(form->ColourIndex, 2);
    EXPECT_EQ(edit->text(), "01");
}

TEST_F(MainWindowTest, TypingIntoAnEditChangesTheModelAndRunsItsChangeHandler) {
    auto* edit = widgetAs<QLineEdit>(form->Range_End);
    // The caret goes behind the last digit, so the typed 5 makes 3FFF5 and the later Backspace
    // takes away that same 5. With the caret elsewhere the expected texts would not come out.
    edit->setCursorPosition(edit->text().size());
    keyClick(edit, Qt::Key_5, Qt::NoModifier, "5");
    EXPECT_EQ(form->Range_End.text(), "3FFF5");
    EXPECT_EQ(edit->text(), "3FFF5");
    // The range check ran: "Range:" turns red for a range that is not valid.
    EXPECT_EQ(textColour(widget(form->Label3)), QColor(255, 0, 0));

    keyClick(edit, Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(form->Range_End.text(), "3FFF");
    EXPECT_EQ(textColour(widget(form->Label3)), QColor(0, 0, 0));

    // The other direction: a text set in the model reaches the edit at once, without any events
    // being run in between.
    form->Range_End.setText("12");
    EXPECT_EQ(edit->text(), "12");
}

TEST_F(MainWindowTest, MenuCheckMarksAreTheCoresAfterEveryClick) {
    TForm1& f = *form;
    QAction* hex = window->actionFor(f.HEX1);
    hex->trigger();
    EXPECT_TRUE(f.HEX1.checked());
    EXPECT_TRUE(hex->isChecked());
    // ASCII was checked at the start, so choosing HEX has to take its mark away too. The two items
    // form one choice.
    EXPECT_FALSE(window->actionFor(f.ASCII1)->isChecked());
    // A radio item stays checked when chosen again.
    hex->trigger();
    EXPECT_TRUE(hex->isChecked());
    EXPECT_EQ(f.terminal.printingMode(), PrintingMode::Hex);

    // A check item shows its mark only while it is checked.
    QAction* fix = window->actionFor(f.Fixbadchecksumsonload1);
    fix->trigger();
    // Both properties are read because the window changes both: an item that is off is not
    // checkable at all, so after the second click neither holds.
    EXPECT_TRUE(fix->isCheckable() && fix->isChecked());
    fix->trigger();
    EXPECT_FALSE(fix->isChecked());
    EXPECT_FALSE(fix->isCheckable());
}

TEST_F(MainWindowTest, HintsShowOnlyWhileShowHintsIsOn) {
    QWidget* memoryType = widget(form->Label_MemoryType);
    QWidget* portSetting = widget(form->Label_PortSetting);
    // The hint names the type a double click would change to. Flash is the type at the start, so
    // it offers External.
    EXPECT_EQ(memoryType->toolTip(), "Double click to change to External");
    EXPECT_EQ(portSetting->toolTip(), "Double click to select port and baud rate settings");
    window->actionFor(form->ShowHints1)->trigger();
    EXPECT_TRUE(memoryType->toolTip().isEmpty());
    EXPECT_TRUE(portSetting->toolTip().isEmpty());
    EXPECT_FALSE(window->actionFor(form->ShowHints1)->isChecked());
}

TEST_F(MainWindowTest, HourglassIsTheWaitCursorOverTheApplication) {
    form->Form1.setCursor(Cursor::Hourglass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack, so setting one has to be matched by one restore. A
    // null pointer afterwards shows that the stack is empty again; a second push left behind would
    // keep the wait cursor.
    form->Form1.setCursor(Cursor::Default);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProgram) {
    window->close();
    EXPECT_EQ(exitCode, 0);
}

// ---- Dialogs ----

TEST_F(MainWindowTest, PortDialogIsCentredFirstThenStaysWhereTheOperatorLeftIt) {
    auto& model = form->PortSelectionDialog.form;
    // The window can be asked for before the dialog has been opened; it exists then but is not
    // visible.
    QDialog* dialog = window->dialogFor(model);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());

    doubleClick(widget(form->Label_PortSetting));
    ASSERT_TRUE(pumpQt([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->windowTitle(), "Select Port and Baudrate");
    EXPECT_EQ(dialog->size(), QSize(TPortSelectionDialog::kClientWidth, TPortSelectionDialog::kClientHeight));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(dialog->isModal());
    const QRect screen = dialog->screen()->geometry();
    const QSize outer = dialog->size() + metrics.decoration;
    // Centres the outer size on the full screen, not on the part left free by panels. On a screen
    // 1920 wide starting at 0, an outer width of 660 gives (1920 - 660) / 2 = 630. The screen's
    // own left and top are added because a second screen need not start at 0.
    EXPECT_EQ(dialog->pos(), QPoint(screen.left() + (screen.width() - outer.width()) / 2,
                                    screen.top() + (screen.height() - outer.height()) / 2));
    EXPECT_EQ(model.bounds(), (Bounds{dialog->x(), dialog->y(), outer.width(), outer.height()}));
    EXPECT_EQ(widget(form->PortSelectionDialog.OKBtn)->geometry(), QRect(119, 196, 75, 25));
    auto* ports = widgetAs<QComboBox>(form->PortSelectionDialog.PortSelectionBox);
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->count(), 4);
    EXPECT_EQ(ports->currentText(), "COM1");

    dialog->move(100, 120);
    // Only after the model has the new place is the dialog closed, so the position it is reopened
    // with is the one it was moved to.
    ASSERT_TRUE(pumpQt([&] { return model.bounds().left == 100; }));
    EXPECT_EQ(model.bounds().top, 120);

    click(widget(form->PortSelectionDialog.OKBtn));
    ASSERT_TRUE(pumpQt([&] { return !dialog->isVisible(); }));
    // Opens it again through the menu instead of the label. The position must be the moved one,
    // which shows that centring belongs to the first showing.
    window->actionFor(form->SelectPort1)->trigger();
    ASSERT_TRUE(pumpQt([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->pos(), QPoint(100, 120));
}

// A dialog's window is built at its first showing, not with the main
// window: start-up does not pay for windows most runs never open.
TEST_F(MainWindowTest, DialogWindowsAreBuiltWhenFirstShown) {
    // Counts the dialogs among the application's top-level widgets, visible or not, so a window
    // built early but kept hidden would be found as well.
    auto dialogWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<QDialog*>(w) != nullptr;
        return n;
    };
    EXPECT_EQ(dialogWindows(), 0);
    window->actionFor(form->Addport1)->trigger();
    ASSERT_TRUE(pumpQt([&] { return dialogWindows() == 1; }));
    // Asked for after the count, so that it is the menu item, and not this call, that is shown to
    // have built the window.
    QDialog* add = window->dialogFor(form->NewPortNameDialog.form);
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(add->windowTitle(), "Add a port name");
}

TEST_F(MainWindowTest, ChoosingABaudRateInTheListRunsTheLiveChange) {
    window->actionFor(form->SelectPort1)->trigger();
    auto* rates = widgetAs<QComboBox>(form->PortSelectionDialog.BaudSelectionBox);
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(rates->count(), 32);
    EXPECT_EQ(rates->currentText(), "9600");
    // Down in the closed list moves the choice by one row without opening it, from 9600 at index 6
    // to index 7. The model follows at once.
    keyClick(rates, Qt::Key_Down);  // to "7200"
    EXPECT_EQ(form->PortSelectionDialog.BaudSelectionBox.itemIndex(), 7);
    // No port is open: the change reports -1.
    EXPECT_EQ(widgetAs<QLabel>(form->Label_PortSetting)->text(), "Port COM1 at baudrate -1");
}

TEST_F(MainWindowTest, PortNameDialogsShowTheirControlsAndStayingOnTop) {
    window->actionFor(form->Addport1)->trigger();
    QDialog* add = window->dialogFor(form->NewPortNameDialog.form);
    ASSERT_TRUE(pumpQt([&] { return add->isVisible(); }));
    EXPECT_TRUE(add->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* name = widgetAs<QLineEdit>(form->NewPortNameDialog.PortNameEdit);
    ASSERT_NE(name, nullptr);
    // The limit is enforced by the edit itself while typing; the cast brings the model's constant
    // to the int that Qt returns.
    EXPECT_EQ(name->maxLength(), static_cast<int>(TNewPortNameDialog::kPortNameEditLength));
    keyClick(name, Qt::Key_S, Qt::NoModifier, "S");
    keyClick(name, Qt::Key_I, Qt::NoModifier, "I");
    keyClick(name, Qt::Key_M, Qt::NoModifier, "M");
    keyClick(name, Qt::Key_Return, Qt::NoModifier, "\r");  // the default button: Add
    ASSERT_TRUE(pumpQt([&] { return !add->isVisible(); }));
    // The new name goes to the end of the port list in the other dialog, which has not been opened
    // here.
    EXPECT_EQ(form->PortSelectionDialog.PortSelectionBox.items().back(), "SIM");

    window->actionFor(form->RemovePort1)->trigger();
    QDialog* remove = window->dialogFor(form->RemovePortNameDialog.form);
    ASSERT_TRUE(pumpQt([&] { return remove->isVisible(); }));
    EXPECT_FALSE(remove->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* list = widgetAs<QComboBox>(form->RemovePortNameDialog.PortNameBox);
    // The four ports from the start and the SIM added above.
    EXPECT_EQ(list->count(), 5);
    keyClick(remove, Qt::Key_Escape, Qt::NoModifier, "\x1b");  // the cancel button
    ASSERT_TRUE(pumpQt([&] { return !remove->isVisible(); }));
}

}  // namespace
}  // namespace qs::test
