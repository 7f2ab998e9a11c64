/*
 * Answers record lookups and fills item lists from the tables of one database module, read through
 * m_Cache. Opening binds the cache, picks the ECU record by its 16-byte identification and copies
 * the menu tree reachable from the diagnosis menu into m_Menus, which the menu getter then reads.
 * The other record getters search their table anew on each call. The list loaders go from link id
 * to link record to option bytes and take just the records whose option bit passes, so a link
 * without either record makes them fail. The cache must be bound before any of this and unbound
 * before the module is unloaded.
 */
#include "core/db/table_db.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"

namespace {

// The last record in table order whose id equals id AND 0x0FFFFFFF.
template <typename Rec, typename IdOf>
const Rec* FindLast(const CDbTableCache& cache, std::uint32_t type, std::uint32_t id, IdOf idOf) {
    // The search runs backwards, so among records with the same id the last one is returned. Only
    // the wanted id is masked: a request for 0x30000012 finds a record stored as 0x00000012, but a
    // record stored with high bits set is not matched. With a count of 0 the loop body never runs
    // and the table pointer is not touched.
    const Rec* table = nullptr;
    const std::uint32_t count = cache.GetTable(type, &table);
    const std::uint32_t want = id & DB_ID_MASK;
    for (std::uint32_t i = count; i-- > 0;) {
        if (idOf(table[i]) == want) return &table[i];
    }
    return nullptr;
}

template <typename Rec>
const Rec* FindLastById(const CDbTableCache& cache, std::uint32_t type, std::uint32_t id) {
    return FindLast<Rec>(cache, type, id, [](const Rec& r) { return r.id; });
}

}  // namespace

CTableDb::CTableDb(std::string folder, DbModuleLoader loader)
    : CVehicleDb(std::move(folder), std::move(loader)) {}

CTableDb::~CTableDb() {
    // The tables go before the module that holds them.
    m_Cache.Unbind();
    m_Menus.clear();
    // m_pEcu points into the ECU table rather than at a copy, so it must not outlive the module.
    m_pEcu = nullptr;
    UnloadModule();
}

// False means either that the module did not load or that it has no ECU record with this
// identification.
bool CTableDb::Open(const std::string& fileName, const std::uint8_t ident[16]) {
    if (!LoadModule(fileName)) return false;
    m_Cache.BindModule(m_pfnGetDbTable);
    return OpenBound(ident);
}

bool CTableDb::OpenTables(PFN_GetDbTable getDbTable, const std::uint8_t ident[16]) {
    m_Cache.BindModule(getDbTable);
    return OpenBound(ident);
}

bool CTableDb::OpenBound(const std::uint8_t ident[16]) {
    const DB_ECU* ecus = nullptr;
    const std::uint32_t count = m_Cache.GetTable(DBT_ECU, &ecus);
    // Backwards again, so the last ECU record with this identification wins. The menus are built
    // here for that ECU's link, and nothing is built when no record matches.
    for (std::uint32_t i = count; i-- > 0;) {
        if (std::memcmp(ecus[i].identKey, ident, 16) == 0) {
            m_pEcu = &ecus[i];
            BuildMenu(m_pEcu->ecuLinkId, DB_MENU_DIAGNOSIS);
            return true;
        }
    }
    return false;
}

// Walks the menu tree with an explicit stack instead of recursion. Unlike the record getters, it
// takes the first menu record with a given id. An id without a record is skipped, and the walk
// goes on with the rest.
void CTableDb::BuildMenu(std::uint32_t linkId, std::uint32_t menuId) {
    const DB_MENU* menus = nullptr;
    const std::uint32_t count = m_Cache.GetTable(DBT_MENU, &menus);
    // Each menu is entered once per walk, so a menu naming an ancestor ends there.
    std::unordered_set<std::uint32_t> entered;
    std::vector<std::uint32_t> pending{menuId & DB_ID_MASK};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (!entered.insert(id).second) continue;
        const DB_MENU* rec = nullptr;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (menus[i].id == id) {
                rec = &menus[i];
                break;
            }
        }
        if (rec == nullptr) continue;
        InsertMenuNode(linkId, rec);
        // Reverse, so that submenus are entered in slot order.
        for (std::uint32_t s = 32; s-- > 0;) {
            const std::uint32_t action = rec->items[s].action & DB_ID_MASK;
            // An action of 1 to 0xFFFF after masking is taken as a submenu id; 0 and anything from
            // 0x10000 up is not followed.
            if (action >= 1 && action <= 0xFFFF) pending.push_back(action);
        }
    }
}

