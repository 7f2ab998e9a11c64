/*
 * Opens CTableDb over tables built in memory and checks how it finds records, arranges menus,
 * filters by option bytes and merges item lists. The fixture binds its tables to slot 2, and Open
 * hands the database that slot's fetch function together with a 16-byte identification. Tables are
 * fetched during the open, so a test fills them first and opens a new database after changing
 * them. The Load calls take a link id, follow it to the variant's option bytes and keep the
 * records whose option bit is set.
 */
#include "core/db/table_db.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"
#include "tests/support/db_tables.h"

namespace {

// The variant that most tests open, and the option block its link record names.
constexpr std::uint32_t kLink = 0x320001;
constexpr std::uint32_t kOptions = 0x200001;

// Returns one static buffer that each call overwrites, so a result holds only until the next call.
// The text may have at most 16 characters; the rest is zero, which matters because the whole key
// is compared.
const std::uint8_t* Ident(const char* text) {
    static std::uint8_t buf[16];
    std::memset(buf, 0, 16);
    std::memcpy(buf, text, std::strlen(text));
    return buf;
}

// Builds a menu with one labelled item per action, at most 32. The slots left over keep a null
// label.
DB_MENU Menu(std::uint32_t id, std::initializer_list<std::uint32_t> actions) {
    DB_MENU m{};
    m.id = id;
    std::uint32_t slot = 0;
    for (std::uint32_t action : actions) {
        m.items[slot].label = "IDL_MENUITEM_A";
        m.items[slot].availFlags = slot;  // tags the slot for the order checks
        m.items[slot].action = action;
        ++slot;
    }
    // Unused slots are tagged too, so a check sees where all 32 slots ended up.
    for (; slot < 32; ++slot) m.items[slot].availFlags = slot;
    return m;
}

// Reads the tags back in their present order: a result that starts 2, 0, 1 means that the item
// stored in slot 2 now comes first.
std::vector<std::uint32_t> SlotOrder(const DB_MENU* m) {
    std::vector<std::uint32_t> order;
    for (const DB_MENU_ITEM& item : m->items) order.push_back(item.availFlags);
    return order;
}

// Provides two variants: kLink with a few option bits set, and 0x320002 whose option bytes are all
// zero.
class TableDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_.ecus = {MakeEcu("11111-11AA", kLink), MakeEcu("22222-22BB", 0x320002)};
        t_.links = {DB_ECU_LINK{kLink, 0, kOptions, 0x8000}, DB_ECU_LINK{0x320002, 0, 0x200002, 0x8000}};
        DB_OPTION_BYTES opt{};
        opt.id = kOptions;
        // Records in the tests are chosen against these bits: index 0x20 with mask 0x01 applies to
        // kLink, with mask 0x02 it does not.
        opt.bytes[0x01] = 0x01;
        opt.bytes[0x20] = 0x01;
        opt.bytes[0x40] = 0x80;
        opt.bytes[0x60] = 0x02;
        t_.options.push_back(opt);
        DB_OPTION_BYTES none{};
        none.id = 0x200002;
        t_.options.push_back(none);
        BindFakeTables(2, &t_);
    }
    // The binding holds a pointer to t_, so it is dropped before the fixture is destroyed.
    void TearDown() override { BindFakeTables(2, nullptr); }
    bool Open(CTableDb& db, const char* ident = "11111-11AA") {
        return db.OpenTables(FakeGetDbTable(2), Ident(ident));
    }

    // Supplies the texts behind names such as IDL_ITEM_A for the whole test.
    ScopedDictionary dict_{StandardTexts()};
    FakeTables t_;
};

