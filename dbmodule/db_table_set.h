// The constant tables of one module, as the generated source lays them out
// for the shared module code (db_module.cpp).
#pragma once

#include <cstdint>

#include "dbmodule/db_packed_records.h"
#include "dbmodule/db_records.h"

struct DB_TABLE_REF {
    bool served;        // GetDbTable has a getter for this type
    const void* first;  // null when the table is empty
    uint32_t count;
};

struct DB_TABLE_SET {
    uint32_t highestServedType;
    DB_TABLE_REF tables[DBT_COUNT];
    // The packed tables, types 0x8000 on; only packed test modules fill them.
    DB_TABLE_REF packed[DBT_PK_COUNT];
};

// Defined by the generated tables of each module.
extern const DB_TABLE_SET kDbTableSet;
