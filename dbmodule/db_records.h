// Record layouts of the vehicle database tables, shared by the KRMX modules
// and the main program, with small helpers for ids, option bits and DTC codes.
//
// Every table is an array of fixed-size records in a module's constant data,
// handed out by GetDbTable. A key field is a pointer to a NUL-terminated ASCII
// dictionary key (null = no text). Every other field keeps its type and order,
// so on a 32-bit build the records have their binary sizes; the sizes and
// offsets that do not depend on the pointer width are checked below.
//
// Error rule of the modules: GetDbTable answers no status; an unknown or unserved table type gives
// a null table and a count of 0, and null outputs are ignored.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- table types ---------------------------------------------------------

enum DB_TABLE_TYPE : uint32_t {
    DBT_ECU = 0,
    DBT_ECU_LINK = 1,
    DBT_OPTION_BYTES = 2,
    DBT_MENU = 3,
    DBT_DATALIST_FUNC = 4,
    DBT_DTC_FUNC = 5,
    DBT_CLEARDTC_FUNC = 6,
    DBT_FREEZEFRAME_FUNC = 7,
    DBT_ACTIVE_TEST = 8,
    DBT_DATA_ITEM = 9,
    DBT_STATE_TEXT = 10,
    DBT_DTC = 11,
    DBT_FF_ITEM = 12,
    DBT_CONTROL = 13,
    DBT_DATA_CONDITION = 14,
    DBT_DTC_CONDITION = 15,
    DBT_PARTNO_PATTERN = 16,
    DBT_MENU_ORDER = 17,
    DBT_CONTROL_DESC = 18,
};
constexpr uint32_t DBT_COUNT = 19;
// First type of the packed format; no table-format module serves it.
constexpr uint32_t DBT_PACKED_FIRST = 0x8000;

// ---- request codes ---------------------------------------------------------

// 0x400000 OR (KWP2000 service id << 11).
constexpr uint32_t DB_REQ_CLEAR_DTC = 0x40A000;              // service 0x14
constexpr uint32_t DB_REQ_READ_DTC_BY_STATUS = 0x40C000;     // service 0x18
constexpr uint32_t DB_REQ_READ_ECU_IDENT = 0x40D000;         // service 0x1A
constexpr uint32_t DB_REQ_READ_DATA_BY_LOCAL_ID = 0x410800;  // service 0x21
constexpr uint32_t DB_REQ_CONTROL = 0x452800;                // service 0xA5

constexpr uint32_t DbRequestCode(uint8_t serviceId) {
    return 0x400000u | (static_cast<uint32_t>(serviceId) << 11);
}
constexpr uint8_t DbRequestService(uint32_t requestCode) {
    return static_cast<uint8_t>((requestCode >> 11) & 0xFF);
}

// ---- record ids --------------------------------------------------------------

constexpr uint32_t DB_ID_MASK = 0x0FFFFFFF;

// Kinds: bits 16-23 of a record id.
constexpr uint32_t DB_KIND_MENU = 0x00;  // ids 0x0001-0xFFFF
constexpr uint32_t DB_KIND_DATALIST_FUNC = 0x02;
constexpr uint32_t DB_KIND_DTC_FUNC = 0x03;
constexpr uint32_t DB_KIND_CLEARDTC_FUNC = 0x04;
constexpr uint32_t DB_KIND_FREEZEFRAME_FUNC = 0x05;
constexpr uint32_t DB_KIND_ACTIVE_TEST = 0x06;
constexpr uint32_t DB_KIND_AIR_BLEEDING = 0x08;
constexpr uint32_t DB_KIND_DATA_ITEM = 0x10;
constexpr uint32_t DB_KIND_DTC = 0x11;
constexpr uint32_t DB_KIND_FF_ITEM = 0x12;
constexpr uint32_t DB_KIND_CONTROL = 0x13;
constexpr uint32_t DB_KIND_OPTION_BYTES = 0x20;
constexpr uint32_t DB_KIND_STATE_LIST = 0x22;
constexpr uint32_t DB_KIND_DTC_CONDITION = 0x23;
constexpr uint32_t DB_KIND_DATA_CONDITION = 0x24;
constexpr uint32_t DB_KIND_ECU = 0x31;
constexpr uint32_t DB_KIND_ECU_LINK = 0x32;