TEST_F(TableDbTest, OpenFindsTheLastMatchingEcu) {
    // The same identification as the first record, but at index 2, so first-match and last-match
    // searches give different results.
    t_.ecus.push_back(MakeEcu("11111-11AA", 0x320002));
    CTableDb db("/unused");
    ASSERT_TRUE(Open(db));
    // Comparing addresses also shows that the record is handed out from the table itself, not as a
    // copy.
    EXPECT_EQ(db.GetEcuRecord(), &t_.ecus[2]);
    CTableDb other("/unused");
    // One character shorter, so the tenth byte is zero instead of 'A' and the match fails.
    EXPECT_FALSE(Open(other, "11111-11A"));  // all 16 bytes count
    EXPECT_EQ(other.GetEcuRecord(), nullptr);
    FakeTables empty;
    BindFakeTables(3, &empty);
    CTableDb nothing("/unused");
    EXPECT_FALSE(nothing.OpenTables(FakeGetDbTable(3), Ident("11111-11AA")));
    // The tables are local to this test, so slot 3 must be released before they go out of scope.
    BindFakeTables(3, nullptr);
}

TEST_F(TableDbTest, TablesAreFetchedOnceAtOpen) {
    CTableDb db("/unused");
    ASSERT_TRUE(Open(db));
    const int calls = t_.getDbTableCalls;
    // One fetch for each table type; the lookups afterwards must leave the counter alone.
    EXPECT_EQ(calls, static_cast<int>(DBT_COUNT));
    db.GetEcuLink(kLink);
    db.GetDataListFunc(kLink, 0x20000);
    EXPECT_EQ(t_.getDbTableCalls, calls);
}

TEST_F(TableDbTest, RecordLookupsTakeTheLastMatchWithFlagBitsCleared) {
    DB_FUNC_DATALIST first{};
    first.id = 0x20000;
    first.helpContextId = 1;
    DB_FUNC_DATALIST second = first;
    second.helpContextId = 2;
    // Both records share an id and differ only in the help context, which reveals which one the
    // lookup took.
    t_.dataListFuncs = {first, second};
    t_.dtcFuncs = {DB_FUNC_DTC{0x30000, 0, 10006, nullptr, {}, 0x40000}};
    t_.clearDtcFuncs = {DB_FUNC_CLEARDTC{0x40000, 0, 10007, nullptr, {}}};
    // The two ids differ only in their upper half, so a lookup that compared just the low 16 bits
    // would confuse them.
    t_.activeTests = {DB_ACTIVE_TEST{0x060001, 0, 10011, nullptr, 0x130001, 0x20000},
                      DB_ACTIVE_TEST{0x080001, 0, 10011, nullptr, 0x130002, 0x20000}};
    t_.controlDescs = {DB_CONTROL_DESC{0x130001, 0, "IDL_ACDESC_EV_1"}};
    DB_FUNC_FREEZEFRAME ff{};
    ff.id = 0x50000;
    t_.ffFuncs = {ff};
    CTableDb db("/unused");
    ASSERT_TRUE(Open(db));
    // The top bit is a flag that is cleared before the search, so 0x80020000 finds 0x20000.
    ASSERT_NE(db.GetDataListFunc(0, 0x80020000), nullptr);
    EXPECT_EQ(db.GetDataListFunc(0, 0x20000)->helpContextId, 2u);
    EXPECT_EQ(db.GetDtcFunc(0, 0x30000)->clearDtcFuncId, 0x40000u);
    EXPECT_NE(db.GetClearDtcFunc(0, 0x40000), nullptr);
    EXPECT_EQ(db.GetActiveTest(0, 0x080001)->controlId, 0x130002u);
    EXPECT_EQ(db.GetActiveTest(0, 0x060002), nullptr);
    EXPECT_EQ(std::string(db.GetControlDesc(0, 0x130001)->text), "IDL_ACDESC_EV_1");
    EXPECT_EQ(db.GetControlDesc(0, 0x130002), nullptr);
    EXPECT_NE(db.GetFreezeFrameFunc(0, 0x50000), nullptr);
    EXPECT_EQ(db.GetEcuLink(0x320003), nullptr);
}

