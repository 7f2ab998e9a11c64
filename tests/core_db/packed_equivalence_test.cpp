// The demonstration engine opened through its table module and through the
// packed module that krmxgen writes from the same description: whatever the
// packed module carries reads the same from the simulated ECU.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/db/packed_db.h"
#include "core/db/table_db.h"
#include "core/db/vehicle_db_catalog.h"
#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"
#include "core/text/dictionary.h"
#include "tools/ecusim/vehicle_sim.h"

namespace {

// K-line addresses of the simulated control unit and of the tester, passed in this order to every
// frame built below.
constexpr std::uint8_t kEngine = 0x12;
constexpr std::uint8_t kTester = 0xF1;

// The data bytes of a K-line answer (after 61 lid or 58 count).
std::vector<std::uint8_t> Data(const std::vector<ecusim::SimAnswer>& answers) {
    // Only the last answer counts. No answer, a message under four bytes or a length that runs
    // past the end all give an empty vector, so callers check the size before they index.
    if (answers.empty()) return {};
    const std::vector<std::uint8_t>& m = answers.back().message;
    if (m.size() < 4) return {};
    // The low six bits of the format byte hold the length. 0x82 gives 2 with the data at index 3,
    // while 0x80 gives 0, which means that a separate length byte sits at index 3 and the data
    // begins at 4.
    std::size_t length = m[0] & 0x3F;
    std::size_t at = 3;
    if (length == 0) {
        length = m[3];
        at = 4;
    }
    if (at + length > m.size()) return {};
    // The result still starts with the service id of the answer, so users of it skip two bytes to
    // reach the values.
    return std::vector<std::uint8_t>(m.begin() + static_cast<std::ptrdiff_t>(at),
                                     m.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// Starts the simulated engine, loads the texts and leaves the identification ready for opening
// both formats. The test body does not run if a fatal assertion or the skip ends SetUp early, but
// TearDown still does, so FreeDictionary is also called when no dictionary was loaded.
class PackedEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("QUENTA_BIN_DIR");
        const char* source = std::getenv("QUENTA_SOURCE_DIR");
        if (bin == nullptr || source == nullptr) GTEST_SKIP() << "no build tree";
        tableFolder_ = std::string(bin) + "/Database";
        // The packed folder lies beside the bin folder: /b/bin leads to /b/packed/Database. The
        // variable must not end in a slash, as parent_path would then only strip the slash and
        // stay inside bin.
        packedFolder_ = std::filesystem::path(bin).parent_path().string() + "/packed/Database";
        // The build makes the packed module before this test.
        ASSERT_TRUE(std::filesystem::exists(packedFolder_ + "/KRMX0000.so")) << packedFolder_;
        ASSERT_TRUE(LoadDictionary(std::string(bin) + "/Locale/ENU.csv", nullptr));
        std::string error;
        sim_ = ecusim::VehicleSim::Load(std::string(source) + "/data/vehicles/demo.vehicle",
                                        std::string(source) + "/data/vehicles", error);
        ASSERT_NE(sim_, nullptr) << error;
        // The session has to be opened with 0x81 before the identification and data requests that
        // follow.
        ASSERT_FALSE(sim_->FastInit(ecusim::VehicleSim::Frame(kEngine, kTester, {0x81})).empty());
        ident_ = Data(sim_->Request(ecusim::VehicleSim::Frame(kEngine, kTester, {0x1A, 0x9A})));
        // Guards the erase below, because Data gives an empty vector for a missing or malformed
        // answer.
        ASSERT_GE(ident_.size(), 2u);
        ident_.erase(ident_.begin(), ident_.begin() + 2);  // 5A 9A
        // Both CreateDb calls take a bare pointer and the key comparison covers 16 bytes, so a
        // shorter identification is padded with zeros and a longer one is cut.
        ident_.resize(16, 0);
    }
    void TearDown() override { FreeDictionary(); }

    // The result begins with the two-byte echo 61 lid, which is why item offsets are raised by 2
    // when a value is read.
    std::vector<std::uint8_t> Lid(std::uint8_t lid) {
        return Data(sim_->Request(ecusim::VehicleSim::Frame(kEngine, kTester, {0x21, lid})));
    }

    std::string tableFolder_, packedFolder_;
    std::unique_ptr<ecusim::VehicleSim> sim_;
    std::vector<std::uint8_t> ident_;
};

TEST_F(PackedEquivalenceTest, TheSimulatedEngineReadsTheSameThroughBothFormats) {
    CVehicleDbCatalog packedCatalog(packedFolder_);
    packedCatalog.BuildCatalog();
    std::unique_ptr<CVehicleDb> packed = packedCatalog.CreateDb(0x10012, ident_.data());
    ASSERT_NE(packed, nullptr);
    // Pins the format behind each pointer. If both catalogs produced the same kind of database,
    // the comparisons would pass without proving anything.
    ASSERT_NE(dynamic_cast<CPackedDb*>(packed.get()), nullptr);
    CVehicleDbCatalog tableCatalog(tableFolder_);
    tableCatalog.BuildCatalog();
    std::unique_ptr<CVehicleDb> table = tableCatalog.CreateDb(0x10012, ident_.data());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(dynamic_cast<CTableDb*>(table.get()), nullptr);

    // Identification and link.
    EXPECT_EQ(std::memcmp(packed->GetEcuRecord()->identKey, table->GetEcuRecord()->identKey, 16), 0);
    const std::uint32_t link = table->GetEcuRecord()->ecuLinkId;
    EXPECT_EQ(packed->GetEcuRecord()->ecuLinkId, link);
    ASSERT_NE(packed->GetEcuLink(link), nullptr);
    EXPECT_EQ(packed->GetEcuLink(link)->firstFormId, table->GetEcuLink(link)->firstFormId);
    // The table module lists items for all variants, so these option bytes are needed below to
    // pick out the ones to expect in the packed menu.
    std::uint8_t options[256];
    ASSERT_TRUE(table->GetOptionBytes(table->GetEcuLink(link)->optionBytesId, options));

    // Menus: the items the table format shows for this variant, in its order.
    for (std::uint32_t menuId : {0x8000u, 0x8001u}) {
        SCOPED_TRACE(menuId);
        const DB_MENU* t = table->GetMenuRecord(link, menuId);
        const DB_MENU* p = packed->GetMenuRecord(link, menuId);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->helpContextId, t->helpContextId);
        EXPECT_STREQ(p->title, t->title);
        // Index of the next packed item. It moves only for table items that apply: if the options
        // rule out table slot 1, table slot 2 is compared with packed slot 1.
        std::size_t next = 0;
        for (const DB_MENU_ITEM& item : t->items) {
            if (item.label == nullptr) break;
            if (!DbTestOption(options, item.optIndex, item.optMask)) continue;
            ASSERT_LT(next, 32u);
            EXPECT_STREQ(p->items[next].label, item.label);
            EXPECT_EQ(p->items[next].action, item.action);
            // Only the gap bit has to agree; other display flags may differ between the formats.
            EXPECT_EQ(p->items[next].displayFlags & DB_MENU_ITEM_GAP, item.displayFlags & DB_MENU_ITEM_GAP);
            ++next;
        }
        // An empty label right after the last match shows that the packed menu has no surplus
        // items.
        EXPECT_EQ(p->items[next].label, nullptr);
    }
    EXPECT_EQ(packed->GetDtcFunc(link, 0x30000)->request.code,
              table->GetDtcFunc(link, 0x30000)->request.code);
    EXPECT_EQ(std::memcmp(packed->GetDtcFunc(link, 0x30000)->request.params,
                          table->GetDtcFunc(link, 0x30000)->request.params, 4),
              0);