constexpr uint32_t DB_MENU_DIAGNOSIS = 0x8000;
constexpr uint32_t DB_MENU_ACTIVE_CONTROL = 0x8001;
constexpr uint32_t DB_ID_DATALIST_FUNC = 0x20000;
constexpr uint32_t DB_ID_DTC_FUNC = 0x30000;
constexpr uint32_t DB_ID_CLEARDTC_FUNC = 0x40000;
constexpr uint32_t DB_ID_FREEZEFRAME_FUNC = 0x50000;

constexpr uint32_t DbIdMasked(uint32_t id) {
    return id & DB_ID_MASK;
}
constexpr uint32_t DbIdKind(uint32_t id) {
    return (id >> 16) & 0xFF;
}
constexpr uint32_t DbMakeId(uint32_t kind, uint32_t number) {
    return ((kind & 0xFF) << 16) | (number & 0xFFFF);
}
constexpr bool DbIsMenuId(uint32_t id) {
    const uint32_t m = DbIdMasked(id);
    return m >= 1 && m <= 0xFFFF;
}
// Function ids 0x2xxxx-0xAxxxx and menu ids also name the screen to open.
constexpr bool DbIsFunctionFormId(uint32_t id) {
    const uint32_t m = DbIdMasked(id);
    return m >= 0x20000 && m <= 0xAFFFF;
}

// ---- help context ids used by the tables ---------------------------------------

constexpr uint32_t DB_HELP_DIAG_MENU = 10004;
constexpr uint32_t DB_HELP_DATALIST = 10005;
constexpr uint32_t DB_HELP_DTC = 10006;
constexpr uint32_t DB_HELP_CLEARDTC = 10007;
constexpr uint32_t DB_HELP_AC_MENU = 10010;
constexpr uint32_t DB_HELP_ACTIVE_TEST = 10011;
constexpr uint32_t DB_HELP_FREEZEFRAME = 10012;

// ---- option bits -------------------------------------------------------------------

// Index ranges of the option byte per record family.
constexpr uint8_t DB_OPT_DATA_FIRST = 0x00, DB_OPT_DATA_LAST = 0x1F;
constexpr uint8_t DB_OPT_DTC_FIRST = 0x20, DB_OPT_DTC_LAST = 0x3F;
constexpr uint8_t DB_OPT_FF_FIRST = 0x40, DB_OPT_FF_LAST = 0x5F;
constexpr uint8_t DB_OPT_CONTROL_FIRST = 0x60, DB_OPT_CONTROL_LAST = 0x7F;
constexpr uint8_t DB_OPT_MENU_FIRST = 0xE0, DB_OPT_MENU_LAST = 0xFF;

// A record applies when its mask is 0 or option byte [index] AND mask is non-zero.
constexpr bool DbTestOption(const uint8_t optionBytes[256], uint8_t index, uint8_t mask) {
    return mask == 0 || (optionBytes[index] & mask) != 0;
}

// ---- DTC codes and status -------------------------------------------------------

// Status bits 6-5 of a DTC record in a readDiagnosticTroubleCodesByStatus answer.
constexpr uint8_t DB_DTC_STATUS_MASK = 0x60;
constexpr uint8_t DB_DTC_STATUS_CURRENT = 0x60;  // present
constexpr uint8_t DB_DTC_STATUS_PENDING = 0x40;  // maturing
constexpr uint8_t DB_DTC_STATUS_PAST = 0x20;     // stored, not present