// Stores a copy of the menu whose 32 items are rearranged by the order records. The table record
// itself stays as it is, and without order records the copy keeps the record's slot order.
void CTableDb::InsertMenuNode(std::uint32_t linkId, const DB_MENU* rec) {
    const std::uint32_t menuId = rec->id & DB_ID_MASK;
    DB_MENU& node = m_Menus[menuId];
    node = *rec;

    const DB_MENU_ORDER* order = nullptr;
    const std::uint32_t count = m_Cache.GetTable(DBT_MENU_ORDER, &order);
    if (count == 0) return;
    auto chosen = [&](std::uint32_t selector) {
        std::vector<const DB_MENU_ORDER*> out;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (order[i].selector == selector && (order[i].menuId & DB_ID_MASK) == menuId)
                out.push_back(&order[i]);
        }
        return out;
    };
    // Records for this link replace the general ones (selector 0) as a whole; the two sets are
    // never mixed.
    std::vector<const DB_MENU_ORDER*> records = chosen(linkId);
    if (records.empty()) records = chosen(0);
    if (records.empty()) return;

    bool named[32] = {};
    std::uint64_t position[32] = {};
    std::uint64_t highest = 0;
    for (const DB_MENU_ORDER* r : records) {
        // Slots outside the array are ignored, and the first record naming a slot decides its
        // position.
        if (r->slot >= 32 || named[r->slot]) continue;
        named[r->slot] = true;
        position[r->slot] = r->position;
        highest = std::max<std::uint64_t>(highest, r->position);
    }
    // Counted in 64 bits, so unnamed slots follow even a position of 0xFFFFFFFF.
    for (std::uint32_t s = 0; s < 32; ++s) {
        // Unnamed slots follow all named ones in their old order. If slot 5 has position 0 and
        // slot 2 has position 1, highest is 1, slot 0 gets 2, slot 1 gets 3 and slot 3 gets 5,
        // giving 5, 2, 0, 1, 3, 4, 6 and so on.
        if (!named[s]) position[s] = highest + 1 + s;
    }
    std::uint32_t slots[32];
    for (std::uint32_t s = 0; s < 32; ++s) slots[s] = s;
    // The stable sort keeps slots that were given the same position in slot order.
    std::stable_sort(slots, slots + 32,
                     [&](std::uint32_t a, std::uint32_t b) { return position[a] < position[b]; });
    DB_MENU_ITEM sorted[32];
    for (std::uint32_t i = 0; i < 32; ++i) sorted[i] = rec->items[slots[i]];
    std::copy(sorted, sorted + 32, node.items);
}

// The link id is ignored, because the stored menus were ordered for the ECU's own link at opening.
const DB_MENU* CTableDb::GetMenuRecord(std::uint32_t, std::uint32_t menuId) const {
    auto it = m_Menus.find(menuId & DB_ID_MASK);
    return it == m_Menus.end() ? nullptr : &it->second;
}

const DB_FUNC_FREEZEFRAME* CTableDb::GetFreezeFrameFunc(std::uint32_t, std::uint32_t id) const {
    return FindLastById<DB_FUNC_FREEZEFRAME>(m_Cache, DBT_FREEZEFRAME_FUNC, id);
}

const DB_ACTIVE_TEST* CTableDb::GetActiveTest(std::uint32_t, std::uint32_t id) const {
    return FindLastById<DB_ACTIVE_TEST>(m_Cache, DBT_ACTIVE_TEST, id);
}

const DB_FUNC_DATALIST* CTableDb::GetDataListFunc(std::uint32_t, std::uint32_t id) const {
    return FindLastById<DB_FUNC_DATALIST>(m_Cache, DBT_DATALIST_FUNC, id);
}

const DB_FUNC_CLEARDTC* CTableDb::GetClearDtcFunc(std::uint32_t, std::uint32_t id) const {
    return FindLastById<DB_FUNC_CLEARDTC>(m_Cache, DBT_CLEARDTC_FUNC, id);
}

const DB_FUNC_DTC* CTableDb::GetDtcFunc(std::uint32_t, std::uint32_t id) const {
    return FindLastById<DB_FUNC_DTC>(m_Cache, DBT_DTC_FUNC, id);
}

const DB_CONTROL_DESC* CTableDb::GetControlDesc(std::uint32_t, std::uint32_t id) const {
    return FindLast<DB_CONTROL_DESC>(m_Cache, DBT_CONTROL_DESC, id,
                                     [](const DB_CONTROL_DESC& r) { return r.controlId; });
}

const DB_ECU_LINK* CTableDb::GetEcuLink(std::uint32_t linkId) const {
    return FindLastById<DB_ECU_LINK>(m_Cache, DBT_ECU_LINK, linkId);
}

const DB_OPTION_BYTES* CTableDb::FindOptionRecord(std::uint32_t id) const {
    return FindLastById<DB_OPTION_BYTES>(m_Cache, DBT_OPTION_BYTES, id);
}

