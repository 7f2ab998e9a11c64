#include "core/db/packed_db.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/items/item_text.h"
#include "platform/byte_order.h"

namespace {

constexpr std::uint32_t kJapanese = 0x411;
constexpr std::uint32_t kKindEcu = 0x310000;
constexpr std::uint32_t kStateListKind = 0x220000;
// State entry flag of a control's default state.
constexpr std::uint32_t kStateDefault = 0x4;

const char* const kMomentKeys[6] = {"IDL_UNIT_FF_BEFORE_DETECT", "IDL_UNIT_FF_ON_DETECT",
                                    "IDL_UNIT_FF_AFTER_DETECT",  "IDL_UNIT_FF_ON_FIX",
                                    "IDL_UNIT_FF_CYCLE_MIN",     "IDL_UNIT_FF_CYCLE_MAX"};

std::uint32_t Join(std::uint16_t high, std::uint16_t low) {
    return std::uint32_t{high} << 16 | low;
}

std::uint64_t FieldTop(std::uint32_t bits) {
    const std::uint32_t c = std::clamp<std::uint32_t>(bits, 1, 32);
    return (std::uint64_t{1} << c) - 1;
}

const char* FormatKey(std::int32_t decimals, bool negativeAsThree) {
    if (decimals < 0) return negativeAsThree ? "IDL_UNIT_FMT_3F" : "IDL_UNIT_FMT_0F";
    static const char* const kKeys[] = {"IDL_UNIT_FMT_0F", "IDL_UNIT_FMT_1F", "IDL_UNIT_FMT_2F",
                                        "IDL_UNIT_FMT_3F"};
    return kKeys[std::min<std::int32_t>(decimals, 3)];
}

// A numeric control's raw value: (x - o) / s truncated, never wrapped below 0
// or beyond the 32-bit range.
std::uint32_t ControlRaw(double x, double scale, double offset) {
    const double r = std::trunc((x - offset) / scale);
    if (!(r > 0)) return 0;
    if (r >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(r);
}

// The ordered list of step 1: item indexes with runs of empty places kept as
// counts, so that no insertion position makes it large.
class COrder {
public:
    void Insert(std::uint64_t position, std::uint32_t value) {
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < m_Parts.size(); ++i) {
            Part& part = m_Parts[i];
            const std::uint64_t length = part.bEmpty ? part.nCount : 1;
            if (position < at + length) {
                if (part.bEmpty && position > at) {
                    // Split the run: the new entry lands inside it.
                    const std::uint64_t before = position - at;
                    const Part rest{true, part.nCount - before, 0};
                    part.nCount = before;
                    m_Parts.insert(m_Parts.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   {Part{false, 1, value}, rest});
                    return;
                }
                m_Parts.insert(m_Parts.begin() + static_cast<std::ptrdiff_t>(i), Part{false, 1, value});
                return;
            }
            at += length;
        }
        if (position > at) m_Parts.push_back(Part{true, position - at, 0});
        m_Parts.push_back(Part{false, 1, value});
    }
    std::vector<std::uint32_t> Filled() const {
        std::vector<std::uint32_t> out;
        for (const Part& part : m_Parts)
            if (!part.bEmpty) out.push_back(part.nValue);
        return out;
    }

private:
    struct Part {
        bool bEmpty;
        std::uint64_t nCount;
        std::uint32_t nValue;
    };
    std::vector<Part> m_Parts;
};

template <typename Item>
void AlignItems(std::vector<Item>& items, std::vector<std::uint32_t>& order,
                std::vector<std::uint32_t> numbers) {
    for (std::size_t k = 0; k < items.size();) {
        const std::uint32_t number = items[k].m_nItemId & 0xFFFF;
        std::size_t p = k;
        while (p < order.size() && numbers[p] != number) ++p;
        if (p >= order.size()) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        if (p != k) {
            // The found entry moves to place k; the entries between move down one.
            const auto at = [](auto& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
            std::rotate(at(order, k), at(order, p), at(order, p + 1));
            std::rotate(at(numbers, k), at(numbers, p), at(numbers, p + 1));
        }
        ++k;
    }
    items.resize(order.size());
}

}  // namespace

std::uint32_t CPackedDb::m_nProgramLangId = 0;

namespace packed {

std::uint32_t PhysicalToRaw(double x, double scale, double offset, std::uint32_t bits, bool upper) {
    const std::uint64_t top = FieldTop(bits);
    if (scale == 0) return upper ? static_cast<std::uint32_t>(top) : 0;
    const double r = (x - offset) / scale + 0.5;
    if (std::isnan(r)) return upper ? static_cast<std::uint32_t>(top) : 0;
    if (r < 0) return 0;
    if (r >= static_cast<double>(top) + 1) return static_cast<std::uint32_t>(top);
    return static_cast<std::uint32_t>(r);
}

FIELD_WINDOW FieldWindow(std::uint32_t bitPos, std::uint32_t bitCount) {
    const std::uint32_t c = std::clamp<std::uint32_t>(bitCount, 1, 32);
    const std::uint32_t within = bitPos % 8;
    // The window covers every byte the field touches, counted from its first byte.
    return FIELD_WINDOW{bitPos / 8, (within + c + 7) / 8, -static_cast<std::int32_t>(within),
                        static_cast<std::uint32_t>(FieldTop(c))};
}

std::string RewriteDegreeSigns(const std::string& text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xB0') {
            out += "\xEF\xBE\x9F";
            ++i;
        } else {
            out += text[i];
        }
    }
    char field[64] = {};
    CopyText(field, std::min<std::size_t>(limit + 1, sizeof(field)), out);
    return field;
}

}  // namespace packed

