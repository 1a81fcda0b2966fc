/*
 * Turns a tree of MenuItem models into Qt menus and keeps the two in step. buildMenuBar makes one
 * menu per top item and hands it to addItems, which calls itself for each item that has children,
 * so one ActionMap is filled across all depths. Changes in a model reach its action through the
 * observer set in followCommon; a click goes the other way, to the item's onClick.
 */
#include "qt/menu_view.h"

#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "qt/look.h"

namespace qs::qt {
namespace {

using ActionMap = std::unordered_map<const MenuItem*, QAction*>;

// Checkable is set before checked because a check on an action that isn't checkable doesn't show.
// Radio items skip that step and stay checkable even while unchecked.
void showChecked(const MenuItem& item, QAction* a) {
    if (item.radioGroup == 0) a->setCheckable(item.checked());
    a->setChecked(item.checked());
}

void followCommon(MenuItem& item, QAction* a) {
    a->setText(fromLatin1(item.caption()));
    a->setEnabled(item.enabled());
    a->setVisible(item.visible());
    // The observer stays with the item and may run after the action is destroyed; the QPointer is
    // null by then and the call returns early. The item is held by reference, so it must outlive
    // the calls.
    QPointer<QAction> guard(a);
    item.observe([&item, guard](Property p) {
        if (!guard) return;
        switch (p) {
            case Property::Caption:
                guard->setText(fromLatin1(item.caption()));
                break;
            case Property::Enabled:
                guard->setEnabled(item.enabled());
                break;
            case Property::Visible:
                guard->setVisible(item.visible());
                break;
            case Property::Checked:
                showChecked(item, guard);
                break;
            default:
                break;
        }
    });
}

void addItems(QMenu* menu, MenuItem& parent, ActionMap& actions) {
    std::map<int, QActionGroup*> groups;
    // The leaves of this menu, shown again after any of them is clicked.
    auto leaves = std::make_shared<std::vector<std::pair<MenuItem*, QPointer<QAction>>>>();
    for (MenuItem* item : parent.children) {
        if (!item->children.empty()) {
            QMenu* sub = menu->addMenu(fromLatin1(item->caption()));
            followCommon(*item, sub->menuAction());
            actions[item] = sub->menuAction();
            addItems(sub, *item, actions);
            continue;
        }
        QAction* a = menu->addAction(fromLatin1(item->caption()));
        a->setObjectName(QString::fromStdString(item->name()));
        if (item->radioGroup != 0) {
            // The first item with a given number creates the group and later ones join it. The map
            // is local to this call, so number 1 in two submenus gives two separate groups.
            QActionGroup*& group = groups[item->radioGroup];
            if (!group) {
                group = new QActionGroup(menu);
                // Only for the radio look: the core decides what is checked.
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            a->setCheckable(true);
            group->addAction(a);
        }
        showChecked(*item, a);
        followCommon(*item, a);
        actions[item] = a;
        leaves->emplace_back(item, a);
        // Qt has already toggled a checkable action when triggered arrives, hence the refresh
        // after onClick. The list is shared, not copied: with leaves A, B and C, a click on A also
        // refreshes C, which was added later.
        QObject::connect(a, &QAction::triggered, a, [item, leaves] {
            if (item->onClick) item->onClick();
            for (auto& [leaf, action] : *leaves)
                if (action) showChecked(*leaf, action);
        });
    }
}

}  // namespace

ActionMap buildMenuBar(QMenuBar* bar, std::span<MenuItem* const> menus) {
    ActionMap actions;
    for (MenuItem* top : menus) {
        QMenu* menu = bar->addMenu(fromLatin1(top->caption()));
        menu->setObjectName(QString::fromStdString(top->name()));
        followCommon(*top, menu->menuAction());
        actions[top] = menu->menuAction();
        addItems(menu, *top, actions);
    }
    return actions;
}

}  // namespace qs::qt
