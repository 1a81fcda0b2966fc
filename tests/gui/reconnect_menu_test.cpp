// Options, Reconnect automatically in the Qt window: a checked item at every
// start whose action switches the option of the serial link.
#include <QAction>

#include "gui/gui_fixture.h"

namespace qs::test {
namespace {

using ReconnectMenuGui = GuiFixture;

TEST_F(ReconnectMenuGui, OnAtStartAndTheActionSwitchesTheOption) {
    QAction* action = window->actionFor(form->Reconnectautomatically1);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString("Reconnect automatically"));
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(action->isChecked());
    EXPECT_TRUE(form->serial.reconnectAutomatically());
    for (bool on : {false, true}) {
        action->trigger();
        EXPECT_EQ(action->isChecked(), on);
        EXPECT_EQ(form->serial.reconnectAutomatically(), on);
    }
}

}  // namespace
}  // namespace qs::test
