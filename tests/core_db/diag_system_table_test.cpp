#include "core/db/diag_system_table.h"

#include <gtest/gtest.h>

#include <string>

#include "dbmodule/db_records.h"

namespace {

TEST(DiagSystemTableTest, TheMakersSixRowsInTableOrder) {
    struct Row {
        std::uint32_t id;
        const char* name;
        char digit;
        std::uint8_t ident1, ident2;
    } rows[] = {
        {0x10012, "IDL_RES_MENUITEM_ENGINE", '0', 0x9A, 0x91},
        {0x10019, "IDL_RES_MENUITEM_TRANSMISSION", '1', 0x9A, 0x91},
        {0x10001, "IDL_RES_MENUITEM_EPI_AT", '3', 0x9A, 0x91},
        {0x10029, "IDL_RES_MENUITEM_ABS", '2', 0x9A, 0x91},
        {0x10031, "IDL_RES_MENUITEM_EPS", '4', 0x8E, 0x8A},
        {0x10013, "IDL_RES_MENUITEM_EV", '5', 0x9A, 0x91},
    };
    for (std::uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].name);
        const DIAG_SYSTEM* row = GetDiagSystemRow(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->nSystemId, rows[i].id);
        EXPECT_EQ(row->nHelpContextId, 10003u);
        EXPECT_EQ(std::string(row->pszName), rows[i].name);
        EXPECT_EQ(row->cModuleDigit, rows[i].digit);
        EXPECT_EQ(row->init[0].nKind, DIAG_INIT_FAST);
        EXPECT_EQ(row->init[0].nTesterAddress, 0xF1);
        EXPECT_EQ(row->init[0].nEcuAddress, rows[i].id & 0xFF);
        EXPECT_EQ(row->init[1].nKind, DIAG_INIT_END);
        EXPECT_EQ(row->config[0].nParameter, 0x0Au);
        EXPECT_EQ(row->config[0].nValue, 60u);
        EXPECT_EQ(row->config[1].nParameter, 0x0Cu);
        EXPECT_EQ(row->config[1].nValue, 6u);
        EXPECT_EQ(row->config[2].nParameter, 0u);
        EXPECT_EQ(row->ident1.code, DB_REQ_READ_ECU_IDENT);
        EXPECT_EQ(row->ident1.params[0], rows[i].ident1);
        EXPECT_EQ(row->ident2.params[0], rows[i].ident2);
        EXPECT_EQ(row->ident1.params[1], 0);
        EXPECT_EQ(SystemIdFromDigit(rows[i].digit), rows[i].id);
    }
    EXPECT_EQ(GetDiagSystemRow(7), nullptr);
    EXPECT_EQ(SystemIdFromDigit('8'), 0u);
}

TEST(DiagSystemTableTest, GenericObdFollowsTheMakersSystems) {
    std::uint32_t index = 0;
    const DIAG_SYSTEM* row = FindDiagSystem(SYSTEM_ID_OBD, &index);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(index, 6u);
    EXPECT_EQ(std::string(row->pszName), "IDL_RES_MENUITEM_OBD");
    EXPECT_EQ(SystemIdFromDigit('9'), SYSTEM_ID_OBD);
    // ISO 14230-4 fast initialisation first, then ISO 9141-2, both to the functional address,
    // then ISO 15765-4 CAN.
    EXPECT_EQ(row->init[0].nKind, DIAG_INIT_OBD_FAST);
    EXPECT_EQ(row->init[1].nKind, DIAG_INIT_OBD_FIVE_BAUD);
    EXPECT_EQ(row->init[2].nKind, DIAG_INIT_OBD_CAN);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(row->init[i].nTesterAddress, 0xF1);
        EXPECT_EQ(row->init[i].nEcuAddress, 0x33);
    }
    EXPECT_EQ(row->init[3].nKind, DIAG_INIT_END);
    // P3min 55 ms (0.5 ms steps), as ISO 14230-4 and ISO 9141-2 ask.
    EXPECT_EQ(row->config[0].nParameter, 0x0Au);
    EXPECT_EQ(row->config[0].nValue, 110u);
    // Identified by the supported-PID answer alone.
    EXPECT_EQ(row->ident1.code, DbRequestCode(0x01));
    EXPECT_EQ(row->ident1.params[0], 0x00);
    EXPECT_EQ(row->ident2.code, 0u);
}

TEST(DiagSystemTableTest, FindDiagSystemMasksFlagBits) {
    std::uint32_t index = 99;
    const DIAG_SYSTEM* row = FindDiagSystem(0x80010012, &index);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nSystemId, SYSTEM_ID_ENGINE);
    EXPECT_EQ(index, 0u);
    ASSERT_NE(FindDiagSystem(SYSTEM_ID_ABS), nullptr);
    EXPECT_EQ(FindDiagSystem(SYSTEM_ID_ABS)->init[0].nEcuAddress, 0x29);
    EXPECT_EQ(FindDiagSystem(0x10099), nullptr);
}

}  // namespace
