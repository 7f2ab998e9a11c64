// Record layouts of the packed tables (GetDbTable types 0x8000 to 0x8013),
// shared by the packed test modules that krmxgen writes and the program's
// packed database reader.
//
// The packed format numbers its records with 16-bit numbers, groups them per
// ECU link by small link tables, gives values as bit fields and limits in
// physical units. Records are little-endian with no padding between them; a
// key field is a pointer to a dictionary key as in db_records.h, so the
// binary sizes hold where pointers are 32-bit (checked below).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dbmodule/db_records.h"

enum DB_PACKED_TABLE_TYPE : uint32_t {
    DBT_PK_ECU = 0x8000,
    DBT_PK_LINK = 0x8001,
    DBT_PK_MENU_HEAD = 0x8002,
    DBT_PK_MENU_ITEM = 0x8003,
    DBT_PK_FUNC_REQUEST = 0x8004,
    DBT_PK_DTC = 0x8005,
    DBT_PK_DTC_LIST = 0x8006,
    DBT_PK_DATA_ITEM = 0x8007,
    DBT_PK_DATA_ITEM_LINK = 0x8008,
    DBT_PK_TEST = 0x8009,
    DBT_PK_NUMERIC_CONTROL = 0x800A,
    DBT_PK_CONTROL_STATE = 0x800B,
    DBT_PK_PRECONDITION = 0x800C,
    DBT_PK_TEST_ITEM = 0x800D,
    DBT_PK_FF_FRAME = 0x800E,
    DBT_PK_FF_CODES = 0x800F,
    DBT_PK_FF_ITEM = 0x8010,
    DBT_PK_FF_ITEM_LINK = 0x8011,
    DBT_PK_UNIT = 0x8012,
    DBT_PK_STATE = 0x8013,
};
constexpr uint32_t DBT_PK_COUNT = 20;
static_assert(DBT_PK_ECU == DBT_PACKED_FIRST, "the packed types start at the first packed type");

// Flag bit of a byte flag field: the availability flag 0x10000.
constexpr uint8_t DB_PK_AVAILABLE = 0x1;

// Kinds of an active test (0x8009).
constexpr uint32_t DB_PK_TEST_STATES = 1;
constexpr uint32_t DB_PK_TEST_NUMERIC = 2;
constexpr uint32_t DB_PK_TEST_STATES_ASK = 3;
constexpr uint32_t DB_PK_TEST_AIR_BLEEDING = 4;

// Flag of a control state (0x800B): the default state.
constexpr uint32_t DB_PK_STATE_DEFAULT = 0x10000;

// 0x8000: one ECU identification.
struct DB_PK_ECU {
    uint8_t ident[16];
    uint32_t reserved;
    uint16_t linkHigh;
    uint16_t linkLow;
};

// 0x8001.
struct DB_PK_LINK {
    uint16_t linkNumber;
    uint16_t firstFormHigh;
    uint16_t firstFormLow;
};

// 0x8002.
struct DB_PK_MENU_HEAD {
    uint16_t menuNumber;
    uint16_t menuId;
    uint16_t linkSelector;  // 0 = every link
    uint16_t unused;
    uint32_t reserved;
    uint32_t helpContextId;
    DB_KEY title;
};

// 0x8003.
struct DB_PK_MENU_ITEM {
    uint16_t menuNumber;
    uint16_t unused1;
    uint32_t slot;         // 0-31
    uint8_t displayFlags;  // bit 0: a gap above
    uint8_t unused2[3];
    uint8_t availFlags;  // DB_PK_AVAILABLE
    uint8_t unused3[3];
    DB_KEY label;
    uint16_t actionHigh;
    uint16_t actionLow;
};

// 0x8004: record 0 the DTC read, record 1 the clear-DTC service.
struct DB_PK_FUNC_REQUEST {
    uint8_t serviceId;
    uint8_t params[4];
};

// 0x8005.
struct DB_PK_DTC {
    uint16_t listNumber;
    uint16_t code;
    uint8_t statusMask;
    uint8_t statusValue;
    uint16_t unused;
    DB_KEY text;
};

