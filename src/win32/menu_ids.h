// The command number of every menu item that does something (every leaf of
// the menu bar): its place in a depth-first walk of the menu bar, counted
// from kFirstMenuCommand, the items a feature makes at start
// (MenuItem::itemsMadeLater) after all of the design's. The menu view gives the items these numbers, and a
// program that drives the window chooses an item by sending WM_COMMAND with
// one. Knows no Windows type, so that such a program can use it too.
#pragma once

#include <span>
#include <vector>

#include "platform/controls.h"

namespace qs::win32 {

inline constexpr int kFirstMenuCommand = 1000;

// The leaves in command order: the item of command n is at n - kFirstMenuCommand.
std::vector<MenuItem*> menuCommands(std::span<MenuItem* const> menuBar);

}  // namespace qs::win32