// Two-byte SAE J2012 form: bits 15-14 the letter P, C, B, U; bits 13-0 four hex
// digits. Writes "P0105" (5 characters and NUL) into out[6].
inline void DbFormatDtcCode(uint16_t code, char out[6]) {
    static const char kLetters[] = "PCBU";
    static const char kHex[] = "0123456789ABCDEF";
    out[0] = kLetters[(code >> 14) & 3];
    out[1] = kHex[(code >> 12) & 0x3];
    out[2] = kHex[(code >> 8) & 0xF];
    out[3] = kHex[(code >> 4) & 0xF];
    out[4] = kHex[code & 0xF];
    out[5] = '\0';
}

// Parses exactly a letter P/C/B/U (either case) and four hex digits, the first
// 0-3. Returns false and leaves *code unchanged on anything else.
inline bool DbParseDtcCode(const char* text, uint16_t* code) {
    if (text == nullptr || code == nullptr) {
        return false;
    }
    uint32_t letter = 0;
    switch (text[0]) {
        case 'P':
        case 'p':
            letter = 0;
            break;
        case 'C':
        case 'c':
            letter = 1;
            break;
        case 'B':
        case 'b':
            letter = 2;
            break;
        case 'U':
        case 'u':
            letter = 3;
            break;
        default:
            return false;
    }
    uint32_t value = 0;
    for (int i = 1; i <= 4; ++i) {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else {
            return false;
        }
        value = (value << 4) | digit;
    }
    if (text[5] != '\0' || value > 0x3FFF) {
        return false;
    }
    *code = static_cast<uint16_t>((letter << 14) | value);
    return true;
}

// ---- records -------------------------------------------------------------------------

typedef const char* DB_KEY;

struct DB_REQUEST {
    uint32_t code;  // DB_REQ_...
    uint32_t reserved;
    uint8_t params[32];
};

// Type 0: one per ECU variant.
struct DB_ECU {
    uint32_t id;  // kind 0x31
    uint32_t reserved;
    char identKey[16];  // Ident1 answer, compared as all 16 bytes
    uint32_t ecuLinkId;
};

// Type 1: variant to option bytes and first screen.
struct DB_ECU_LINK {
    uint32_t id;  // kind 0x32; also a form id
    uint32_t reserved;
    uint32_t optionBytesId;
    uint32_t firstFormId;  // 0x8000
};

// Type 2.
struct DB_OPTION_BYTES {
    uint32_t id;  // kind 0x20
    uint32_t reserved;
    uint8_t bytes[256];
};

// Availability flag of a menu item and a data item.
constexpr uint32_t DB_AVAIL_ITEMS_BIT0 = 0x10000;
// Display flags of a menu item.
constexpr uint32_t DB_MENU_ITEM_GAP = 0x1;
constexpr uint32_t DB_MENU_ITEM_DISABLED = 0x2;

struct DB_MENU_ITEM {
    uint32_t availFlags;
    uint32_t displayFlags;
    DB_KEY label;      // null ends the item list
    uint8_t optIndex;  // 0xE0-0xFF
    uint8_t optMask;
    uint16_t reserved;
    uint32_t action;  // form id; 1-0xFFFF submenu; 0 leaves the menu
};

// Type 3.
struct DB_MENU {
    uint32_t id;  // 1-0xFFFF
    uint32_t reserved;
    uint32_t helpContextId;
    DB_KEY title;
    DB_MENU_ITEM items[32];
};

// Type 4.
struct DB_FUNC_DATALIST {
    uint32_t id;     // 0x20000
    uint32_t flags;  // bit 0: DTC positions come from the items
    uint32_t helpContextId;
    DB_KEY title;
    uint32_t reserved1;  // 0
    uint32_t reserved2;  // 1
    uint8_t reserved3[376];
    DB_REQUEST dtcRequest;
};

// Type 5.
struct DB_FUNC_DTC {
    uint32_t id;  // 0x30000
    uint32_t reserved;
    uint32_t helpContextId;
    DB_KEY title;
    DB_REQUEST request;
    uint32_t clearDtcFuncId;  // 0x40000
};

