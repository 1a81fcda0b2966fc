#include "win32/menu_ids.h"

namespace qs::win32 {
namespace {

void addLeaves(const MenuItem& parent, std::vector<MenuItem*>& out, std::vector<const MenuItem*>& later) {
    for (MenuItem* item : parent.children) {
        if (item->itemsMadeLater)
            later.push_back(item);
        else if (item->children.empty())
            out.push_back(item);
        else
            addLeaves(*item, out, later);
    }
}

}  // namespace

std::vector<MenuItem*> menuCommands(std::span<MenuItem* const> menuBar) {
    std::vector<MenuItem*> out;
    std::vector<const MenuItem*> later;
    for (const MenuItem* top : menuBar) addLeaves(*top, out, later);
    // Items made at start come after the design's, so that the design's
    // numbers are the same whatever the window adds.
    std::vector<const MenuItem*> none;
    for (const MenuItem* parent : later) addLeaves(*parent, out, none);
    return out;
}

}  // namespace qs::win32
