// The observers of a control: one that adds another while it hears a change
// (the Win32 view makes a hidden control's window when it is first shown).
#include <gtest/gtest.h>

#include <vector>

#include "platform/controls.h"

namespace qs::test {
namespace {

TEST(ControlObserversTest, AnObserverAddedWhileAChangeIsToldHearsTheChangesAfterIt) {
    Button button("Button");
    std::vector<Property> first, added;
    button.observe([&](Property p) {
        first.push_back(p);
        // Enough of them that the list of observers grows its storage.
        if (p == Property::Visible && button.visible())
            for (int i = 0; i < 64; ++i)
                button.observe([&, i](Property q) {
                    if (i == 0) added.push_back(q);
                });
        first.push_back(p);  // the observer's own state survives the adding
    });
    button.setVisible(false);
    button.setVisible(true);
    button.setCaption("OK");
    EXPECT_EQ(first, (std::vector<Property>{Property::Visible, Property::Visible, Property::Visible,
                                            Property::Visible, Property::Caption, Property::Caption}));
    EXPECT_EQ(added, std::vector<Property>{Property::Caption});
}

}  // namespace
}  // namespace qs::test