// Type 6.
struct DB_FUNC_CLEARDTC {
    uint32_t id;  // 0x40000
    uint32_t reserved;
    uint32_t helpContextId;
    DB_KEY title;
    DB_REQUEST request;
};

struct DB_FF_FRAME {
    uint32_t reserved;
    uint32_t frameNumber;
    DB_KEY label;  // null ends the list
    DB_REQUEST request;
};

struct DB_FF_MOMENT {
    uint32_t itemGroup;  // low 4 bits matched with DB_FF_ITEM flags bits 0-3
    DB_KEY label;        // null ends the list
    uint32_t code;       // added to the frame's local identifier
};

// Freeze-frame function flag: a frame's DTC counts as present whatever its status.
constexpr uint32_t DB_FF_FUNC_DTC_ALWAYS_PRESENT = 0x1;

// Type 7.
struct DB_FUNC_FREEZEFRAME {
    uint32_t id;  // 0x50000
    uint32_t flags;
    uint32_t helpContextId;
    DB_KEY title;
    DB_FF_FRAME frames[32];
    DB_FF_MOMENT moments[15];
    uint8_t reserved[12];
};

// Type 8.
struct DB_ACTIVE_TEST {
    uint32_t id;  // kind 0x06 active test, 0x08 ABS air bleeding
    uint32_t reserved;
    uint32_t helpContextId;
    DB_KEY title;
    uint32_t controlId;
    uint32_t dataListFuncId;
};

// Data item flags.
constexpr uint32_t DB_ITEM_AVAIL_BIT0 = 0x10000;
constexpr uint32_t DB_ITEM_AVAIL_BIT1_OR_TEST = 0x20000;
constexpr uint32_t DB_ITEM_SIGNED = 0x80000;
constexpr uint32_t DB_ITEM_DTC_COUNT = 0x100000;

// Unit categories.
constexpr uint32_t DB_UNIT_NONE = 0;
constexpr uint32_t DB_UNIT_SPEED = 1;
constexpr uint32_t DB_UNIT_TEMPERATURE = 2;
constexpr uint32_t DB_UNIT_PRESSURE = 3;
constexpr uint32_t DB_UNIT_MASS_FLOW = 4;

// Conversion kinds named by the tables beside the plain ones (0-9).
constexpr uint32_t DB_CONV_LINEAR = 0;
constexpr uint32_t DB_CONV_DTC_CODE = 100;   // two-byte DTC code
constexpr uint32_t DB_CONV_DTC_CODE3 = 101;  // three-byte DTC code with failure byte
// Linear as kind 0, but a raw byte of 0xFF has no value (SAE J1979: an O2 sensor's
// short-term trim of 0xFF means the sensor is not used in the trim calculation).
constexpr uint32_t DB_CONV_LINEAR_FF_UNUSED = 102;
constexpr uint32_t DB_CONV_BIT_FIRST = 1000;  // 1000-1007: one bit of the raw value
constexpr uint32_t DB_CONV_BIT_LAST = 1007;

// Type 9.
struct DB_DATA_ITEM {
    uint32_t id;  // kind 0x10
    uint32_t flags;
    uint8_t optIndex;  // 0x00-0x1F
    uint8_t optMask;
    uint16_t reserved1;
    uint32_t graphTag;  // 1
    DB_REQUEST request;
    uint32_t unitCategory;
    uint32_t byteOffset;
    uint32_t length;
    DB_KEY name;
    uint32_t convKind;
    uint32_t reserved2;
    double scale;
    double offset;
    int32_t bitShift;
    uint32_t bitMask;
    DB_KEY format;
    uint32_t stateListId;  // kind 0x22, 0 = numeric
    DB_KEY unit;
    int32_t rawMin;
    int32_t rawMax;
    int32_t graphMin;
    int32_t graphMax;
    uint32_t activeTestIds[32];  // ends at the first 0
    uint32_t reserved3;
};

// State kind words.
constexpr uint32_t DB_STATE_DISPLAY = 1;
constexpr uint32_t DB_STATE_SELECTABLE = 2;
constexpr uint32_t DB_STATE_END = 0x40000000;

