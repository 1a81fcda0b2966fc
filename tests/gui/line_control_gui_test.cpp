// The line control in the Qt window: its menu items, the row shown below the
// terminal by a real menu action, and the reset wiring dialog's window.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "gui/gui_fixture.h"

namespace qs::test {
namespace {

using LineControlGui = GuiFixture;

TEST_F(LineControlGui, TheMenuShowsTheRowWhereTheModelPlacesIt) {
    TForm1& f = *form;
    QAction* item = window->actionFor(f.Linecontrol1);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(widget(f.BreakButton)->isVisible());
    item->trigger();
    ASSERT_TRUE(pumpQt([&] { return widget(f.BreakButton)->isVisible(); }));
    for (const Control* c : std::initializer_list<const Control*>{&f.SETRTSBubble, &f.Label_RTSCLR, &f.BreakButton,
                                                                   &f.CTSLamp, &f.Label_RI}) {
        const QRect shown = widget(*c)->geometry();
        EXPECT_EQ(shown.x(), c->bounds().left) << c->name();
        EXPECT_EQ(shown.y(), c->bounds().top) << c->name();
    }
    EXPECT_EQ(qobject_cast<QPushButton*>(widget(f.BreakButton))->text(), "Break");
}

TEST_F(LineControlGui, TheResetWiringDialogMirrorsItsModel) {
    TForm1& f = *form;
    window->actionFor(f.Resetwiring1)->trigger();
    auto& d = f.lineControl.dialog;
    ASSERT_TRUE(pumpQt([&] { return widget(d.LineBox) && widget(d.LineBox)->isVisible(); }));
    auto* lines = qobject_cast<QComboBox*>(widget(d.LineBox));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->count(), 4);
    EXPECT_EQ(lines->currentText(), "DTR");
    EXPECT_EQ(qobject_cast<QLineEdit*>(widget(d.BreakEdit))->text(), "250");
    keyClick(lines, Qt::Key_Down);  // as a person picks RTS
    qobject_cast<QPushButton*>(widget(d.OKBtn))->click();
    ASSERT_TRUE(pumpQt([&] { return !widget(d.OKBtn)->isVisible(); }));
    EXPECT_EQ(f.lineControl.options().wiring.lines, ResetLines::Rts);
}

}  // namespace
}  // namespace qs::test