CPackedDb::CPackedDb(std::string folder, DbModuleLoader loader)
    : CVehicleDb(std::move(folder), std::move(loader)) {}

CPackedDb::~CPackedDb() {
    for (TableRef& t : m_Tables) t = TableRef{};
    UnloadModule();
}

bool CPackedDb::Open(const std::string& fileName, const std::uint8_t ident[16]) {
    if (!LoadModule(fileName)) return false;
    return OpenBound(ident);
}

bool CPackedDb::OpenTables(PFN_GetDbTable getDbTable, const std::uint8_t ident[16]) {
    m_pfnGetDbTable = getDbTable;
    return OpenBound(ident);
}

bool CPackedDb::OpenBound(const std::uint8_t ident[16]) {
    m_bOpen = false;
    if (m_pfnGetDbTable == nullptr) return false;
    for (std::uint32_t i = 0; i < DBT_PK_COUNT; ++i) {
        TableRef& ref = m_Tables[i];
        ref = TableRef{};
        m_pfnGetDbTable(DBT_PACKED_FIRST + i, &ref.first, &ref.count);
        if (ref.first == nullptr) ref.count = 0;
    }
    const DB_PK_ECU* ecus = nullptr;
    const std::uint32_t count = Table(DBT_PK_ECU, &ecus);
    const DB_PK_ECU* found = nullptr;
    std::uint32_t index = 0;
    for (std::uint32_t i = count; i-- > 0;) {
        if (std::memcmp(ecus[i].ident, ident, 16) == 0) {
            found = &ecus[i];
            index = i;
            break;
        }
    }
    if (found == nullptr) return false;
    m_Ecu = DB_ECU{};
    m_Ecu.id = kKindEcu | (index & 0xFFFF);
    m_Ecu.reserved = found->reserved;
    std::memcpy(m_Ecu.identKey, found->ident, 16);
    m_Ecu.ecuLinkId = Join(found->linkHigh, found->linkLow);
    BuildFunctions();
    BuildActiveTests();
    BuildFreezeFrames();
    m_bOpen = true;
    return true;
}

void CPackedDb::BuildFunctions() {
    m_DtcFunc = DB_FUNC_DTC{};
    m_DtcFunc.id = DB_ID_DTC_FUNC;
    m_DtcFunc.helpContextId = DB_HELP_DTC;
    m_DtcFunc.title = "IDL_MENUITEM_DTC";
    m_DtcFunc.clearDtcFuncId = DB_ID_CLEARDTC_FUNC;
    m_ClearDtcFunc = DB_FUNC_CLEARDTC{};
    m_ClearDtcFunc.id = DB_ID_CLEARDTC_FUNC;
    m_ClearDtcFunc.helpContextId = DB_HELP_CLEARDTC;
    m_ClearDtcFunc.title = "IDL_MENUITEM_CLEARDTC";
    m_DataListFunc = DB_FUNC_DATALIST{};
    m_DataListFunc.id = DB_ID_DATALIST_FUNC;
    m_DataListFunc.helpContextId = DB_HELP_DATALIST;
    m_DataListFunc.title = "IDL_MENUITEM_DATALIST";
    m_DataListFunc.reserved2 = 1;

    const DB_PK_FUNC_REQUEST* requests = nullptr;
    const std::uint32_t count = Table(DBT_PK_FUNC_REQUEST, &requests);
    if (count >= 1) {
        DB_REQUEST read{};
        read.code = DbRequestCode(requests[0].serviceId);
        std::memcpy(read.params, requests[0].params, 4);
        m_DtcFunc.request = read;
        m_DataListFunc.dtcRequest = read;
    }
    if (count >= 2) {
        // The clear request takes the parameter bytes of its own record.
        m_ClearDtcFunc.request.code = DbRequestCode(requests[1].serviceId);
        std::memcpy(m_ClearDtcFunc.request.params, requests[1].params, 4);
    }
}