// Type 10: one state of a state list; a list ends with its DB_STATE_END record.
struct DB_STATE_TEXT {
    uint32_t listId;  // kind 0x22
    uint32_t kind;
    uint32_t mask;
    uint32_t value;
    DB_KEY text;  // "IDL_SEV_..."
    int32_t level;
};

// Type 11.
struct DB_DTC {
    uint32_t id;  // kind 0x11
    uint32_t reserved1;
    uint8_t optIndex;  // 0x20-0x3F
    uint8_t optMask;
    uint16_t code;  // SAE J2012 two-byte form
    uint8_t statusMask;
    uint8_t statusValue;
    uint16_t reserved2;
    DB_KEY text;
};

// Type 12.
struct DB_FF_ITEM {
    uint32_t id;       // kind 0x12
    uint32_t flags;    // 0x80000 signed; bits 0-3 moment group
    uint8_t optIndex;  // 0x40-0x5F
    uint8_t optMask;
    uint16_t reserved1;
    uint32_t unitCategory;
    uint32_t byteOffset;
    uint32_t length;
    DB_KEY name;
    uint32_t convKind;
    double scale;
    double offset;
    int32_t bitShift;
    uint32_t bitMask;
    DB_KEY format;
    uint32_t stateListId;
    DB_KEY unit;
    uint32_t reserved2;
};

// Control flags.
constexpr uint32_t DB_CTRL_MONITOR_MASK = 0x3;
constexpr uint32_t DB_CTRL_START_MIDDLE = 0x2;  // the value exactly 2
constexpr uint32_t DB_CTRL_ASK = 0x4;
constexpr uint32_t DB_CTRL_AUTO_RUN = 0x8;

// Type 13.
struct DB_CONTROL {
    uint32_t id;  // kind 0x13
    uint32_t flags;
    uint8_t optIndex;  // 0x60-0x7F
    uint8_t optMask;
    uint16_t reserved1;
    DB_REQUEST request;  // 0x452800, control number in params[0]
    uint32_t unitCategory;
    uint32_t reserved2;
    uint32_t valueLength;  // 1, 2 or 4
    DB_KEY name;
    uint32_t convKind;
    double scale;
    double offset;
    int32_t bitShift;
    uint32_t bitMask;
    DB_KEY format;
    uint32_t stateListId;  // selectable values, 0 = numeric
    DB_KEY unit;
    uint32_t preconditionIds[32];  // 0x23xxxx / 0x24xxxx, ends at the first 0
    uint32_t monitoredItemId;
    uint32_t valueMin;
    uint32_t valueMax;
    uint32_t step;
    uint32_t valueBits;
    uint8_t reserved3[128];
};

// Condition flag.
constexpr uint32_t DB_COND_NEGATE = 0x1;

// Type 14.
struct DB_DATA_CONDITION {
    uint32_t id;  // kind 0x24
    uint32_t flags;
    uint8_t optIndex;  // 0x00-0x1F
    uint8_t optMask;
    uint16_t reserved;
    DB_REQUEST request;
    DB_KEY message;  // null = "IDL_RES_ERRMSG_4206"
    uint32_t byteOffset;
    uint32_t length;
    uint32_t mask;
    uint32_t lower;
    uint32_t upper;
};

// Type 15.
struct DB_DTC_CONDITION {
    uint32_t id;  // kind 0x23
    uint32_t flags;
    uint8_t optIndex;  // 0x20-0x3F
    uint8_t optMask;
    uint16_t reserved1;
    DB_REQUEST request;
    DB_KEY message;
    uint16_t codeMask;
    uint16_t codeValue;
    uint8_t statusMask;
    uint8_t statusValue;
    uint16_t reserved2;
};

// Type 16.
struct DB_PARTNO_PATTERN {
    uint8_t mask[16];  // 0xFF = must match, 0x00 = any character
    char pattern[16];
    DB_KEY modelName;
};

