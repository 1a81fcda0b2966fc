/*
 * Builds Win32 menus from the MenuItem trees and keeps them matching. The constructor makes every
 * menu handle, then fills each menu and observes its items; a later change goes through follow()
 * to fill(), which rebuilds the one menu holding the item. A choice comes back through choose().
 * Both ways rely on an item's place in commands_, which stays as it was built.
 */
#include "win32/menu_view.h"

#include <algorithm>

#include "win32/look.h"
#include "win32/menu_ids.h"

namespace qs::win32 {

MenuView::MenuView(std::span<MenuItem* const> menus) : bar_(CreateMenu()), commands_(menuCommands(menus)) {
    // Every menu, the bar first, before any is filled: filling looks up
    // the submenus of the items.
    popups_.push_back({bar_, nullptr, {menus.begin(), menus.end()}});
    // The list grows while it is walked, which reaches submenus at every depth. An index is used
    // because push_back invalidates a deque's iterators.
    for (std::size_t i = 0; i < popups_.size(); ++i) {
        for (MenuItem* item : std::vector<MenuItem*>(popups_[i].items)) {
            if (item->children.empty()) continue;
            HMENU sub = CreatePopupMenu();
            submenus_.emplace_back(item, sub);
            popups_.push_back({sub, item, item->children});
        }
    }
    for (Popup& p : popups_) {
        fill(p);
        for (MenuItem* item : p.items) item->observe([this, item](Property prop) { follow(*item, prop); });
    }
}

// The fourth leaf gets 1003; an item that is not a leaf command gets 0.
int MenuView::commandOf(const MenuItem& item) const {
    const auto it = std::find(commands_.begin(), commands_.end(), &item);
    return it == commands_.end() ? 0 : kFirstMenuCommand + static_cast<int>(it - commands_.begin());
}

MenuView::Popup* MenuView::popupHolding(const MenuItem& item) {
    for (Popup& p : popups_)
        if (std::find(p.items.begin(), p.items.end(), &item) != p.items.end()) return &p;
    return nullptr;
}

// RemoveMenu only detaches a submenu, where DeleteMenu would destroy it, so the handles in
// submenus_ can be inserted again.
void MenuView::fill(Popup& p) {
    while (GetMenuItemCount(p.menu) > 0) RemoveMenu(p.menu, 0, MF_BYPOSITION);
    // Counts only the visible items, so hidden ones leave no gap.
    UINT position = 0;
    for (MenuItem* item : p.items) {
        if (!item->visible()) continue;
        std::wstring caption = wide(item->caption());
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.fType = MFT_STRING | (item->radioGroup != 0 ? MFT_RADIOCHECK : 0);
        info.fState = (item->enabled() ? MFS_ENABLED : MFS_GRAYED) | (item->checked() ? MFS_CHECKED : 0);
        info.dwTypeData = caption.data();
        info.wID = static_cast<UINT>(commandOf(*item));
        for (const auto& [owner, sub] : submenus_) {
            if (owner != item) continue;
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = sub;
        }
        InsertMenuItemW(p.menu, position++, TRUE, &info);
    }
}

// Any change of what an item shows fills its menu again: a Win32 menu
// has no hidden items, and the rest is as cheap that way.
void MenuView::follow(MenuItem& item, Property prop) {
    if (prop != Property::Caption && prop != Property::Enabled && prop != Property::Visible &&
        prop != Property::Checked)
        return;
    Popup* p = popupHolding(item);
    if (!p) return;
    fill(*p);
    // The bar is part of the window's frame and needs an explicit redraw.
    if (p->menu == bar_ && window_) DrawMenuBar(window_);
}

bool MenuView::choose(int command) {
    const int index = command - kFirstMenuCommand;
    if (index < 0 || index >= static_cast<int>(commands_.size())) return false;
    MenuItem* item = commands_[static_cast<std::size_t>(index)];
    if (item->enabled() && item->onClick) item->onClick();
    // True for a disabled item as well: the number is the menu's, though nothing is run.
    return true;
}

}  // namespace qs::win32