void CPackedDb::BuildActiveTests() {
    m_ActiveTests.clear();
    const DB_PK_TEST* tests = nullptr;
    const std::uint32_t count = Table(DBT_PK_TEST, &tests);
    for (std::uint32_t i = count; i-- > 0;) {
        const DB_PK_TEST& t = tests[i];
        DB_ACTIVE_TEST rec{};
        rec.id = t.testNumber | (t.kind == DB_PK_TEST_AIR_BLEEDING ? 0x80000u : 0x60000u);
        rec.helpContextId = DB_HELP_ACTIVE_TEST;
        rec.title = t.title;
        rec.controlId = t.testNumber | 0x130000u;
        rec.dataListFuncId = DB_ID_DATALIST_FUNC;
        m_ActiveTests.push_back(rec);
    }
}

void CPackedDb::BuildFreezeFrames() {
    m_FreezeFrames.clear();
    auto function = [this](std::uint16_t number) -> DB_FUNC_FREEZEFRAME& {
        for (DB_FUNC_FREEZEFRAME& f : m_FreezeFrames)
            if ((f.id & 0xFFFF) == number) return f;
        m_FreezeFrames.push_back(DB_FUNC_FREEZEFRAME{});
        return m_FreezeFrames.back();
    };
    const DB_PK_FF_FRAME* frames = nullptr;
    const std::uint32_t frameCount = Table(DBT_PK_FF_FRAME, &frames);
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        DB_FUNC_FREEZEFRAME& f = function(frames[i].functionNumber);
        f.id = frames[i].functionNumber | DB_ID_FREEZEFRAME_FUNC;
        f.helpContextId = DB_HELP_FREEZEFRAME;
        f.title = "IDL_MENUITEM_FREEZEFRAME";
        for (DB_FF_FRAME& slot : f.frames) {
            if (slot.label != nullptr) continue;
            slot.frameNumber = frames[i].frameNumber;
            slot.label = frames[i].label;
            slot.request.code = DbRequestCode(frames[i].serviceId);
            slot.request.params[0] = frames[i].localId;
            break;
        }
    }
    const DB_PK_FF_CODES* codes = nullptr;
    const std::uint32_t codeCount = Table(DBT_PK_FF_CODES, &codes);
    for (std::uint32_t i = 0; i < codeCount; ++i) {
        for (DB_FUNC_FREEZEFRAME& f : m_FreezeFrames) {
            if ((f.id & 0xFFFF) != codes[i].functionNumber) continue;
            for (int m = 0; m < 6; ++m) {
                f.moments[m].label = kMomentKeys[m];
                f.moments[m].code = codes[i].codes[m];
            }
        }
    }
}

const DB_ECU_LINK* CPackedDb::GetEcuLink(std::uint32_t linkId) const {
    if (!m_bOpen) return nullptr;
    const std::uint32_t id = linkId & DB_ID_MASK;
    auto kept = m_Links.find(id);
    if (kept != m_Links.end()) return &kept->second;
    const DB_PK_LINK* links = nullptr;
    const std::uint32_t count = Table(DBT_PK_LINK, &links);
    const DB_PK_LINK* match = nullptr;
    for (std::uint32_t i = 0; i < count && match == nullptr; ++i)
        if (links[i].linkNumber == (id & 0xFFFF)) match = &links[i];
    if (match == nullptr && id != (m_Ecu.ecuLinkId & DB_ID_MASK)) return nullptr;
    DB_ECU_LINK rec{};
    rec.id = id;
    rec.optionBytesId = 0x100000u | (id & 0xFFFF);
    rec.firstFormId = match != nullptr ? Join(match->firstFormHigh, match->firstFormLow) : DB_MENU_DIAGNOSIS;
    return &m_Links.emplace(id, rec).first->second;
}

bool CPackedDb::GetOptionBytes(std::uint32_t, std::uint8_t out[256]) {
    std::memset(out, 0, 256);
    return true;
}

const DB_FUNC_DATALIST* CPackedDb::GetDataListFunc(std::uint32_t, std::uint32_t id) const {
    return m_bOpen && m_DataListFunc.id == (id & DB_ID_MASK) ? &m_DataListFunc : nullptr;
}

