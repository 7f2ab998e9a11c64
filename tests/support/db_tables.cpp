/*
 * Serves in-memory record vectors to tests through functions that take a table type and hand back
 * a pointer to the first record and a count, and builds the dictionary and default records that go
 * with them. A test fills a table set, binds it and passes the entry point on; each call looks up
 * the bound set again and points straight into its vectors. Nothing is copied, so a bound set has
 * to outlive its use, and growing a vector can invalidate a pointer handed out earlier. The
 * bindings are process-wide globals without a lock and stay until the next bind call replaces
 * them.
 */
#include "tests/support/db_tables.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/text/dictionary.h"

namespace {

// One set per slot, not owned. A null entry means that nothing is bound, and FakeEntry then
// answers with no records.
FakeTables* g_tables[kFakeSlots] = {};

// Leaves both outputs alone for an empty vector, so the null and zero its callers stored
// beforehand remain the answer. The count is in records, not bytes.
template <typename T>
void Serve(const std::vector<T>& v, const void** first, std::uint32_t* count) {
    if (!v.empty()) {
        *first = v.data();
        *count = static_cast<std::uint32_t>(v.size());
    }
}

// The entry point's signature has no room for a context argument, so the slot number is compiled
// in: each N yields a separate function that reads its own g_tables[N].
template <int N>
void FakeEntry(std::uint32_t type, const void** first, std::uint32_t* count) {
    *first = nullptr;
    *count = 0;
    FakeTables* t = g_tables[N];
    if (t == nullptr) return;
    // Counted before the type is looked at, so requests for unknown or empty tables count too.
    // Calls on an unbound slot have already returned and do not.
    ++t->getDbTableCalls;
    // Serve turns the record pointer into a const void*, so the compiler cannot tell whether a
    // case names the right vector. The pairing of type and member rests on this list alone.
    switch (type) {
        case DBT_ECU:
            Serve(t->ecus, first, count);
            break;
        case DBT_ECU_LINK:
            Serve(t->links, first, count);
            break;
        case DBT_OPTION_BYTES:
            Serve(t->options, first, count);
            break;
        case DBT_MENU:
            Serve(t->menus, first, count);
            break;
        case DBT_DATALIST_FUNC:
            Serve(t->dataListFuncs, first, count);
            break;
        case DBT_DTC_FUNC:
            Serve(t->dtcFuncs, first, count);
            break;
        case DBT_CLEARDTC_FUNC:
            Serve(t->clearDtcFuncs, first, count);
            break;
        case DBT_FREEZEFRAME_FUNC:
            Serve(t->ffFuncs, first, count);
            break;
        case DBT_ACTIVE_TEST:
            Serve(t->activeTests, first, count);
            break;
        case DBT_DATA_ITEM:
            Serve(t->dataItems, first, count);
            break;
        case DBT_STATE_TEXT:
            Serve(t->states, first, count);
            break;
        case DBT_DTC:
            Serve(t->dtcs, first, count);
            break;
        case DBT_FF_ITEM:
            Serve(t->ffItems, first, count);
            break;
        case DBT_CONTROL:
            Serve(t->controls, first, count);
            break;
        case DBT_DATA_CONDITION:
            Serve(t->dataConds, first, count);
            break;
        case DBT_DTC_CONDITION:
            Serve(t->dtcConds, first, count);
            break;
        case DBT_MENU_ORDER:
            Serve(t->menuOrder, first, count);
            break;
        case DBT_CONTROL_DESC:
            Serve(t->controlDescs, first, count);
            break;
        case DBT_PACKED_FIRST:
            // This vector holds raw bytes, so the record count is its size divided by 24: 48 bytes
            // give 2 records, and 50 bytes also give 2, because the division drops a partial
            // record.
            if (!t->packedEcus.empty()) {
                *first = t->packedEcus.data();
                *count = static_cast<std::uint32_t>(t->packedEcus.size() / 24);
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Keys and texts are written without quoting, so they should hold no line breaks, which would
// split an entry over two lines of the file.
ScopedDictionary::ScopedDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = m_Folder.File("ENU.csv");
    {
        // The inner scope closes the stream, and so flushes it, before LoadDictionary opens the
        // same path.
        std::ofstream out(path, std::ios::binary);
        out << "ID1,ENU\n";
        for (const auto& [key, text] : entries) out << key << "," << text << "\n";
    }
    LoadDictionary(path, nullptr);
}

// The body runs before m_Folder is destroyed, so the dictionary is released while its folder
// object still exists.
ScopedDictionary::~ScopedDictionary() {
    FreeDictionary();
}

// None of these texts contains a comma, the separator ScopedDictionary writes between key and
// text. IDL_UNIT_FMT_0F is also the format key that MakeDataItem puts into its records.
std::vector<std::pair<std::string, std::string>> StandardTexts() {
    return {
        {"IDL_UNIT_FMT_0F", "%.0f"},
        {"IDL_UNIT_FMT_1F", "%.1f"},
        {"IDL_UNIT_FMT_2F", "%.2f"},
        {"IDL_UNIT_FMT_3F", "%.3f"},
        {"IDL_UNIT_FMT_S", "%s"},
        {"IDL_SEV_NO_DTC", "No DTC"},
        {"IDL_SEV_", "Unknown"},
        {"IDL_SEV_ON", "ON"},
        {"IDL_SEV_OFF", "OFF"},
        {"IDL_SEV_MID", "MID"},
        {"IDL_RES_UINT_KMH", "km/h"},
        {"IDL_RES_UNIT_MPH", "MPH"},
        {"IDL_RES_UNIT_DEGC", "degC"},
        {"IDL_RES_UNIT_DEGF", "degF"},
        {"IDL_RES_UNIT_DEGC_J", "C(J)"},
        {"IDL_RES_UNIT_DEGF_J", "F(J)"},
        {"IDL_RES_UINT_KPA", "kPa"},
        {"IDL_RES_UNIT_MMHG", "mmHg"},
        {"IDL_RES_UNIT_INHG", "inHg"},
        {"IDL_RES_UNIT_PSIG", "psig"},
        {"IDL_RES_UNIT_GS", "g/s"},
        {"IDL_RES_UNIT_LBM", "lb/min"},
        {"IDL_UNIT_DEG", "deg"},
        {"IDL_UNIT_DEG_J", "deg(J)"},
        {"IDL_UNIT_V", "V"},
        {"IDL_RES_ERRMSG_4206", "Preconditions not met"},
        {"IDL_MSG_ENGINE_RUNNING", "Stop the engine"},
        {"IDL_FILENAME_NODATA", "(no data)"},
        {"IDL_ITEM_RPM", "Engine speed"},
        {"IDL_ITEM_TEMP", "Coolant temperature"},
        {"IDL_ITEM_SWITCH", "Idle switch"},
        {"IDL_ITEM_SPEED", "Vehicle speed"},
        {"IDL_ITEM_A", "Item A"},
        {"IDL_ITEM_B", "Item B"},
        {"IDL_ITEM_C", "Item C"},
        {"IDL_DTCITEM_P0105", "MAP sensor circuit"},
        {"IDL_DTCITEM_P0110", "Intake air temperature circuit"},
        {"IDL_CTRL_FAN", "Radiator fan"},
        {"IDL_MENUITEM_A", "Menu A"},
    };
}

// Raising kFakeSlots without adding a FakeEntry here would leave null pointers at the end of the
// array.
PFN_GetDbTable FakeGetDbTable(int slot) {
    static const PFN_GetDbTable kEntries[kFakeSlots] = {&FakeEntry<0>, &FakeEntry<1>, &FakeEntry<2>,
                                                        &FakeEntry<3>};
    return kEntries[slot];
}

// Rebinding also affects entry points already handed out, since FakeEntry reads the slot on each
// call. Bind null before the set goes out of scope.
void BindFakeTables(int slot, FakeTables* tables) {
    g_tables[slot] = tables;
}

DB_ECU MakeEcu(const char* ident, std::uint32_t linkId) {
    DB_ECU e{};
    // Only the low 16 bits of the link id go into the record id: link 0x0005 gives 0x310005, and
    // so does 0x10005. Links that must have distinct ids have to differ in those bits; ecuLinkId
    // below keeps the full value.
    e.id = 0x310000 | (linkId & 0xFFFF);
    // Sixteen bytes, zero-padded, no terminator needed.
    std::memcpy(e.identKey, ident, strnlen(ident, sizeof(e.identKey)));
    e.ecuLinkId = linkId;
    return e;
}

// Describes a one-byte reading: length 1 matches the raw range of 0 to 255, and the graph range is
// the same. Fields not set here stay zero from the value initialisation.
DB_DATA_ITEM MakeDataItem(std::uint32_t id, const char* name) {
    DB_DATA_ITEM r{};
    r.id = id;
    r.graphTag = 1;
    r.request.code = DB_REQ_READ_DATA_BY_LOCAL_ID;
    r.request.params[0] = 0x01;
    r.length = 1;
    r.name = name;
    r.scale = 1;
    r.format = "IDL_UNIT_FMT_0F";
    r.rawMin = 0;
    r.rawMax = 255;
    r.graphMin = 0;
    r.graphMax = 255;
    return r;
}

// The braces fill the record by position, so this order has to follow the member order of
// DB_STATE_TEXT. The first four arguments share one type, and a swap among them would go
// unnoticed.
DB_STATE_TEXT MakeState(std::uint32_t listId, std::uint32_t kind, std::uint32_t mask, std::uint32_t value,
                        const char* text, std::int32_t level) {
    return DB_STATE_TEXT{listId, kind, mask, value, text, level};
}

namespace {

PackedTables* g_packedTables = nullptr;

}  // namespace

void BindPackedTables(PackedTables* tables) {
    g_packedTables = tables;
}

// An unbound set, an unknown type and an empty table all look the same to the caller: a null
// pointer and a zero count. Unlike FakeEntry, this keeps no count of calls.
void ServePackedTables(std::uint32_t type, const void** first, std::uint32_t* count) {
    *first = nullptr;
    *count = 0;
    if (g_packedTables == nullptr) return;
    PackedTables& t = *g_packedTables;
    switch (type) {
        case DBT_PK_ECU:
            return Serve(t.ecus, first, count);
        case DBT_PK_LINK:
            return Serve(t.links, first, count);
        case DBT_PK_MENU_HEAD:
            return Serve(t.heads, first, count);
        case DBT_PK_MENU_ITEM:
            return Serve(t.menuItems, first, count);
        case DBT_PK_FUNC_REQUEST:
            return Serve(t.requests, first, count);
        case DBT_PK_DTC:
            return Serve(t.dtcs, first, count);
        case DBT_PK_DTC_LIST:
            return Serve(t.dtcLists, first, count);
        case DBT_PK_DATA_ITEM:
            return Serve(t.items, first, count);
        case DBT_PK_DATA_ITEM_LINK:
            return Serve(t.itemLinks, first, count);
        case DBT_PK_TEST:
            return Serve(t.tests, first, count);
        case DBT_PK_NUMERIC_CONTROL:
            return Serve(t.numerics, first, count);
        case DBT_PK_CONTROL_STATE:
            return Serve(t.ctrlStates, first, count);
        case DBT_PK_PRECONDITION:
            return Serve(t.pres, first, count);
        case DBT_PK_TEST_ITEM:
            return Serve(t.testItems, first, count);
        case DBT_PK_FF_FRAME:
            return Serve(t.frames, first, count);
        case DBT_PK_FF_CODES:
            return Serve(t.codes, first, count);
        case DBT_PK_FF_ITEM:
            return Serve(t.ffItems, first, count);
        // ffLinks holds the same record type as itemLinks but answers a different table type, so a
        // test has to fill the one that belongs to its request.
        case DBT_PK_FF_ITEM_LINK:
            return Serve(t.ffLinks, first, count);
        case DBT_PK_UNIT:
            return Serve(t.units, first, count);
        case DBT_PK_STATE:
            return Serve(t.states, first, count);
        default:
            return;
    }
}
