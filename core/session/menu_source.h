// What the menu screen needs of the screen manager's session: the menu
// records, the vehicle's option bits and the installation's AvailableItems.
// The manager implements it as an additional base; the screen finds it on
// its parent window.
#ifndef QUENTA_CORE_SESSION_MENU_SOURCE_H
#define QUENTA_CORE_SESSION_MENU_SOURCE_H

#include <cstdint>
#include <vector>

#include "dbmodule/db_records.h"

// Display flag of a select-system menu item whose system has no database
// module: the button stays disabled and its text says why.
constexpr std::uint32_t kSystemNoModule = 0x100;

// AvailableItems bits the menus read.
constexpr std::uint32_t AVAIL_HIDDEN_ITEMS = 0x01;  // show items with availability flag 0x10000
constexpr std::uint32_t AVAIL_DATA_DUMP = 0x20;     // the data-dump entries of the diagnosis menu

// The sessions a family's menu entry is offered in.
enum class MenuSession { kAny, kMaker, kGenericObd };

// An entry a screen family adds to a menu the database gives: it is inserted
// above each leaving item (action 0) of that menu, opened live, when the
// installation's AvailableItems has `availableItem` (0: always) and the
// session is of the kind named.
struct MenuEntry {
    std::uint32_t menuId;
    const char* label;  // dictionary key
    std::uint32_t displayFlags;
    std::uint32_t formId;
    std::uint32_t availableItem;
    MenuSession session;
};

// Keeps the entry; false, so nothing is added, for an entry without a menu,
// label or form id. True otherwise, so that it can initialise a static.
bool RegisterMenuEntry(const MenuEntry& entry);
// The entries of a menu, by form id.
std::vector<MenuEntry> MenuEntriesOf(std::uint32_t menuId);

class IMenuSource {
public:
    virtual ~IMenuSource() = default;
    // The menu record of a form id (1 the main menu, 2 the select-system menu,
    // 0x8000 and above the database's menus); nullptr when there is none.
    virtual const DB_MENU* GetMenuRecord(std::uint32_t menuId) = 0;
    // True when the mask is 0 or the vehicle's option byte at the index has a masked bit set.
    virtual bool TestOption(std::uint8_t index, std::uint8_t mask) = 0;
    // The installation's AvailableItems bits.
    virtual std::uint32_t GetAvailableItems() = 0;
    // Whether the session's system is generic OBD-II, whose ECUs know no maker's data dump.
    virtual bool IsGenericObdSession() { return false; }
};

#endif