const DB_FUNC_DTC* CPackedDb::GetDtcFunc(std::uint32_t, std::uint32_t id) const {
    return m_bOpen && m_DtcFunc.id == (id & DB_ID_MASK) ? &m_DtcFunc : nullptr;
}

const DB_FUNC_CLEARDTC* CPackedDb::GetClearDtcFunc(std::uint32_t, std::uint32_t id) const {
    return m_bOpen && m_ClearDtcFunc.id == (id & DB_ID_MASK) ? &m_ClearDtcFunc : nullptr;
}

const DB_FUNC_FREEZEFRAME* CPackedDb::GetFreezeFrameFunc(std::uint32_t, std::uint32_t id) const {
    for (const DB_FUNC_FREEZEFRAME& f : m_FreezeFrames)
        if (f.id == (id & DB_ID_MASK)) return &f;
    return nullptr;
}

const DB_ACTIVE_TEST* CPackedDb::GetActiveTest(std::uint32_t, std::uint32_t id) const {
    for (const DB_ACTIVE_TEST& t : m_ActiveTests)
        if (t.id == (id & DB_ID_MASK)) return &t;
    return nullptr;
}

const DB_MENU* CPackedDb::GetMenuRecord(std::uint32_t linkId, std::uint32_t menuId) const {
    const std::uint32_t key = (linkId & 0xFFFF) << 16 | (menuId & 0xFFFF);
    for (std::uint32_t k : {key, menuId & 0xFFFF}) {
        auto it = m_MenuMap.find(k);
        if (it != m_MenuMap.end()) return it->second;
    }
    DB_MENU* menu = BuildMenu(linkId, menuId);
    if (menu != nullptr) m_MenuMap[key] = menu;
    return menu;
}

DB_MENU* CPackedDb::BuildMenu(std::uint32_t linkId, std::uint32_t menuId) const {
    const DB_PK_MENU_HEAD* heads = nullptr;
    const std::uint32_t headCount = Table(DBT_PK_MENU_HEAD, &heads);
    const DB_PK_MENU_HEAD* head = nullptr;
    const DB_PK_MENU_HEAD* shared = nullptr;
    for (std::uint32_t i = 0; i < headCount; ++i) {
        if (heads[i].menuId != (menuId & 0xFFFF)) continue;
        if (heads[i].linkSelector == (linkId & 0xFFFF) && heads[i].linkSelector != 0) head = &heads[i];
        if (heads[i].linkSelector == 0 && shared == nullptr) shared = &heads[i];
    }
    if (head == nullptr) head = shared;
    if (head == nullptr) return nullptr;

    DB_MENU menu{};
    menu.id = menuId & DB_ID_MASK;
    menu.reserved = head->reserved;
    menu.helpContextId = head->helpContextId;
    menu.title = head->title;
    const DB_PK_MENU_ITEM* items = nullptr;
    const std::uint32_t itemCount = Table(DBT_PK_MENU_ITEM, &items);
    for (std::uint32_t i = itemCount; i-- > 0;) {
        const DB_PK_MENU_ITEM& r = items[i];
        if (r.menuNumber != head->menuNumber || r.slot >= 32) continue;
        DB_MENU_ITEM& slot = menu.items[r.slot];
        if (r.availFlags & DB_PK_AVAILABLE) slot.availFlags |= DB_AVAIL_ITEMS_BIT0;
        if (r.displayFlags & 1) slot.displayFlags |= DB_MENU_ITEM_GAP;
        slot.label = r.label;
        slot.action = Join(r.actionHigh, r.actionLow);
    }
    // The filled slots move up, in slot order.
    std::stable_partition(std::begin(menu.items), std::end(menu.items),
                          [](const DB_MENU_ITEM& item) { return item.label != nullptr; });
    for (DB_MENU_ITEM& item : menu.items)
        if (item.label == nullptr) item = DB_MENU_ITEM{};
    m_Menus.push_back(menu);
    return &m_Menus.back();
}