TEST_F(TableDbTest, MenuTreeFromTheDiagnosisMenuWithFirstMatch) {
    // The actions mix a data list, a submenu that exists, a menu that does not and an empty
    // action. Only 0x8001 may add a menu to the tree.
    DB_MENU root = Menu(0x8000, {0x20000, 0x8001, 0x8005, 0});
    DB_MENU duplicate = Menu(0x8000, {});
    // The walk must pass over menus it has already taken, or these back references would keep it
    // going forever.
    DB_MENU sub = Menu(0x8001, {0x060001, 0x8000, 0x8001});  // names its parent and itself
    DB_MENU unreachable = Menu(0x8002, {});
    t_.menus = {root, sub, duplicate, unreachable};
    CTableDb db("/unused");
    ASSERT_TRUE(Open(db));
    // The root and 0x8001 count. The duplicate root and the menu that no item names do not.
    EXPECT_EQ(db.GetMenuCount(), 2u);
    const DB_MENU* m = db.GetMenuRecord(0, 0x8000);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->items[1].action, 0x8001u);  // the first 0x8000, not the later one
    EXPECT_NE(m, &t_.menus[0]);              // a copy owned by the database
    EXPECT_NE(db.GetMenuRecord(0, 0x40008001), nullptr);
    EXPECT_EQ(db.GetMenuRecord(0, 0x8002), nullptr);
    EXPECT_EQ(db.GetMenuRecord(0, 0x8005), nullptr);  // named but absent
}

TEST_F(TableDbTest, MenuOrderPutsNamedSlotsFirst) {
    t_.menus = {Menu(0x8000, {})};
    // Each row gives a link id, menu, stored slot and wanted position, with link 0 for the order
    // common to all variants.
    for (std::uint32_t s = 0; s <= 4; ++s) t_.menuOrder.push_back({0, 0x8000, s, s});
    t_.menuOrder.push_back({0, 0x8000, 13, 5});
    // Slot 13 takes position 5, so slots 5 to 12 each move back by one.
    for (std::uint32_t s = 5; s <= 12; ++s) t_.menuOrder.push_back({0, 0x8000, s, s + 1});
    CTableDb db("/unused");
    ASSERT_TRUE(Open(db));
    std::vector<std::uint32_t> expected = {0, 1, 2, 3, 4, 13, 5, 6, 7, 8, 9, 10, 11, 12};
    // Slots 14 to 31 have no row and follow the named ones in their stored order.
    for (std::uint32_t s = 14; s < 32; ++s) expected.push_back(s);
    EXPECT_EQ(SlotOrder(db.GetMenuRecord(0, 0x8000)), expected);
}

TEST_F(TableDbTest, MenuOrderOfTheVariantReplacesTheCommonOne) {
    t_.menus = {Menu(0x8000, {})};
    // The common rows alone would put slot 1 before slot 0. As kLink has rows of its own, those
    // are dropped, and slots 0 and 1 count as unnamed and keep their stored order.
    t_.menuOrder = {{0, 0x8000, 0, 5},
                    {0, 0x8000, 1, 0},
                    {kLink, 0x8000, 2, 0},
                    {kLink, 0x8000, 2, 9},
                    {0x320002, 0x8000, 3, 0}};
    CTableDb db("/unused");
    ASSERT_TRUE(Open(db));
    // Slot 2 has two rows but appears once, and the row for 0x320002 does not pull slot 3 forward.
    std::vector<std::uint32_t> expected = {2, 0, 1};
    for (std::uint32_t s = 3; s < 32; ++s) expected.push_back(s);
    EXPECT_EQ(SlotOrder(db.GetMenuRecord(0, 0x8000)), expected);
}

TEST_F(TableDbTest, MenuOrderEdgeCases) {
    t_.menus = {Menu(0x8000, {})};
    t_.menuOrder = {{0, 0, 0, 0}};  // the all-zero record of an empty table
    CTableDb plain("/unused");
    ASSERT_TRUE(Open(plain));
    std::vector<std::uint32_t> stored;
    for (std::uint32_t s = 0; s < 32; ++s) stored.push_back(s);
    EXPECT_EQ(SlotOrder(plain.GetMenuRecord(0, 0x8000)), stored);

    // A huge position must not make the unnamed slots wrap in front of it.
    t_.menuOrder = {{0, 0x8000, 31, 0xFFFFFFFF}, {0, 0x8000, 40, 0}};
    CTableDb huge("/unused");
    ASSERT_TRUE(Open(huge));
    EXPECT_EQ(SlotOrder(huge.GetMenuRecord(0, 0x8000)).front(), 31u);
}

