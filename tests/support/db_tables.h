// Test helpers: a small dictionary made current for the test, and in-memory
// table sets served through a GetDbTable entry point.
#ifndef QUENTA_TESTS_SUPPORT_DB_TABLES_H
#define QUENTA_TESTS_SUPPORT_DB_TABLES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dbmodule/db_packed_records.h"
#include "dbmodule/db_records.h"
#include "tests/support/test_folder.h"

// Writes "ENU.csv" with the given entries into a fresh folder and makes it
// the current dictionary; the destructor frees it.
class ScopedDictionary {
public:
    explicit ScopedDictionary(const std::vector<std::pair<std::string, std::string>>& entries);
    ~ScopedDictionary();
    ScopedDictionary(const ScopedDictionary&) = delete;
    ScopedDictionary& operator=(const ScopedDictionary&) = delete;

private:
    TestFolder m_Folder;
};

// The texts the item tests use.
std::vector<std::pair<std::string, std::string>> StandardTexts();

// A table set in memory. Slot N of the fake entry points serves it.
struct FakeTables {
    std::vector<DB_ECU> ecus;
    std::vector<DB_ECU_LINK> links;
    std::vector<DB_OPTION_BYTES> options;
    std::vector<DB_MENU> menus;
    std::vector<DB_FUNC_DATALIST> dataListFuncs;
    std::vector<DB_FUNC_DTC> dtcFuncs;
    std::vector<DB_FUNC_CLEARDTC> clearDtcFuncs;
    std::vector<DB_FUNC_FREEZEFRAME> ffFuncs;
    std::vector<DB_ACTIVE_TEST> activeTests;
    std::vector<DB_DATA_ITEM> dataItems;
    std::vector<DB_STATE_TEXT> states;
    std::vector<DB_DTC> dtcs;
    std::vector<DB_FF_ITEM> ffItems;
    std::vector<DB_CONTROL> controls;
    std::vector<DB_DATA_CONDITION> dataConds;
    std::vector<DB_DTC_CONDITION> dtcConds;
    std::vector<DB_MENU_ORDER> menuOrder;
    std::vector<DB_CONTROL_DESC> controlDescs;
    // Raw 24-byte packed identification records (type 0x8000).
    std::vector<std::uint8_t> packedEcus;
    int getDbTableCalls = 0;
};

constexpr int kFakeSlots = 4;
// The entry point of slot n (0 to kFakeSlots - 1), serving whatever
// BindFakeTables put there.
PFN_GetDbTable FakeGetDbTable(int slot);
void BindFakeTables(int slot, FakeTables* tables);

// Packed tables in memory, served by one entry point (ServePackedTables)
// from the set BindPackedTables put there.
struct PackedTables {
    std::vector<DB_PK_ECU> ecus;
    std::vector<DB_PK_LINK> links;
    std::vector<DB_PK_MENU_HEAD> heads;
    std::vector<DB_PK_MENU_ITEM> menuItems;
    std::vector<DB_PK_FUNC_REQUEST> requests;
    std::vector<DB_PK_DTC> dtcs;
    std::vector<DB_PK_DTC_LIST> dtcLists;
    std::vector<DB_PK_DATA_ITEM> items;
    std::vector<DB_PK_ITEM_LINK> itemLinks;
    std::vector<DB_PK_TEST> tests;
    std::vector<DB_PK_NUMERIC_CONTROL> numerics;
    std::vector<DB_PK_CONTROL_STATE> ctrlStates;
    std::vector<DB_PK_PRECONDITION> pres;
    std::vector<DB_PK_TEST_ITEM> testItems;
    std::vector<DB_PK_FF_FRAME> frames;
    std::vector<DB_PK_FF_CODES> codes;
    std::vector<DB_PK_FF_ITEM> ffItems;
    std::vector<DB_PK_ITEM_LINK> ffLinks;
    std::vector<DB_PK_UNIT> units;
    std::vector<DB_PK_STATE> states;
};
void BindPackedTables(PackedTables* tables);
void ServePackedTables(std::uint32_t type, const void** first, std::uint32_t* count);

// Record builders with the usual defaults.
DB_ECU MakeEcu(const char* ident, std::uint32_t linkId);
DB_DATA_ITEM MakeDataItem(std::uint32_t id, const char* name);
DB_STATE_TEXT MakeState(std::uint32_t listId, std::uint32_t kind, std::uint32_t mask, std::uint32_t value,
                        const char* text, std::int32_t level);

#endif
