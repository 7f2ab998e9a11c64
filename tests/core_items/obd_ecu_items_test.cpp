// Generic OBD-II items made per answering ECU from the module's one item per PID.
#include "core/items/obd_ecu_items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/comm/request_builder.h"

namespace {

CCtrlDataListItem Pid(std::uint32_t id, std::uint8_t pid, const char* name) {
    CCtrlDataListItem item;
    item.m_nItemId = id;
    item.m_Request.code = REQ_OBD_CURRENT_DATA;
    item.m_Request.params[0] = pid;
    item.m_nLength = 1;
    item.m_nRawMin = 0;
    item.m_nRawMax = 255;
    item.m_nGraphMax = 255;
    std::strncpy(item.m_szName, name, sizeof(item.m_szName) - 1);
    item.FinishInit();
    return item;
}

OBD_ECU_PIDS Ecu(std::uint32_t ecu, std::initializer_list<unsigned> pids) {
    OBD_ECU_PIDS e;
    e.nEcu = ecu;
    for (unsigned p : pids) e.Pids.set(p);
    return e;
}

struct ROW {
    std::uint32_t id;
    std::string name;
    std::uint32_t ecu;
};

std::vector<ROW> Rows(const std::vector<CCtrlDataListItem>& items) {
    std::vector<ROW> rows;
    for (const CCtrlDataListItem& i : items) rows.push_back({i.m_nItemId, i.m_szName, i.m_nObdEcu});
    return rows;
}

bool operator==(const ROW& a, const ROW& b) {
    return a.id == b.id && a.name == b.name && a.ecu == b.ecu;
}

void PrintTo(const ROW& r, std::ostream* os) {
    *os << std::hex << r.id << " '" << r.name << "' " << r.ecu;
}

const std::vector<CCtrlDataListItem> kModule = {Pid(0x10000C, 0x0C, "Engine speed"),
                                                Pid(0x10000D, 0x0D, "Vehicle speed"),
                                                Pid(0x100005, 0x05, "Coolant temperature")};

// Each ECU gets the rows of the PIDs its own bitmaps name, with its address beside the name;
// one ECU keeps the module's items as they are; none knows no ECU.
TEST(ObdEcuItems, EachEcuGetsTheRowsOfItsOwnPids) {
    const struct {
        const char* name;
        std::vector<OBD_ECU_PIDS> ecus;
        std::vector<ROW> rows;
    } cases[] = {
        {"two K-line ECUs",
         {Ecu(0x12, {0x05, 0x0C, 0x0D}), Ecu(0x19, {0x0D})},
         {{0x4012000C, "Engine speed (12)", 0x12},
          {0x4012000D, "Vehicle speed (12)", 0x12},
          {0x40120005, "Coolant temperature (12)", 0x12},
          {0x4019000D, "Vehicle speed (19)", 0x19}}},
        {"two CAN ECUs",
         {Ecu(0x7E8, {0x0C}), Ecu(0x7E9, {0x0C, 0x0D})},
         {{0x47E8000C, "Engine speed (7E8)", 0x7E8},
          {0x47E9000C, "Engine speed (7E9)", 0x7E9},
          {0x47E9000D, "Vehicle speed (7E9)", 0x7E9}}},
        {"one ECU",
         {Ecu(0x7E8, {0x05, 0x0C, 0x0D})},
         {{0x10000C, "Engine speed", 0x7E8},
          {0x10000D, "Vehicle speed", 0x7E8},
          {0x100005, "Coolant temperature", 0x7E8}}},
        {"no ECU known",
         {},
         {{0x10000C, "Engine speed", 0},
          {0x10000D, "Vehicle speed", 0},
          {0x100005, "Coolant temperature", 0}}},
    };
    for (const auto& c : cases) {
        std::vector<CCtrlDataListItem> items = kModule;
        SpreadObdItemsOverEcus(items, c.ecus, {});
        EXPECT_EQ(Rows(items), c.rows) << c.name;
    }
}

TEST(ObdEcuItems, AnEcusItemIdNamesItsEcuAndItsPid) {
    const std::uint32_t id = ObdEcuItemId(0x10000C, 0x7E9);
    EXPECT_TRUE(IsObdEcuItemId(id));
    EXPECT_FALSE(IsObdEcuItemId(0x10000C));
    EXPECT_EQ(id, 0x47E9000Cu);
    // The trigger follows the item's own id, so arming one ECU's item arms no other.
    const CCtrlDataListItem item = ObdEcuItem(kModule[0], 0x7E9);
    EXPECT_EQ(item.m_Trigger.m_nItemId, id);
}

// A name at the field's limit gives way to the address, never cutting a character in two.
TEST(ObdEcuItems, ALongNameKeepsTheAddressWhole) {
    std::string name(60, 'x');
    name.replace(56, 2, "\xC3\xA9");  // a two-byte character across the cut
    const CCtrlDataListItem item = ObdEcuItem(Pid(0x10000C, 0x0C, name.c_str()), 0x7E8);
    const std::string shown = item.m_szName;
    EXPECT_EQ(shown, std::string(56, 'x') + " (7E8)");
}

// Graph range, graph flags and trigger saved with an ECU's item come back to that ECU's item only.
TEST(ObdEcuItems, RestoredSettingsReturnToTheirEcusItem) {
    std::vector<CCtrlDataListItem> settings = {kModule[0]};
    CCtrlDataListItem saved;
    saved.m_nItemId = ObdEcuItemId(0x10000D, 0x19);
    saved.m_nGraphMin = 10;
    saved.m_nGraphMax = 100;
    saved.m_nGraphFlags = GRAPH_FLAG_TRIGGER | 2;
    saved.m_Trigger.m_nItemId = saved.m_nItemId;
    saved.m_Trigger.m_nLevel = 50;
    settings.push_back(saved);
    const std::vector<CCtrlDataListItem> restored = TakeObdEcuSettings(settings);
    ASSERT_EQ(restored.size(), 1u);
    ASSERT_EQ(settings.size(), 1u);  // the module's own item stays for the merge

    std::vector<CCtrlDataListItem> items = kModule;
    SpreadObdItemsOverEcus(items, {Ecu(0x12, {0x0D}), Ecu(0x19, {0x0D})}, restored);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].m_nGraphMax, 255u);
    EXPECT_EQ(items[0].m_Trigger.m_nEnabled, 0u);
    EXPECT_EQ(items[1].m_nGraphMin, 10u);
    EXPECT_EQ(items[1].m_nGraphMax, 100u);
    EXPECT_EQ(items[1].m_GraphRange.nTopRaw, 100u);
    EXPECT_EQ(items[1].m_nGraphFlags, GRAPH_FLAG_TRIGGER | 2);
    EXPECT_EQ(items[1].m_Trigger.m_nEnabled, 1u);
    EXPECT_EQ(items[1].m_Trigger.m_nLevel, 50u);
}

}  // namespace