// 0x8006.
struct DB_PK_DTC_LIST {
    uint16_t linkNumber;
    uint16_t listNumber;
};

// 0x8007.
struct DB_PK_DATA_ITEM {
    uint16_t itemNumber;
    uint8_t serviceId;
    uint8_t localId;
    uint32_t bitPos;
    uint32_t bitCount;  // 1-32
    DB_KEY name;
    double scale;
    double offset;
    double minimum;  // physical
    double maximum;
    int32_t decimals;
    uint32_t unused;
    double graphMinimum;  // physical
    double graphMaximum;
    uint32_t reference;  // unit (0x8012) and states (0x8013)
    uint8_t flags;       // DB_PK_AVAILABLE
    uint8_t unused2[3];
};

// 0x8008 and 0x8011: an item of a link at an insertion position.
struct DB_PK_ITEM_LINK {
    uint16_t linkNumber;
    uint16_t itemNumber;
    uint32_t position;
};

// 0x8009.
struct DB_PK_TEST {
    uint16_t testNumber;
    uint8_t serviceId;
    uint8_t controlNumber;
    DB_KEY title;
    uint8_t flags;  // DB_PK_AVAILABLE
    uint8_t unused[3];
    uint32_t kind;  // DB_PK_TEST_*
};

// 0x800A.
struct DB_PK_NUMERIC_CONTROL {
    uint16_t testNumber;
    uint8_t valueBitsHigh;  // value bits = (high x 256 + low) x 65536
    uint8_t valueBitsLow;
    uint32_t valueLength;
    int32_t decimals;
    uint32_t unitReference;
    double minimum;
    double maximum;
    double scale;
    double offset;
    uint32_t unused;
    uint32_t monitoredItem;  // 0 = none
    double restValue;        // physical
};

// 0x800B.
struct DB_PK_CONTROL_STATE {
    uint16_t testNumber;
    uint16_t unused;
    uint32_t flags;    // DB_PK_STATE_DEFAULT
    uint8_t value[4];  // big-endian
    DB_KEY text;
};

// 0x800C.
struct DB_PK_PRECONDITION {
    uint16_t testNumber;
    uint16_t itemNumber;
    uint32_t lowerFlags;
    double lower;
    uint32_t upperFlags;
    uint32_t unused1;
    double upper;
    DB_KEY message;
    uint32_t unused2;
};

// 0x800D.
struct DB_PK_TEST_ITEM {
    uint16_t testNumber;
    uint16_t itemNumber;
    uint32_t kind;  // only 1 is used
    uint32_t zero;  // must be 0
};

// 0x800E.
struct DB_PK_FF_FRAME {
    uint16_t functionNumber;
    uint16_t unused1;
    uint32_t frameNumber;
    uint8_t serviceId;
    uint8_t localId;
    uint16_t unused2;
    DB_KEY label;
};

// 0x800F: the codes of the six standard moment entries.
struct DB_PK_FF_CODES {
    uint16_t functionNumber;
    uint8_t codes[6];
};

// 0x8010.
struct DB_PK_FF_ITEM {
    uint16_t itemNumber;
    uint16_t unused1;
    uint32_t bitPos;
    uint32_t bitCount;
    DB_KEY name;
    uint8_t flags;  // DB_PK_AVAILABLE
    uint8_t unused2[7];
    double scale;
    double offset;
    double minimum;  // physical
    double maximum;
    int32_t decimals;
    uint32_t reference;
};

// 0x8012.
struct DB_PK_UNIT {
    uint16_t reference;
    uint16_t unused;
    uint32_t unitCategory;
    DB_KEY text;
};

// 0x8013.
struct DB_PK_STATE {
    uint16_t reference;
    uint16_t unused;
    uint32_t mask;
    uint32_t value;  // raw
    DB_KEY text;
};