bool CPackedDb::LoadDtcDefs(std::uint32_t linkId, std::vector<CCtrlDtcRecord>& items) {
    const DB_PK_DTC_LIST* lists = nullptr;
    const std::uint32_t listCount = Table(DBT_PK_DTC_LIST, &lists);
    const DB_PK_DTC* dtcs = nullptr;
    const std::uint32_t dtcCount = Table(DBT_PK_DTC, &dtcs);
    for (std::uint32_t l = 0; l < listCount; ++l) {
        if (lists[l].linkNumber != (linkId & 0xFFFF)) continue;
        for (std::uint32_t d = 0; d < dtcCount; ++d) {
            if (dtcs[d].listNumber != lists[l].listNumber) continue;
            CCtrlDtcRecord rec;
            rec.m_nDtcId = dtcs[d].listNumber | 0x110000u;
            rec.m_wDtcCode = dtcs[d].code;
            rec.m_nStatusMask = dtcs[d].statusMask;
            rec.m_nStatusValue = dtcs[d].statusValue;
            CopyText(rec.m_szText, ItemText(dtcs[d].text));
            items.push_back(rec);
        }
    }
    return true;
}

bool CPackedDb::IsItemOnLink(std::uint32_t linkId, std::uint32_t itemNumber) const {
    const DB_PK_ITEM_LINK* links = nullptr;
    const std::uint32_t count = Table(DBT_PK_DATA_ITEM_LINK, &links);
    for (std::uint32_t i = count; i-- > 0;)
        if (links[i].linkNumber == (linkId & 0xFFFF) && links[i].itemNumber == (itemNumber & 0xFFFF))
            return true;
    return false;
}

const DB_PK_DATA_ITEM* CPackedDb::FindDataItemRecord(std::uint32_t itemNumber) const {
    const DB_PK_DATA_ITEM* items = nullptr;
    const std::uint32_t count = Table(DBT_PK_DATA_ITEM, &items);
    for (std::uint32_t i = count; i-- > 0;)
        if (items[i].itemNumber == (itemNumber & 0xFFFF)) return &items[i];
    return nullptr;
}

std::vector<std::uint32_t> CPackedDb::ItemOrder(std::uint32_t linkId, std::uint32_t linkType,
                                                std::uint32_t itemType) const {
    const DB_PK_ITEM_LINK* links = nullptr;
    const std::uint32_t linkCount = Table(linkType, &links);
    const void* itemsRaw = nullptr;
    const std::uint32_t itemCount = Table(itemType, &itemsRaw);
    auto numberOf = [&](std::uint32_t i) {
        return itemType == DBT_PK_DATA_ITEM ? static_cast<const DB_PK_DATA_ITEM*>(itemsRaw)[i].itemNumber
                                            : static_cast<const DB_PK_FF_ITEM*>(itemsRaw)[i].itemNumber;
    };
    COrder order;
    for (std::uint32_t l = 0; l < linkCount; ++l) {
        if (links[l].linkNumber != (linkId & 0xFFFF)) continue;
        for (std::uint32_t i = 0; i < itemCount; ++i)
            if (numberOf(i) == links[l].itemNumber) order.Insert(links[l].position, i);
    }
    return order.Filled();
}

bool CPackedDb::HasStates(std::uint32_t reference) const {
    const DB_PK_STATE* states = nullptr;
    const std::uint32_t count = Table(DBT_PK_STATE, &states);
    for (std::uint32_t i = 0; i < count; ++i)
        if (states[i].reference == (reference & 0xFFFF)) return true;
    return false;
}

void CPackedDb::TakeUnit(CCtrlItem& item, std::uint32_t reference, bool last) const {
    const DB_PK_UNIT* units = nullptr;
    const std::uint32_t count = Table(DBT_PK_UNIT, &units);
    const DB_PK_UNIT* found = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (units[i].reference != (reference & 0xFFFF)) continue;
        found = &units[i];
        if (!last) break;
    }
    if (found != nullptr) {
        item.m_nUnitCategory = found->unitCategory;
        CopyText(item.m_szUnit, ItemText(found->text));
    }
    const std::uint32_t system = CCtrlItem::GetSystemLanguageId();
    if (system == kJapanese && m_nProgramLangId != 0 && m_nProgramLangId != kJapanese)
        CopyText(item.m_szUnit, packed::RewriteDegreeSigns(item.m_szUnit, sizeof(item.m_szUnit) - 1));
    CopyText(item.m_szLastUnit, item.m_szUnit);
}

