#include "win32/menu_ids.h"

namespace qs::win32 {
namespace {

void addLeaves(const MenuItem& parent, std::vector<MenuItem*>& out) {
    for (MenuItem* item : parent.children) {
        if (item->children.empty())
            out.push_back(item);
        else
            addLeaves(*item, out);
    }
}

}  // namespace

std::vector<MenuItem*> menuCommands(std::span<MenuItem* const> menuBar) {
    std::vector<MenuItem*> out;
    for (const MenuItem* top : menuBar) addLeaves(*top, out);
    return out;
}

}  // namespace qs::win32