TEST_F(TableDbTest, OptionBytesAndDtcFiltering) {
    // For kLink the first code applies, the second fails on its mask, and the third applies
    // because a zero mask sets no condition.
    DB_DTC a{0x110001, 0, 0x20, 0x01, 0x0105, 0, 0, 0, "IDL_DTCITEM_P0105"};
    DB_DTC b{0x110002, 0, 0x20, 0x02, 0x0110, 0, 0, 0, "IDL_DTCITEM_P0110"};
    DB_DTC c{0x110003, 0, 0x33, 0x00, 0x0120, 0, 0, 0, "IDL_DTCITEM_P0110"};
    t_.dtcs = {a, b, c};
    CTableDb db("/unused");
    ASSERT_TRUE(Open(db));
    EXPECT_TRUE(db.GetCache().TestOption(0x20, 0x02));  // before any option bytes every bit applies
    std::uint8_t out[256] = {};
    // A marker byte to show that a failed read leaves the caller's buffer untouched.
    out[5] = 0xAA;
    EXPECT_FALSE(db.GetOptionBytes(0x200099, out));
    EXPECT_EQ(out[5], 0xAA);
    // A successful read also hands the bytes to the cache, so the same TestOption call that passed
    // above now fails.
    ASSERT_TRUE(db.GetOptionBytes(kOptions, out));
    EXPECT_EQ(out[0x20], 0x01);
    EXPECT_FALSE(db.GetCache().TestOption(0x20, 0x02));
    EXPECT_TRUE(db.GetCache().TestOption(0x77, 0x00));

    std::vector<CCtrlDtcRecord> dtcs;
    ASSERT_TRUE(db.LoadDtcDefs(kLink, dtcs));
    ASSERT_EQ(dtcs.size(), 2u);
    EXPECT_EQ(dtcs[0].m_wDtcCode, 0x0105);
    EXPECT_STREQ(dtcs[0].m_szText, "MAP sensor circuit");
    EXPECT_EQ(dtcs[1].m_nDtcId, 0x110003u);

    t_.dtcs = {b};
    CTableDb excluded("/unused");
    ASSERT_TRUE(Open(excluded));
    std::vector<CCtrlDtcRecord> empty;
    // Finding no applicable code is still a success with an empty list. False is for a link, or
    // its option block, that cannot be found.
    ASSERT_TRUE(excluded.LoadDtcDefs(kLink, empty));
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(excluded.LoadDtcDefs(0x320009, empty));  // no such link
    // The link exists but names an option block that is not in the table, so the load cannot
    // filter and fails.
    t_.links.push_back(DB_ECU_LINK{0x320003, 0, 0x200077, 0x8000});
    CTableDb noOptions("/unused");
    ASSERT_TRUE(Open(noOptions));
    EXPECT_FALSE(noOptions.LoadDtcDefs(0x320003, empty));
}