void CPackedDb::TakeStates(CCtrlItem& item, std::uint32_t reference, std::uint32_t listId, double low,
                           double high) const {
    const DB_PK_STATE* states = nullptr;
    const std::uint32_t count = Table(DBT_PK_STATE, &states);
    std::vector<const DB_PK_STATE*> chosen;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (states[i].reference != (reference & 0xFFFF)) continue;
        const double v = states[i].value;
        if (v >= low && v <= high) chosen.push_back(&states[i]);
    }
    item.m_States = CStateTable{};
    item.m_States.m_nListId = listId;
    const std::size_t n = chosen.size();
    for (std::size_t k = 0; k < n; ++k) {
        CStateEntry e;
        e.m_nFlags = STATE_FLAG_DISPLAY;
        e.m_nMask = chosen[k]->mask;
        e.m_nValue = chosen[k]->value;
        CopyText(e.m_szText, ItemText(chosen[k]->text));
        e.m_nLevel = n > 1 ? static_cast<std::int32_t>(200 + k * 600 / (n - 1)) : 0;
        item.m_States.m_Entries.push_back(e);
    }
    CStateEntry end;
    end.m_nFlags = STATE_FLAG_END;
    CopyText(end.m_szText, ItemText("IDL_SEV_"));
    item.m_States.m_Entries.push_back(end);
}

namespace {

// The physical limits turned raw, in order whatever the scale's sign.
void RawLimits(double lo, double hi, double scale, double offset, std::uint32_t bits, std::uint32_t* rawMin,
               std::uint32_t* rawMax) {
    std::uint32_t a = packed::PhysicalToRaw(lo, scale, offset, bits, false);
    std::uint32_t b = packed::PhysicalToRaw(hi, scale, offset, bits, true);
    if (scale < 0) {
        a = packed::PhysicalToRaw(lo, scale, offset, bits, true);
        b = packed::PhysicalToRaw(hi, scale, offset, bits, false);
    }
    *rawMin = std::min(a, b);
    *rawMax = std::max(a, b);
}

// The unrounded raw bounds that filter a state list, in order.
void StateBounds(double lo, double hi, double scale, double offset, double* low, double* high) {
    if (scale == 0) {
        *low = 0;
        *high = 4294967295.0;
        return;
    }
    const double a = std::round((lo - offset) / scale);
    const double b = std::round((hi - offset) / scale);
    *low = std::min(a, b);
    *high = std::max(a, b);
}

template <typename Item, typename Rec>
void TakeField(Item& item, const Rec& rec) {
    const packed::FIELD_WINDOW w = packed::FieldWindow(rec.bitPos, rec.bitCount);
    item.m_dScale = rec.scale;
    item.m_dOffset = rec.offset;
    item.m_nConvKind = 0;
    item.m_nBitMask = w.nMask;
    item.m_nBitShift = w.nShift;
    item.m_bBitField = true;
    item.m_nByteOffset = w.nByteOffset;
    item.m_nLength = w.nLength;
    item.m_nUnitCategory = 0;
    CopyText(item.m_szName, ItemText(rec.name));
}

}  // namespace

template <typename Item, typename Rec>
void CPackedDb::TakeValue(Item& item, const Rec& rec, bool isState, bool negativeAsThree) const {
    item.m_nFlags = (rec.flags & DB_PK_AVAILABLE) ? DB_ITEM_AVAIL_BIT0 : 0;
    TakeField(item, rec);
    item.m_nValueClass = isState ? VALUE_CLASS_STATE : VALUE_CLASS_NUMERIC;
    TakeUnit(item, rec.reference, false);
    CopyText(item.m_szFormat,
             ItemText(isState ? "IDL_UNIT_FMT_S" : FormatKey(rec.decimals, negativeAsThree)));
    item.m_States = CStateTable{};
    if (isState) {
        double low = 0, high = 0;
        StateBounds(rec.minimum, rec.maximum, rec.scale, rec.offset, &low, &high);
        TakeStates(item, rec.reference, rec.itemNumber | kStateListKind, low, high);
    }
}

