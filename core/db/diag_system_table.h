// The diagnosable systems: names, ECU addresses, how to start communication
// with each ECU, the channel parameters and the two identification requests.
#ifndef QUENTA_CORE_DB_DIAG_SYSTEM_TABLE_H
#define QUENTA_CORE_DB_DIAG_SYSTEM_TABLE_H

#include <cstdint>

#include "dbmodule/db_records.h"

constexpr std::uint32_t DIAG_INIT_END = 0;
constexpr std::uint32_t DIAG_INIT_FAST = 2;
constexpr std::uint32_t DIAG_INIT_FIVE_BAUD = 3;
// Generic OBD-II: ISO 14230-4 fast initialisation with the functional header
// (0xC1 0x33 0xF1), and ISO 9141-2 five-baud initialisation on J2534's ISO9141.
constexpr std::uint32_t DIAG_INIT_OBD_FAST = 4;
constexpr std::uint32_t DIAG_INIT_OBD_FIVE_BAUD = 5;
// ISO 15765-4 CAN, 11-bit ids at 500 kbit/s: no initialisation, the first request answers.
constexpr std::uint32_t DIAG_INIT_OBD_CAN = 6;

struct DIAG_INIT_ENTRY {
    std::uint32_t nKind;  // DIAG_INIT_*
    std::uint8_t nTesterAddress;
    std::uint8_t nEcuAddress;
    std::uint16_t reserved;
};

struct DIAG_CONFIG_PAIR {
    std::uint32_t nParameter;  // SAE J2534 parameter id; 0 ends the list
    std::uint32_t nValue;
};

struct DIAG_SYSTEM {
    std::uint32_t nSystemId;  // 0x10000 | KWP2000 address; also the form id
    std::uint32_t reserved;
    std::uint32_t nHelpContextId;
    const char* pszName;  // dictionary key
    char cModuleDigit;
    DIAG_INIT_ENTRY init[32];
    DIAG_CONFIG_PAIR config[32];
    DB_REQUEST ident1;
    DB_REQUEST ident2;
};

// The maker's six systems, then the generic OBD-II system.
constexpr std::uint32_t DIAG_SYSTEM_COUNT = 7;
constexpr std::uint32_t SYSTEM_ID_ENGINE = 0x10012;
constexpr std::uint32_t SYSTEM_ID_TRANSMISSION = 0x10019;
constexpr std::uint32_t SYSTEM_ID_EPI_AT = 0x10001;
constexpr std::uint32_t SYSTEM_ID_ABS = 0x10029;
constexpr std::uint32_t SYSTEM_ID_EPS = 0x10031;
constexpr std::uint32_t SYSTEM_ID_EV = 0x10013;
constexpr std::uint32_t SYSTEM_ID_OBD = 0x10033;  // the functional address
// The identification of the generic OBD-II module's one ECU record: the system
// answers the same for every vehicle, so its identification is this key.
constexpr char kObdIdentKey[16] = "GENERIC-OBD-II";

// The system id of the first row whose module digit is `digit`, or 0.
std::uint32_t SystemIdFromDigit(char digit);
// The row of that index, or null from DIAG_SYSTEM_COUNT on.
const DIAG_SYSTEM* GetDiagSystemRow(std::uint32_t index);
// The first row whose system id equals id AND 0x0FFFFFFF, or null; the row's
// index goes to *index when given.
const DIAG_SYSTEM* FindDiagSystem(std::uint32_t id, std::uint32_t* index = nullptr);

#endif