#define QUENTA_PK_CHECK(T, n) static_assert(sizeof(T) == (n), #T " size")
#define QUENTA_PK_CHECK32(T, n) static_assert(sizeof(void*) != 4 || sizeof(T) == (n), #T " size")
#define QUENTA_PK_OFFSET(T, f, n) static_assert(offsetof(T, f) == (n), #T "::" #f)
#define QUENTA_PK_OFFSET32(T, f, n) static_assert(sizeof(void*) != 4 || offsetof(T, f) == (n), #T "::" #f)

QUENTA_PK_CHECK(DB_PK_ECU, 24);
QUENTA_PK_OFFSET(DB_PK_ECU, linkHigh, 20);
QUENTA_PK_CHECK(DB_PK_LINK, 6);
QUENTA_PK_CHECK32(DB_PK_MENU_HEAD, 20);
QUENTA_PK_OFFSET(DB_PK_MENU_HEAD, helpContextId, 12);
QUENTA_PK_OFFSET(DB_PK_MENU_HEAD, title, 16);
QUENTA_PK_CHECK32(DB_PK_MENU_ITEM, 24);
QUENTA_PK_OFFSET(DB_PK_MENU_ITEM, displayFlags, 8);
QUENTA_PK_OFFSET(DB_PK_MENU_ITEM, availFlags, 12);
QUENTA_PK_OFFSET(DB_PK_MENU_ITEM, label, 16);
QUENTA_PK_CHECK(DB_PK_FUNC_REQUEST, 5);
QUENTA_PK_CHECK32(DB_PK_DTC, 12);
QUENTA_PK_OFFSET(DB_PK_DTC, text, 8);
QUENTA_PK_CHECK(DB_PK_DTC_LIST, 4);
QUENTA_PK_CHECK32(DB_PK_DATA_ITEM, 80);
QUENTA_PK_OFFSET(DB_PK_DATA_ITEM, name, 12 + (sizeof(void*) == 4 ? 0 : 4));
QUENTA_PK_OFFSET(DB_PK_DATA_ITEM, scale, 16 + (sizeof(void*) == 4 ? 0 : 8));
QUENTA_PK_CHECK(DB_PK_ITEM_LINK, 8);
QUENTA_PK_CHECK32(DB_PK_TEST, 16);
QUENTA_PK_OFFSET(DB_PK_TEST, title, 4 + (sizeof(void*) == 4 ? 0 : 4));
QUENTA_PK_CHECK(DB_PK_NUMERIC_CONTROL, 64);
QUENTA_PK_OFFSET(DB_PK_NUMERIC_CONTROL, monitoredItem, 52);
QUENTA_PK_OFFSET(DB_PK_NUMERIC_CONTROL, restValue, 56);
QUENTA_PK_CHECK32(DB_PK_CONTROL_STATE, 16);
QUENTA_PK_OFFSET(DB_PK_CONTROL_STATE, value, 8);
QUENTA_PK_CHECK32(DB_PK_PRECONDITION, 40);
QUENTA_PK_OFFSET(DB_PK_PRECONDITION, upper, 24);
QUENTA_PK_OFFSET(DB_PK_PRECONDITION, message, 32);
QUENTA_PK_CHECK(DB_PK_TEST_ITEM, 12);
QUENTA_PK_CHECK32(DB_PK_FF_FRAME, 16);
QUENTA_PK_OFFSET(DB_PK_FF_FRAME, serviceId, 8);
QUENTA_PK_CHECK(DB_PK_FF_CODES, 8);
QUENTA_PK_CHECK32(DB_PK_FF_ITEM, 64);
QUENTA_PK_OFFSET32(DB_PK_FF_ITEM, scale, 24);
QUENTA_PK_OFFSET32(DB_PK_FF_ITEM, reference, 60);
QUENTA_PK_CHECK32(DB_PK_UNIT, 12);
QUENTA_PK_CHECK32(DB_PK_STATE, 16);
QUENTA_PK_OFFSET(DB_PK_STATE, text, 12 + (sizeof(void*) == 4 ? 0 : 4));

#undef QUENTA_PK_CHECK
#undef QUENTA_PK_CHECK32
#undef QUENTA_PK_OFFSET
#undef QUENTA_PK_OFFSET32