void CPackedDb::FillDataItem(CCtrlDataListItem& item, const DB_PK_DATA_ITEM& rec) const {
    const bool isState = HasStates(rec.reference);
    const std::uint32_t number = rec.itemNumber;
    std::uint32_t rawMin = 0, rawMax = 1000, graphMin = 0, graphMax = 1000;
    if (!isState) {
        RawLimits(rec.minimum, rec.maximum, rec.scale, rec.offset, rec.bitCount, &rawMin, &rawMax);
        RawLimits(rec.graphMinimum, rec.graphMaximum, rec.scale, rec.offset, rec.bitCount, &graphMin,
                  &graphMax);
    }
    if (item.m_nGraphMin == 0 && item.m_nGraphMax == 0) {
        item.m_nGraphMin = graphMin;
        item.m_nGraphMax = graphMax;
    }
    item.m_nRawMin = rawMin;
    item.m_nRawMax = rawMax;
    item.m_nItemId = number | 0x100000u;
    item.m_nGraphTag = 1;
    item.m_Request = DB_REQUEST{};
    item.m_Request.code = DbRequestCode(rec.serviceId);
    item.m_Request.params[0] = rec.localId;
    TakeValue(item, rec, isState, false);
    std::memset(item.m_ActiveTestIds, 0, sizeof(item.m_ActiveTestIds));
    const DB_PK_TEST_ITEM* shown = nullptr;
    const std::uint32_t shownCount = Table(DBT_PK_TEST_ITEM, &shown);
    for (std::uint32_t i = 0; i < shownCount; ++i) {
        if (shown[i].itemNumber != number || shown[i].kind != 1 || shown[i].zero != 0) continue;
        // The availability flag stays: the item is on the test as well.
        item.m_nFlags |= DB_ITEM_AVAIL_BIT1_OR_TEST;
        item.m_ActiveTestIds[0] = shown[i].testNumber | 0x60000u;
    }
    item.m_GraphRange = VALUE_FORMAT{};
    item.m_GraphRange.nLowestRaw = item.m_nRawMin;
    item.m_GraphRange.nHighestRaw = item.m_nRawMax;
    item.m_GraphRange.nBottomRaw = item.m_nGraphMin;
    item.m_GraphRange.nTopRaw = item.m_nGraphMax;
    item.FinishInit();
}

void CPackedDb::FillFreezeFrameItem(CCtrlFreezeFrameItem& item, const DB_PK_FF_ITEM& rec) const {
    const bool isState = HasStates(rec.reference);
    item.m_nItemId = rec.itemNumber | 0x120000u;
    TakeValue(item, rec, isState, true);
}

namespace {

// Aligns the array with the order, then fills element e from record order[e].
template <typename Item, typename Rec, typename Fill>
void FillOrdered(std::vector<Item>& items, std::vector<std::uint32_t> order, const Rec* recs, Fill fill) {
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t i : order) numbers.push_back(recs[i].itemNumber);
    AlignItems(items, order, numbers);
    for (std::size_t e = 0; e < order.size(); ++e) fill(items[e], recs[order[e]]);
}

}  // namespace

bool CPackedDb::LoadDataItems(std::uint32_t linkId, std::vector<CCtrlDataListItem>& items) {
    const DB_PK_DATA_ITEM* recs = nullptr;
    Table(DBT_PK_DATA_ITEM, &recs);
    FillOrdered(items, ItemOrder(linkId, DBT_PK_DATA_ITEM_LINK, DBT_PK_DATA_ITEM), recs,
                [this](CCtrlDataListItem& item, const DB_PK_DATA_ITEM& rec) { FillDataItem(item, rec); });
    return true;
}

bool CPackedDb::LoadFreezeFrameItems(std::uint32_t linkId, std::vector<CCtrlFreezeFrameItem>& items) {
    const DB_PK_FF_ITEM* recs = nullptr;
    Table(DBT_PK_FF_ITEM, &recs);
    FillOrdered(
        items, ItemOrder(linkId, DBT_PK_FF_ITEM_LINK, DBT_PK_FF_ITEM), recs,
        [this](CCtrlFreezeFrameItem& item, const DB_PK_FF_ITEM& rec) { FillFreezeFrameItem(item, rec); });
    return true;
}

bool CPackedDb::LoadControlItems(std::uint32_t linkId, std::vector<CCtrlAcItem>& items) {
    const DB_PK_TEST* tests = nullptr;
    const std::uint32_t count = Table(DBT_PK_TEST, &tests);
    items.clear();
    items.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) FillControl(items[i], tests[i], linkId);
    return true;
}