// Type 17.
struct DB_MENU_ORDER {
    uint32_t selector;  // ECU link id, 0 = every variant
    uint32_t menuId;    // 0 = matches no menu
    uint32_t slot;      // 0-31
    uint32_t position;
};

// Type 18.
struct DB_CONTROL_DESC {
    uint32_t controlId;  // kind 0x13
    uint32_t reserved;
    DB_KEY text;  // "IDL_ACDESC_EV_..."
};

// ---- the module entry point -----------------------------------------------------------

// Clears both outputs, then stores the first record and the record count of the
// table type, or leaves null and 0 when the module serves no such table.
typedef void (*PFN_GetDbTable)(uint32_t tableType, const void** table, uint32_t* count);
constexpr const char DB_GET_TABLE_EXPORT[] = "GetDbTable";

// ---- layout checks ---------------------------------------------------------------------

#define QUENTA_DB_CHECK_SIZE(T, n) static_assert(sizeof(T) == (n), #T " size")
#define QUENTA_DB_CHECK_OFFSET(T, f, n) static_assert(offsetof(T, f) == (n), #T "::" #f)
// Layout that holds only where pointers are 32-bit, as in the binary format.
#define QUENTA_DB_CHECK_SIZE32(T, n) static_assert(sizeof(void*) != 4 || sizeof(T) == (n), #T " size")
#define QUENTA_DB_CHECK_OFFSET32(T, f, n) \
    static_assert(sizeof(void*) != 4 || offsetof(T, f) == (n), #T "::" #f)

QUENTA_DB_CHECK_SIZE(DB_REQUEST, 40);
QUENTA_DB_CHECK_OFFSET(DB_REQUEST, params, 8);
QUENTA_DB_CHECK_SIZE(DB_ECU, 28);
QUENTA_DB_CHECK_OFFSET(DB_ECU, identKey, 8);
QUENTA_DB_CHECK_OFFSET(DB_ECU, ecuLinkId, 24);
QUENTA_DB_CHECK_SIZE(DB_ECU_LINK, 16);
QUENTA_DB_CHECK_OFFSET(DB_ECU_LINK, firstFormId, 12);
QUENTA_DB_CHECK_SIZE(DB_OPTION_BYTES, 264);
QUENTA_DB_CHECK_OFFSET(DB_OPTION_BYTES, bytes, 8);
QUENTA_DB_CHECK_SIZE(DB_MENU_ORDER, 16);

QUENTA_DB_CHECK_OFFSET32(DB_MENU, title, 12);
QUENTA_DB_CHECK_OFFSET(DB_MENU_ITEM, label, 8);
QUENTA_DB_CHECK_OFFSET32(DB_FUNC_DATALIST, title, 12);
QUENTA_DB_CHECK_OFFSET32(DB_FUNC_DTC, title, 12);
QUENTA_DB_CHECK_OFFSET32(DB_FUNC_CLEARDTC, title, 12);
QUENTA_DB_CHECK_OFFSET32(DB_FUNC_FREEZEFRAME, title, 12);
QUENTA_DB_CHECK_OFFSET(DB_FF_FRAME, label, 8);
QUENTA_DB_CHECK_OFFSET32(DB_FF_MOMENT, label, 4);
QUENTA_DB_CHECK_OFFSET32(DB_ACTIVE_TEST, title, 12);
QUENTA_DB_CHECK_OFFSET(DB_DATA_ITEM, optIndex, 8);
QUENTA_DB_CHECK_OFFSET(DB_DATA_ITEM, graphTag, 12);
QUENTA_DB_CHECK_OFFSET(DB_DATA_ITEM, request, 16);
QUENTA_DB_CHECK_OFFSET(DB_DATA_ITEM, unitCategory, 56);
QUENTA_DB_CHECK_OFFSET(DB_DATA_ITEM, byteOffset, 60);
QUENTA_DB_CHECK_OFFSET(DB_DATA_ITEM, length, 64);
QUENTA_DB_CHECK_OFFSET32(DB_DATA_ITEM, name, 68);
QUENTA_DB_CHECK_OFFSET(DB_STATE_TEXT, text, 16);
QUENTA_DB_CHECK_OFFSET(DB_DTC, code, 10);
QUENTA_DB_CHECK_OFFSET(DB_DTC, text, 16);
QUENTA_DB_CHECK_OFFSET(DB_FF_ITEM, name, 24);
QUENTA_DB_CHECK_OFFSET(DB_CONTROL, request, 12);
QUENTA_DB_CHECK_OFFSET(DB_CONTROL, valueLength, 60);
QUENTA_DB_CHECK_OFFSET(DB_CONTROL, name, 64);
QUENTA_DB_CHECK_OFFSET(DB_DATA_CONDITION, request, 12);
QUENTA_DB_CHECK_OFFSET32(DB_DATA_CONDITION, message, 52);
QUENTA_DB_CHECK_OFFSET32(DB_DTC_CONDITION, message, 52);
QUENTA_DB_CHECK_OFFSET(DB_PARTNO_PATTERN, pattern, 16);
QUENTA_DB_CHECK_OFFSET(DB_PARTNO_PATTERN, modelName, 32);
QUENTA_DB_CHECK_OFFSET(DB_CONTROL_DESC, text, 8);

QUENTA_DB_CHECK_SIZE32(DB_MENU_ITEM, 20);
QUENTA_DB_CHECK_SIZE32(DB_MENU, 656);
QUENTA_DB_CHECK_SIZE32(DB_FUNC_DATALIST, 440);
QUENTA_DB_CHECK_OFFSET32(DB_FUNC_DATALIST, dtcRequest, 400);
QUENTA_DB_CHECK_SIZE32(DB_FUNC_DTC, 60);
QUENTA_DB_CHECK_SIZE32(DB_FUNC_CLEARDTC, 56);
QUENTA_DB_CHECK_SIZE32(DB_FF_FRAME, 52);
QUENTA_DB_CHECK_SIZE32(DB_FF_MOMENT, 12);
QUENTA_DB_CHECK_SIZE32(DB_FUNC_FREEZEFRAME, 1872);
QUENTA_DB_CHECK_OFFSET32(DB_FUNC_FREEZEFRAME, moments, 1680);
QUENTA_DB_CHECK_SIZE32(DB_ACTIVE_TEST, 24);
QUENTA_DB_CHECK_SIZE32(DB_DATA_ITEM, 264);
QUENTA_DB_CHECK_OFFSET32(DB_DATA_ITEM, scale, 80);
QUENTA_DB_CHECK_OFFSET32(DB_DATA_ITEM, activeTestIds, 132);
QUENTA_DB_CHECK_SIZE32(DB_STATE_TEXT, 24);
QUENTA_DB_CHECK_SIZE32(DB_DTC, 20);
QUENTA_DB_CHECK_SIZE32(DB_FF_ITEM, 72);
QUENTA_DB_CHECK_OFFSET32(DB_FF_ITEM, scale, 32);
QUENTA_DB_CHECK_SIZE32(DB_CONTROL, 384);
QUENTA_DB_CHECK_OFFSET32(DB_CONTROL, preconditionIds, 108);
QUENTA_DB_CHECK_OFFSET32(DB_CONTROL, monitoredItemId, 236);
QUENTA_DB_CHECK_SIZE32(DB_DATA_CONDITION, 76);
QUENTA_DB_CHECK_SIZE32(DB_DTC_CONDITION, 64);
QUENTA_DB_CHECK_SIZE32(DB_PARTNO_PATTERN, 36);
QUENTA_DB_CHECK_SIZE32(DB_CONTROL_DESC, 12);

#undef QUENTA_DB_CHECK_SIZE
#undef QUENTA_DB_CHECK_OFFSET
#undef QUENTA_DB_CHECK_SIZE32
#undef QUENTA_DB_CHECK_OFFSET32