// Besides filling the caller's buffer, this hands the record's bytes to the cache. When there is
// no record, both the buffer and the cache stay untouched.
bool CTableDb::GetOptionBytes(std::uint32_t optionBytesId, std::uint8_t out[256]) {
    const DB_OPTION_BYTES* rec = FindOptionRecord(optionBytesId);
    if (rec == nullptr) return false;
    std::memcpy(out, rec->bytes, 256);
    m_Cache.SetOptionBytes(rec->bytes);
    return true;
}

// Counts first, so that the list is sized once, then fills it in table order from index 0,
// overwriting elements already there. When no record applies, it succeeds and leaves the list as
// it came.
bool CTableDb::LoadDtcDefs(std::uint32_t linkId, std::vector<CCtrlDtcRecord>& items) {
    const DB_ECU_LINK* link = GetEcuLink(linkId);
    if (link == nullptr) return false;
    const DB_OPTION_BYTES* options = FindOptionRecord(link->optionBytesId);
    if (options == nullptr) return false;
    const DB_DTC* table = nullptr;
    const std::uint32_t count = m_Cache.GetTable(DBT_DTC, &table);
    std::size_t applicable = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (DbTestOption(options->bytes, table[i].optIndex, table[i].optMask)) ++applicable;
    }
    if (applicable == 0) return true;
    items.resize(applicable);
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (DbTestOption(options->bytes, table[i].optIndex, table[i].optMask))
            items[next++].InitFromDb(table[i], m_Cache);
    }
    return true;
}

// Merges table records into a list that may already hold restored items. Those are refreshed in
// place and new ones follow in table order: with restored ids 7 and 9 and applicable records 9, 4,
// 7, one item is added, 9 refreshes index 1, 4 fills index 2 and 7 refreshes index 0.
template <typename Item, typename Rec, typename IdOf>
bool CTableDb::MergeItems(std::uint32_t linkId, std::vector<Item>& items, std::uint32_t type, IdOf idOf) {
    const DB_ECU_LINK* link = GetEcuLink(linkId);
    if (link == nullptr) return false;
    const DB_OPTION_BYTES* options = FindOptionRecord(link->optionBytesId);
    if (options == nullptr) return false;
    const Rec* table = nullptr;
    const std::uint32_t count = m_Cache.GetTable(type, &table);
    const std::size_t restored = items.size();

    std::unordered_map<std::uint32_t, std::size_t> restoredIndex;
    for (std::size_t j = restored; j-- > 0;) restoredIndex[idOf(items[j])] = j;  // the first element wins
    auto applies = [&](const Rec& r) { return DbTestOption(options->bytes, r.optIndex, r.optMask); };

    std::size_t added = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // This test must agree with the one in the filling loop, since the count of added items is
        // what keeps next within the list.
        if (applies(table[i]) && restoredIndex.find(table[i].id) == restoredIndex.end()) ++added;
    }
    if (restored + added == 0) {
        items.clear();
        return true;
    }
    if (items.size() < restored + added) items.resize(restored + added);

    std::size_t next = restored;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!applies(table[i])) continue;
        auto it = restoredIndex.find(table[i].id);
        items[it != restoredIndex.end() ? it->second : next++].InitFromDb(table[i], m_Cache);
    }
    // Restored items whose record is gone, or whose name has no text, leave the list.
    for (std::size_t j = restored; j-- > 0;) {
        if (items[j].m_szName[0] == '\0') items.erase(items.begin() + static_cast<std::ptrdiff_t>(j));
    }
    return true;
}

// The three loaders below share the merge and differ only in item type, record type and table.
bool CTableDb::LoadDataItems(std::uint32_t linkId, std::vector<CCtrlDataListItem>& items) {
    return MergeItems<CCtrlDataListItem, DB_DATA_ITEM>(
        linkId, items, DBT_DATA_ITEM, [](const CCtrlDataListItem& it) { return it.m_nItemId; });
}

bool CTableDb::LoadFreezeFrameItems(std::uint32_t linkId, std::vector<CCtrlFreezeFrameItem>& items) {
    return MergeItems<CCtrlFreezeFrameItem, DB_FF_ITEM>(
        linkId, items, DBT_FF_ITEM, [](const CCtrlFreezeFrameItem& it) { return it.m_nItemId; });
}

bool CTableDb::LoadControlItems(std::uint32_t linkId, std::vector<CCtrlAcItem>& items) {
    return MergeItems<CCtrlAcItem, DB_CONTROL>(linkId, items, DBT_CONTROL,
                                               [](const CCtrlAcItem& it) { return it.m_nItemId; });
}