void CPackedDb::FillControl(CCtrlAcItem& item, const DB_PK_TEST& rec, std::uint32_t linkId) const {
    const std::uint32_t number = rec.testNumber;
    item.m_nItemId = number | 0x130000u;
    item.m_nCtrlFlags = (rec.flags & DB_PK_AVAILABLE) ? 0x10000u : 0;
    const bool numeric = rec.kind == DB_PK_TEST_NUMERIC;
    item.m_nValueClass = numeric ? VALUE_CLASS_NUMERIC : VALUE_CLASS_STATE;
    if (rec.kind == DB_PK_TEST_STATES_ASK) item.m_nCtrlFlags |= DB_CTRL_ASK;
    item.m_Request = DB_REQUEST{};
    item.m_Request.code = DbRequestCode(rec.serviceId);
    item.m_Request.params[0] = rec.controlNumber;
    CopyText(item.m_szName, ItemText(rec.title));
    item.m_dScale = 1.0;
    item.m_dOffset = 0;
    item.m_nConvKind = 0;
    item.m_nBitShift = 0;
    item.m_nBitMask = 0xFFFF;
    item.m_nValueLength = 2;
    item.m_nValueMin = 0;
    item.m_nValueMax = 0xFFFF;
    item.m_nPanelWord = 1;
    item.m_nValueBits = 0;
    item.m_nMonitorId = 0;

    item.m_States = CStateTable{};
    const DB_PK_CONTROL_STATE* states = nullptr;
    const std::uint32_t stateCount = Table(DBT_PK_CONTROL_STATE, &states);
    for (std::uint32_t s = 0; s < stateCount; ++s) {
        if (states[s].testNumber != number) continue;
        CStateEntry e;
        if (states[s].text != nullptr && states[s].text[0] != '\0') e.m_nFlags |= STATE_FLAG_SELECTABLE;
        if (states[s].flags & DB_PK_STATE_DEFAULT) e.m_nFlags |= kStateDefault;
        e.m_nMask = 0xFFFFFFFFu;
        e.m_nValue = platform::ReadU32BE(states[s].value);
        CopyText(e.m_szText, ItemText(states[s].text));
        item.m_States.m_Entries.push_back(e);
    }

    if (!numeric) {
        item.m_nValueLength = 4;
        item.m_States.m_nListId = number | kStateListKind;
    } else {
        const DB_PK_NUMERIC_CONTROL* nums = nullptr;
        const std::uint32_t numCount = Table(DBT_PK_NUMERIC_CONTROL, &nums);
        const DB_PK_NUMERIC_CONTROL* n = nullptr;
        for (std::uint32_t i = 0; i < numCount && n == nullptr; ++i)
            if (nums[i].testNumber == number) n = &nums[i];
        if (n != nullptr) {
            item.m_nValueLength = n->valueLength;
            item.m_nValueBits = (std::uint32_t{n->valueBitsHigh} * 256 + n->valueBitsLow) * 65536;
            CopyText(item.m_szFormat, ItemText(FormatKey(n->decimals, true)));
            item.m_dScale = n->scale;
            item.m_dOffset = n->offset;
            item.m_nBitMask = 0xFFFF;
            const std::uint32_t a = ControlRaw(n->minimum, n->scale, n->offset);
            const std::uint32_t b = ControlRaw(n->maximum, n->scale, n->offset);
            item.m_nValueMin = std::min(a, b);
            item.m_nValueMax = std::max(a, b);
            const double lo = std::min(n->minimum, n->maximum);
            const double hi = std::max(n->minimum, n->maximum);
            const double rest = (n->restValue >= lo && n->restValue <= hi) ? n->restValue : (lo + hi) / 2;
            item.m_nRestValue = ControlRaw(rest, n->scale, n->offset);
            if (n->monitoredItem != 0 && IsItemOnLink(linkId, n->monitoredItem)) {
                item.m_nCtrlFlags |= 1;
                item.m_nMonitorId = (n->monitoredItem & 0xFFFF) | 0x100000u;
                for (const CStateEntry& e : item.m_States.m_Entries) {
                    if (!(e.m_nFlags & kStateDefault)) continue;
                    item.m_nCtrlFlags = DB_CTRL_START_MIDDLE;
                    item.m_nRestValue =
                        item.m_nValueLength >= 2 ? (e.m_nValue & 0xFFFF) : (e.m_nValue & 0xFF);
                    break;
                }
            }
            TakeUnit(item, n->unitReference, true);
        }
    }

    for (auto& cond : item.m_Conditions) cond.reset();
    const DB_PK_PRECONDITION* pres = nullptr;
    const std::uint32_t preCount = Table(DBT_PK_PRECONDITION, &pres);
    std::size_t next = 0;
    for (std::uint32_t p = 0; p < preCount && next < AC_MAX_CONDITIONS; ++p) {
        if (pres[p].testNumber != number || !IsItemOnLink(linkId, pres[p].itemNumber)) continue;
        const DB_PK_DATA_ITEM* field = FindDataItemRecord(pres[p].itemNumber);
        if (field == nullptr) continue;
        auto cond = std::make_unique<CCtrlCondValue>();
        cond->InitFromPacked(PACKED_VALUE_BOUNDS{pres[p].lowerFlags, pres[p].lower, pres[p].upperFlags,
                                                 pres[p].upper, pres[p].message},
                             PACKED_VALUE_FIELD{field->serviceId, field->localId, field->bitPos,
                                                field->bitCount, field->scale, field->offset});
        item.m_Conditions[next++] = std::move(cond);
    }
}
