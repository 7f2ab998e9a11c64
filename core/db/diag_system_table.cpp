#include "core/db/diag_system_table.h"

namespace {

constexpr std::uint32_t kP3Min = 0x0A;
constexpr std::uint32_t kP4Min = 0x0C;
constexpr std::uint32_t kSystemHelpId = 10003;

constexpr DB_REQUEST IdentRequest(std::uint8_t option) {
    DB_REQUEST r{};
    r.code = DB_REQ_READ_ECU_IDENT;
    r.params[0] = option;
    return r;
}

constexpr DIAG_SYSTEM Row(std::uint32_t id, const char* name, char digit, std::uint8_t ident1,
                          std::uint8_t ident2) {
    DIAG_SYSTEM row{};
    row.nSystemId = id;
    row.nHelpContextId = kSystemHelpId;
    row.pszName = name;
    row.cModuleDigit = digit;
    row.init[0] = DIAG_INIT_ENTRY{DIAG_INIT_FAST, 0xF1, static_cast<std::uint8_t>(id & 0xFF), 0};
    row.config[0] = DIAG_CONFIG_PAIR{kP3Min, 60};
    row.config[1] = DIAG_CONFIG_PAIR{kP4Min, 6};
    row.ident1 = IdentRequest(ident1);
    row.ident2 = IdentRequest(ident2);
    return row;
}

// Both K-line forms are tried, ISO 14230-4 first; whether any ECU answers PID 0x00
// identifies the system. ISO 9141-2 and ISO 14230-4 allow P3min 55 ms.
constexpr DIAG_SYSTEM ObdRow() {
    DIAG_SYSTEM row{};
    row.nSystemId = SYSTEM_ID_OBD;
    row.nHelpContextId = kSystemHelpId;
    row.pszName = "IDL_RES_MENUITEM_OBD";
    row.cModuleDigit = '9';
    row.init[0] = DIAG_INIT_ENTRY{DIAG_INIT_OBD_FAST, 0xF1, 0x33, 0};
    row.init[1] = DIAG_INIT_ENTRY{DIAG_INIT_OBD_FIVE_BAUD, 0xF1, 0x33, 0};
    row.init[2] = DIAG_INIT_ENTRY{DIAG_INIT_OBD_CAN, 0xF1, 0x33, 0};
    row.config[0] = DIAG_CONFIG_PAIR{kP3Min, 110};
    row.config[1] = DIAG_CONFIG_PAIR{kP4Min, 10};
    row.ident1.code = DbRequestCode(0x01);
    row.ident1.params[0] = 0x00;
    return row;
}

const DIAG_SYSTEM kDiagSystems[DIAG_SYSTEM_COUNT] = {
    Row(SYSTEM_ID_ENGINE, "IDL_RES_MENUITEM_ENGINE", '0', 0x9A, 0x91),
    Row(SYSTEM_ID_TRANSMISSION, "IDL_RES_MENUITEM_TRANSMISSION", '1', 0x9A, 0x91),
    Row(SYSTEM_ID_EPI_AT, "IDL_RES_MENUITEM_EPI_AT", '3', 0x9A, 0x91),
    Row(SYSTEM_ID_ABS, "IDL_RES_MENUITEM_ABS", '2', 0x9A, 0x91),
    Row(SYSTEM_ID_EPS, "IDL_RES_MENUITEM_EPS", '4', 0x8E, 0x8A),
    Row(SYSTEM_ID_EV, "IDL_RES_MENUITEM_EV", '5', 0x9A, 0x91),
    ObdRow(),
};

}  // namespace

std::uint32_t SystemIdFromDigit(char digit) {
    for (const DIAG_SYSTEM& row : kDiagSystems) {
        if (row.cModuleDigit == digit) return row.nSystemId;
    }
    return 0;
}

const DIAG_SYSTEM* GetDiagSystemRow(std::uint32_t index) {
    return index < DIAG_SYSTEM_COUNT ? &kDiagSystems[index] : nullptr;
}

const DIAG_SYSTEM* FindDiagSystem(std::uint32_t id, std::uint32_t* index) {
    const std::uint32_t masked = id & DB_ID_MASK;
    for (std::uint32_t i = 0; i < DIAG_SYSTEM_COUNT; ++i) {
        if (kDiagSystems[i].nSystemId == masked) {
            if (index != nullptr) *index = i;
            return &kDiagSystems[i];
        }
    }
    return nullptr;
}
