// The main menu: one QMenu per item with children, one QAction per leaf.
// A leaf's click calls its onClick and nothing else: the check marks are the
// core's (its handlers check, uncheck and switch radio items), so after the
// handler the view shows checked() again, whatever Qt toggled by itself.
// Radio items show as radio items; other items show a check mark only while
// they are checked, as on the original platform.
#pragma once

#include <QAction>
#include <QMenuBar>
#include <span>
#include <unordered_map>

#include "qt/core.h"

namespace qs::qt {

// Adds the menus to `bar`. Returns the action of every item (menus too:
// their menuAction), for tests and for the window.
std::unordered_map<const MenuItem*, QAction*> buildMenuBar(QMenuBar* bar, std::span<MenuItem* const> menus);

}  // namespace qs::qt