    // DTC definitions.
    std::vector<CCtrlDtcRecord> tDtcs, pDtcs;
    ASSERT_TRUE(table->LoadDtcDefs(link, tDtcs));
    ASSERT_TRUE(packed->LoadDtcDefs(link, pDtcs));
    // Both lists must have the same length and order, since the loop pairs them by index.
    ASSERT_EQ(pDtcs.size(), tDtcs.size());
    for (std::size_t i = 0; i < tDtcs.size(); ++i) {
        EXPECT_EQ(pDtcs[i].m_wDtcCode, tDtcs[i].m_wDtcCode);
        EXPECT_STREQ(pDtcs[i].m_szText, tDtcs[i].m_szText);
    }

    // Data items: every item the packed module carries exists in the table
    // module and reads the same from the simulated ECU's answers over time.
    std::vector<CCtrlDataListItem> tItems, pItems;
    ASSERT_TRUE(table->LoadDataItems(link, tItems));
    ASSERT_TRUE(packed->LoadDataItems(link, pItems));
    // A lower bound, so that a packed module with hardly any items cannot pass.
    ASSERT_GE(pItems.size(), 15u);
    // The map points into tItems, so that vector must not grow or be reordered while the map is in
    // use.
    std::map<std::uint32_t, const CCtrlDataListItem*> byId;
    for (const CCtrlDataListItem& it : tItems) byId[it.m_nItemId] = &it;
    std::vector<std::size_t> tableOrder;
    int compared = 0;
    for (int step = 0; step < 6; ++step) {
        // Moves the simulated time on before each round, so the items are compared on six sets of
        // answers.
        sim_->Advance(1700);
        // Each lid is requested once per round, so items that share a lid are cut from the same
        // answer. Declared outside the loop, the map would keep serving the first round's bytes.
        std::map<std::uint8_t, std::vector<std::uint8_t>> answers;
        for (CCtrlDataListItem& p : pItems) {
            SCOPED_TRACE(p.m_szName);
            ASSERT_EQ(byId.count(p.m_nItemId), 1u);
            // Works on a copy, because the map gives const access and Convert updates the item.
            // The packed item is used in place and keeps its state from round to round.
            CCtrlDataListItem t = *byId[p.m_nItemId];
            EXPECT_EQ(p.m_Request.code, t.m_Request.code);
            EXPECT_EQ(p.m_Request.params[0], t.m_Request.params[0]);
            EXPECT_EQ(p.m_nByteOffset, t.m_nByteOffset);
            EXPECT_EQ(p.m_nLength, t.m_nLength);
            EXPECT_STREQ(p.m_szName, t.m_szName);
            EXPECT_STREQ(p.m_szUnit, t.m_szUnit);
            EXPECT_EQ(p.m_nUnitCategory, t.m_nUnitCategory);
            EXPECT_EQ(p.m_nValueClass, t.m_nValueClass);
            EXPECT_EQ(p.m_nRawMin, t.m_nRawMin);
            EXPECT_EQ(p.m_nRawMax, t.m_nRawMax);
            EXPECT_EQ(p.m_nFlags, t.m_nFlags);
            EXPECT_EQ(p.m_ActiveTestIds[0], t.m_ActiveTestIds[0]);
            if (p.m_nValueClass == VALUE_CLASS_STATE) {
                // The packed format spreads the levels itself; texts and words are the table's.
                std::size_t k = 0;
                for (const CStateEntry& e : t.m_States.m_Entries) {
                    // The end entry closes the table's list and is not compared itself.
                    if (e.m_nFlags & STATE_FLAG_END) break;
                    ASSERT_LT(k, p.m_States.m_Entries.size());
                    EXPECT_EQ(p.m_States.m_Entries[k].m_nValue, e.m_nValue);
                    EXPECT_STREQ(p.m_States.m_Entries[k].m_szText, e.m_szText);
                    ++k;
                }
            }
            const std::uint8_t lid = p.m_Request.params[0];
            if (answers.count(lid) == 0) answers[lid] = Lid(lid);
            const std::vector<std::uint8_t>& data = answers[lid];
            // An item at offset 3 with length 2 reads indexes 5 and 6, so the answer needs at
            // least 7 bytes.
            ASSERT_GE(data.size(), p.m_nByteOffset + 2 + p.m_nLength);
            std::uint32_t raw = 0;
            // Joins the bytes with the highest first: 0x01 0xF4 becomes 500.
            for (std::uint32_t i = 0; i < p.m_nLength; ++i) raw = raw << 8 | data[p.m_nByteOffset + 2 + i];
            const bool pv = p.Convert(CONVERT_VALUE | CONVERT_TEXT | CONVERT_UNIT, raw);
            const bool tv = t.Convert(CONVERT_VALUE | CONVERT_TEXT | CONVERT_UNIT, raw);
            // A conversion may fail, provided that it fails in both formats.
            EXPECT_EQ(pv, tv);
            EXPECT_STREQ(p.m_szLastValue, t.m_szLastValue);
            EXPECT_STREQ(p.m_szLastUnit, t.m_szLastUnit);
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
    // The packed list keeps the table's order among the items it carries.
    std::size_t last = 0;
    for (const CCtrlDataListItem& p : pItems) {
        std::size_t at = 0;
        while (at < tItems.size() && tItems[at].m_nItemId != p.m_nItemId) ++at;
        // Table positions 0, 2, 5 pass, while 2 followed by 0 fails. Gaps are fine because the
        // packed module may carry fewer items.
        EXPECT_GE(at, last);
        last = at;
    }

    // Controls: the active tests the packed module carries, with their states.
    std::vector<CCtrlAcItem> tControls, pControls;
    ASSERT_TRUE(table->LoadControlItems(link, tControls));
    ASSERT_TRUE(packed->LoadControlItems(link, pControls));
    ASSERT_FALSE(pControls.empty());
    for (const CCtrlAcItem& p : pControls) {
        SCOPED_TRACE(p.m_nItemId);
        const CCtrlAcItem* t = nullptr;
        for (const CCtrlAcItem& c : tControls)
            if (c.m_nItemId == p.m_nItemId) t = &c;
        if (t == nullptr) continue;  // a control this variant's options leave out
        EXPECT_EQ(p.m_nValueClass, t->m_nValueClass);
        EXPECT_EQ(p.m_Request.code, t->m_Request.code);
        EXPECT_EQ(p.m_Request.params[0], t->m_Request.params[0]);
        // Numeric controls are compared by range and unit. For the others, at least two states
        // must exist and only the text of the first is compared.
        if (p.m_nValueClass == VALUE_CLASS_NUMERIC) {
            EXPECT_EQ(p.m_nValueMin, t->m_nValueMin);
            EXPECT_EQ(p.m_nValueMax, t->m_nValueMax);
            EXPECT_STREQ(p.m_szUnit, t->m_szUnit);
        } else {
            ASSERT_GE(p.m_States.m_Entries.size(), 2u);
            EXPECT_STREQ(p.m_States.m_Entries[0].m_szText, t->m_States.m_Entries[0].m_szText);
        }
    }
}

}  // namespace
