// The main menu: one popup per item with children, one command per leaf
// (menu_ids.h numbers them). Choosing a leaf calls its onClick and nothing
// else: the check marks are the core's, and the view shows them as the
// models change. Radio items show a radio mark, other items a check mark
// while they are checked. A Win32 menu cannot hide an item: a menu whose
// items' visibility changes is filled again with the visible ones. Captions
// carry their shortcut after a Tab ("Find...\tCtrl+F"), which the menu
// shows at the right; the keys themselves are the window's (FormKeyDown).
#pragma once

#include <deque>
#include <span>
#include <vector>

#include "win32/core.h"

namespace qs::win32 {

class MenuView {
public:
    // Builds the bar; the caller gives it to its window.
    explicit MenuView(std::span<MenuItem* const> menus);
    HMENU bar() const { return bar_; }
    // The window whose bar it is, redrawn when a top-level item changes.
    void setWindow(HWND window) { window_ = window; }
    // A WM_COMMAND from the menu: true when `command` is one of its items.
    bool choose(int command);

private:
    struct Popup {
        HMENU menu;
        MenuItem* parent;  // nullptr: the bar
        std::vector<MenuItem*> items;
    };
    void fill(Popup& p);
    void follow(MenuItem& item, Property prop);
    Popup* popupHolding(const MenuItem& item);
    int commandOf(const MenuItem& item) const;

    HMENU bar_;
    HWND window_ = nullptr;
    std::vector<MenuItem*> commands_;
    std::deque<Popup> popups_;
    std::vector<std::pair<MenuItem*, HMENU>> submenus_;
};

}  // namespace qs::win32
