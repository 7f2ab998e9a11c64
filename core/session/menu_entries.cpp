#include <algorithm>

#include "core/session/menu_source.h"

namespace {

std::vector<MenuEntry>& Entries() {
    static std::vector<MenuEntry> entries;
    return entries;
}

}  // namespace

bool RegisterMenuEntry(const MenuEntry& entry) {
    if (entry.menuId == 0 || !entry.label || !*entry.label || entry.formId == 0) return false;
    Entries().push_back(entry);
    return true;
}

std::vector<MenuEntry> MenuEntriesOf(std::uint32_t menuId) {
    std::vector<MenuEntry> out;
    for (const MenuEntry& e : Entries()) {
        if (e.menuId == menuId) out.push_back(e);
    }
    // The families register in no set order; the menu shows their entries by form id.
    std::stable_sort(out.begin(), out.end(),
                     [](const MenuEntry& a, const MenuEntry& b) { return a.formId < b.formId; });
    return out;
}
