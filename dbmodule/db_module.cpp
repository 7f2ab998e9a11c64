// The code shared by every KRMX module: one exported entry point over the
// module's generated constant tables. The module keeps no state.
#include "dbmodule/db_records.h"
#include "dbmodule/db_table_set.h"

extern "C" __attribute__((visibility("default"))) void GetDbTable(uint32_t tableType, const void** table,
                                                                  uint32_t* count) {
    // Callers are expected to pass valid outputs; refusing null ones costs nothing and avoids a crash.
    if (table == nullptr || count == nullptr) {
        return;
    }
    *table = nullptr;
    *count = 0;
    const DB_TABLE_REF* found = nullptr;
    if (tableType >= DBT_PACKED_FIRST && tableType - DBT_PACKED_FIRST < DBT_PK_COUNT) {
        found = &kDbTableSet.packed[tableType - DBT_PACKED_FIRST];
    } else if (tableType <= kDbTableSet.highestServedType && tableType < DBT_COUNT) {
        found = &kDbTableSet.tables[tableType];
    } else {
        return;
    }
    const DB_TABLE_REF& ref = *found;
    if (!ref.served || ref.first == nullptr || ref.count == 0) {
        return;
    }
    *table = ref.first;
    *count = ref.count;
}

// The type check of the export: a mismatch with the shared pointer type fails here.
[[maybe_unused]] static constexpr PFN_GetDbTable kGetDbTableCheck = &GetDbTable;