TEST_F(TableDbTest, DataItemsMergeWithRestoredItems) {
    DB_DATA_ITEM a = MakeDataItem(0x100001, "IDL_ITEM_A");
    DB_DATA_ITEM b = MakeDataItem(0x100002, "IDL_ITEM_B");
    DB_DATA_ITEM c = MakeDataItem(0x100003, "IDL_ITEM_C");
    c.optIndex = 0x01;
    c.optMask = 0x02;  // does not apply
    DB_DATA_ITEM unnamed = MakeDataItem(0x100004, "IDL_ITEM_WITHOUT_TEXT");
    t_.dataItems = {b, a, c, unnamed};
    CTableDb db("/unused");
    ASSERT_TRUE(Open(db));

    // The vector goes in holding restored items and comes out merged: surviving items first in
    // their restored order, then the new ones in table order.
    std::vector<CCtrlDataListItem> items(4);
    items[0].m_nItemId = 0x100001;  // still in the module
    items[0].m_nGraphMin = 10;
    items[0].m_nGraphMax = 20;
    items[1].m_nItemId = 0x100099;  // gone from the module
    items[2].m_nItemId = 0x100003;  // no longer applies to the variant
    items[3].m_nItemId = 0x100004;  // its name has no text
    ASSERT_TRUE(db.LoadDataItems(kLink, items));
    // Item A survives and B is added. The other three restored items are dropped, and the one
    // without a text is not added again as new.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].m_nItemId, 0x100001u);
    EXPECT_STREQ(items[0].m_szName, "Item A");
    EXPECT_EQ(items[0].m_nGraphMin, 10u);  // restored range kept
    EXPECT_EQ(items[0].m_nGraphMax, 20u);
    EXPECT_EQ(items[1].m_nItemId, 0x100002u);
    // B was not in the restored list, so it starts with its default graph range.
    EXPECT_EQ(items[1].m_nGraphMax, 255u);

    std::vector<CCtrlDataListItem> fresh;
    // With nothing restored, the list follows the table order b, a, unnamed; c is left out by its
    // option mask.
    ASSERT_TRUE(db.LoadDataItems(kLink, fresh));
    ASSERT_EQ(fresh.size(), 3u);  // a new item keeps its place even without a name text
    EXPECT_EQ(fresh[0].m_nItemId, 0x100002u);
    EXPECT_EQ(fresh[1].m_nItemId, 0x100001u);
    EXPECT_EQ(fresh[2].m_nItemId, 0x100004u);

    t_.dataItems = {b, b};  // a repeated id adds two items
    CTableDb repeated("/unused");
    ASSERT_TRUE(Open(repeated));
    std::vector<CCtrlDataListItem> twice;
    ASSERT_TRUE(repeated.LoadDataItems(kLink, twice));
    EXPECT_EQ(twice.size(), 2u);

    t_.dataItems = {c};
    CTableDb nothing("/unused");
    ASSERT_TRUE(Open(nothing));
    std::vector<CCtrlDataListItem> gone(1);
    gone[0].m_nItemId = 0x100003;
    // The only record does not apply, so the restored item is removed and the call still succeeds.
    ASSERT_TRUE(nothing.LoadDataItems(kLink, gone));
    EXPECT_TRUE(gone.empty());
}

TEST_F(TableDbTest, FreezeFrameAndControlItemsMergeAlike) {
    DB_FF_ITEM ff{};
    ff.id = 0x120001;
    ff.optIndex = 0x40;
    // Byte 0x40 of the options holds 0x80, so this item applies, while its twin with mask 0x01
    // does not.
    ff.optMask = 0x80;
    ff.name = "IDL_ITEM_TEMP";
    ff.length = 1;
    ff.scale = 1;
    DB_FF_ITEM ffOff = ff;
    ffOff.id = 0x120002;
    ffOff.optMask = 0x01;
    t_.ffItems = {ff, ffOff};
    DB_CONTROL ctl{};
    ctl.id = 0x130001;
    ctl.optIndex = 0x60;
    ctl.optMask = 0x02;
    ctl.name = "IDL_CTRL_FAN";
    ctl.valueLength = 1;
    t_.controls = {ctl};
    CTableDb db("/unused");
    ASSERT_TRUE(Open(db));
    std::vector<CCtrlFreezeFrameItem> ffItems(1);
    // The restored item is the one that no longer applies, so it must be removed while the
    // applicable one is added, leaving one entry again.
    ffItems[0].m_nItemId = 0x120002;
    ASSERT_TRUE(db.LoadFreezeFrameItems(kLink, ffItems));
    ASSERT_EQ(ffItems.size(), 1u);
    EXPECT_EQ(ffItems[0].m_nItemId, 0x120001u);
    EXPECT_STREQ(ffItems[0].m_szName, "Coolant temperature");
    std::vector<CCtrlAcItem> controls;
    ASSERT_TRUE(db.LoadControlItems(kLink, controls));
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_STREQ(controls[0].m_szName, "Radiator fan");
    EXPECT_FALSE(db.LoadControlItems(0x320077, controls));
}

}  // namespace
