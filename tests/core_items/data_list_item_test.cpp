/*
 * Exercises the list items a scan tool shows for live data, freeze frames and trouble codes, from
 * database record to displayed text and saved settings. A test typically fills a record, passes it
 * to InitFromDb with the cache, then checks the derived fields or sends raw values through Convert
 * and ToRaw. Raw values are unsigned, and signed records are shifted into that form with the
 * offset making up for it. Fields set before InitFromDb stand for restored settings, which it
 * keeps or repairs. The settings tests write to an in-memory archive and read it back, including
 * input that must be refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/db/db_table_cache.h"
#include "core/items/ctrl_data_list_item.h"
#include "platform/archive.h"
#include "tests/support/db_tables.h"

namespace {

// Fixture that puts fake database tables behind slot 0 and a cache on top of them. The tables are
// a member, so TearDown has to unbind them before the fixture is destroyed, or slot 0 would keep a
// dangling pointer.
class DataListItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One state list with levels 200, 800 and 500, deliberately not in rising order. The row
        // whose second number is 2 becomes no display state, and the DB_STATE_END row adds none
        // either; StateItemGetsItsDisplayStatesAndCopiesRepointThem relies on both.
        tables_.states = {
            MakeState(0x220001, 1, 1, 0, "IDL_SEV_OFF", 200),
            MakeState(0x220001, 2, 1, 1, "IDL_SEV_ON", 800),
            MakeState(0x220001, 1, 3, 3, "IDL_SEV_MID", 500),
            MakeState(0x220001, DB_STATE_END, 0, 0, "IDL_SEV_", 0),
        };
        BindFakeTables(0, &tables_);
        // Must follow BindFakeTables, since the table handed to the cache is looked up through
        // slot 0.
        cache_.BindModule(FakeGetDbTable(0));
    }
    void TearDown() override {
        // The language is a static setting shared by the whole process, so it is put back here
        // even if a test changed it and then failed.
        BindFakeTables(0, nullptr);
        CCtrlItem::SetSystemLanguageId(0x409);
    }

    ScopedDictionary dict_{StandardTexts()};
    FakeTables tables_;
    CDbTableCache cache_;
};

TEST_F(DataListItemTest, SignedOneByteItemKeepsOffsetBinary) {
    DB_DATA_ITEM rec = MakeDataItem(0x100001, "IDL_ITEM_A");
    rec.flags = DB_ITEM_SIGNED;
    rec.rawMin = -128;
    rec.rawMax = 127;
    rec.graphMin = -100;
    rec.graphMax = 100;
    CCtrlDataListItem item;
    item.InitFromDb(rec, cache_);
    // The limits are moved up by 128 so they can be stored unsigned: -128 becomes 0, 127 becomes
    // 255, and the graph limits -100 and 100 become 28 and 228. The -128 in m_dOffset undoes the
    // move on display.
    EXPECT_EQ(item.m_nRawMin, 0u);
    EXPECT_EQ(item.m_nRawMax, 255u);
    EXPECT_EQ(item.m_nGraphMin, 28u);
    EXPECT_EQ(item.m_nGraphMax, 228u);
    EXPECT_DOUBLE_EQ(item.m_dOffset, -128.0);
    // Convert expects the value with its sign bit already flipped, not the byte from the wire:
    // 0xFF ^ 0x80 is 0x7F, and 127 - 128 gives -1.
    item.Convert(CONVERT_VALUE, 0x7F);  // byte 0xFF as decoded
    EXPECT_DOUBLE_EQ(item.m_dLastValue, -1.0);
    item.Convert(CONVERT_VALUE, 0x00);  // byte 0x80
    EXPECT_DOUBLE_EQ(item.m_dLastValue, -128.0);
    item.Convert(CONVERT_VALUE, 0xFF);  // byte 0x7F
    EXPECT_DOUBLE_EQ(item.m_dLastValue, 127.0);
    std::uint32_t raw = 0;
    // ToRaw returns the same shifted form that Convert takes, so -1 gives 0x7F rather than 0xFF.
    ASSERT_TRUE(item.ToRaw(-1.0, &raw));
    EXPECT_EQ(raw, 0x7Fu);
    ASSERT_TRUE(item.ToRaw(-128.0, &raw));
    EXPECT_EQ(raw, 0x00u);
}

TEST_F(DataListItemTest, SignedTwoByteItemCoversTheWholeRange) {
    DB_DATA_ITEM rec = MakeDataItem(0x100002, "IDL_ITEM_A");
    rec.flags = DB_ITEM_SIGNED;
    rec.length = 2;
    rec.rawMin = -32768;
    rec.rawMax = 32767;
    rec.graphMin = -32768;
    rec.graphMax = 32767;
    rec.scale = 0.5;
    rec.offset = 10;
    CCtrlDataListItem item;
    item.InitFromDb(rec, cache_);
    EXPECT_EQ(item.m_nRawMin, 0u);
    EXPECT_EQ(item.m_nRawMax, 0xFFFFu);
    // The correction is half the range times the scale, because the offset is added after scaling.
    // Here it is 10 - 16384 = -16374.
    EXPECT_DOUBLE_EQ(item.m_dOffset, 10 - 32768 * 0.5);
    // Raw 32868 * 0.5 = 16434, and 16434 - 16374 = 60, the same as 100 * 0.5 + 10 on the signed
    // number.
    item.Convert(CONVERT_VALUE, 0x8000 + 100);  // +100
    EXPECT_DOUBLE_EQ(item.m_dLastValue, 60.0);
}

// Numeric items of the table format: a mask (and shift) takes only the item's bits, as
// the code count in bits 0-6 of PID 0x01 beside the MIL in bit 7; without a mask the
// whole bytes are the value, as every numeric item of the maker's modules has it.
TEST_F(DataListItemTest, NumericItemsTakeOnlyTheirMaskedBits) {
    struct {
        std::uint32_t length;
        std::int32_t shift;
        std::uint32_t mask;
        std::uint32_t raw;
        double value;
        // Bits outside the mask are not restored: 0x82 reads as 2 and comes back as 0x02, without
        // bit 7.
        std::uint32_t back;  // ToRaw of the value
    } rows[] = {
        {1, 0, 0x7F, 0x82, 2, 0x02},       // MIL on, two codes
        {1, 0, 0x7F, 0x7F, 127, 0x7F},     //
        {1, 0, 0, 0x82, 130, 0x82},        // no mask: the whole byte
        {1, -4, 0xF, 0xA5, 10, 0xA0},      // the high nibble
        {2, 0, 0, 0xFFFF, 65535, 0xFFFF},  // no mask on two bytes
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "mask " << row.mask << " raw " << row.raw);
        DB_DATA_ITEM rec = MakeDataItem(0x100010, "IDL_ITEM_A");
        rec.length = row.length;
        rec.bitShift = row.shift;
        rec.bitMask = row.mask;
        rec.scale = 1;
        rec.offset = 0;
        CCtrlDataListItem item;
        item.InitFromDb(rec, cache_);
        ASSERT_TRUE(item.Convert(CONVERT_VALUE, row.raw));
        EXPECT_DOUBLE_EQ(item.m_dLastValue, row.value);
        std::uint32_t raw = 0;
        ASSERT_TRUE(item.ToRaw(row.value, &raw));
        EXPECT_EQ(raw, row.back);
    }
}

// Generic OBD-II frames show the data items: the order restored from the settings file stays,
// an item no longer offered leaves, new ones follow; each knows its PID and keeps its formula.
TEST_F(DataListItemTest, ObdFrameItemsMergeIntoTheRestoredOrder) {
    // Three offered items with ids 0x100001 to 0x100003 and PIDs 0x0C to 0x0E, so an id and its
    // PID can be matched by their last digit.
    std::vector<CCtrlDataListItem> data(3);
    for (std::size_t i = 0; i < data.size(); ++i) {
        DB_DATA_ITEM rec = MakeDataItem(0x100001 + static_cast<std::uint32_t>(i), "IDL_ITEM_A");
        rec.request.params[0] = static_cast<std::uint8_t>(0x0C + i);
        rec.scale = 0.25;
        data[i].InitFromDb(rec, cache_);
    }
    std::vector<CCtrlFreezeFrameItem> items(3);
    items[0].m_nItemId = 0x100003;
    items[1].m_nItemId = 0x100009;  // no longer offered
    items[2].m_nItemId = 0x100001;
    MergeObdFreezeFrameItems(items, data);
    ASSERT_EQ(items.size(), 3u);
    // The restored order 3, 9, 1 turns into 3, 1, 2: 9 is dropped, the survivors keep their
    // relative order and the new item 2 goes to the end.
    EXPECT_EQ(items[0].m_nItemId, 0x100003u);
    EXPECT_EQ(items[1].m_nItemId, 0x100001u);
    EXPECT_EQ(items[2].m_nItemId, 0x100002u);
    // The restored items carried just an id, so PID, scale and name must have been filled in from
    // the data item with the same id, not from the one at the same position.
    EXPECT_EQ(items[0].m_nObdPid, 0x0E);
    EXPECT_EQ(items[1].m_nObdPid, 0x0C);
    EXPECT_DOUBLE_EQ(items[1].m_dScale, 0.25);
    EXPECT_STREQ(items[1].m_szName, data[0].m_szName);
}

// Conversion 102: an O2 sensor's short-term trim; 0xFF (not used in the trim) has no value.
TEST_F(DataListItemTest, TrimOfASensorNotUsedHasNoValue) {
    DB_DATA_ITEM rec = MakeDataItem(0x100011, "IDL_ITEM_A");
    rec.convKind = DB_CONV_LINEAR_FF_UNUSED;
    rec.scale = 0.78125;
    rec.offset = -100;
    CCtrlDataListItem item;
    item.InitFromDb(rec, cache_);
    std::strcpy(item.m_szFormat, "%.1f");
    // 128 * 0.78125 - 100 is exactly 0, and 254 * 0.78125 - 100 = 98.4375, shown as 98.4.
    ASSERT_TRUE(item.Convert(CONVERT_VALUE | CONVERT_TEXT, 0x80));
    EXPECT_STREQ(item.m_szLastValue, "0.0");
    ASSERT_TRUE(item.Convert(CONVERT_VALUE | CONVERT_TEXT, 0xFE));
    EXPECT_STREQ(item.m_szLastValue, "98.4");
    // By the formula 0xFF would read 99.2, but Convert reports failure and replaces the text, so
    // the earlier 98.4 does not linger on screen.
    EXPECT_FALSE(item.Convert(CONVERT_VALUE | CONVERT_TEXT, 0xFF));
    EXPECT_STREQ(item.m_szLastValue, CCtrlItem::kNoValueText);
    EXPECT_FALSE(item.HasValue());
    std::uint32_t raw = 0;
    ASSERT_TRUE(item.ToRaw(0.0, &raw));
    EXPECT_EQ(raw, 0x80u);
}

TEST_F(DataListItemTest, TriggerLevelIsTheRoundedMiddleOfTheGraphRange) {
    // Halves round down: 0 to 255 gives 127 and 10 to 21 gives 15.
    const std::int32_t ranges[][3] = {{0, 255, 127}, {0, 100, 50}, {10, 21, 15}};
    for (const auto& r : ranges) {
        DB_DATA_ITEM rec = MakeDataItem(0x100003, "IDL_ITEM_A");
        rec.graphMin = r[0];
        rec.graphMax = r[1];
        CCtrlDataListItem item;
        item.InitFromDb(rec, cache_);
        EXPECT_EQ(item.m_Trigger.m_nLevel, static_cast<std::uint32_t>(r[2]));
        EXPECT_EQ(item.m_Trigger.m_nItemId, 0x100003u);
    }
    // Near the top of the u32 range the middle must not wrap around.
    DB_DATA_ITEM wide = MakeDataItem(0x100004, "IDL_ITEM_A");
    // Without DB_ITEM_SIGNED the limits -2 and -1 are taken as 0xFFFFFFFE and 0xFFFFFFFF. Adding
    // them in 32 bits would wrap to 0xFFFFFFFD and halve to 0x7FFFFFFE, far below the graph range.
    wide.length = 4;
    wide.rawMin = 0;
    wide.rawMax = -1;  // 0xFFFFFFFF unsigned
    wide.graphMin = -2;
    wide.graphMax = -1;
    CCtrlDataListItem item;
    item.InitFromDb(wide, cache_);
    EXPECT_EQ(item.m_nGraphMin, 0xFFFFFFFEu);
    EXPECT_EQ(item.m_Trigger.m_nLevel, 0xFFFFFFFEu);
}

TEST_F(DataListItemTest, RestoredRangeAndTriggerAreKeptAndRepaired) {
    DB_DATA_ITEM rec = MakeDataItem(0x100005, "IDL_ITEM_A");
    rec.rawMin = 10;
    rec.rawMax = 200;
    CCtrlDataListItem item;
    // These fields play the part of loaded settings, so they have to be set before InitFromDb. The
    // graph range 20 to 150 lies within the raw limits 10 to 200 and therefore survives.
    item.m_nItemId = 0x100005;
    item.m_nGraphMin = 20;
    item.m_nGraphMax = 150;
    item.m_nGraphFlags = GRAPH_FLAG_TRIGGER | 2;
    item.m_Trigger = {};
    item.m_Trigger.m_nItemId = 0x100005;
    item.m_Trigger.m_nLevel = 99;
    item.m_Trigger.m_nSlope = TRIGGER_SLOPE_FALLING;
    item.InitFromDb(rec, cache_);
    EXPECT_EQ(item.m_nGraphMin, 20u);
    EXPECT_EQ(item.m_nGraphMax, 150u);
    EXPECT_EQ(item.m_Trigger.m_nLevel, 99u);
    EXPECT_EQ(item.m_Trigger.m_nSlope, TRIGGER_SLOPE_FALLING);
    // The trigger was cleared above and never enabled by hand; GRAPH_FLAG_TRIGGER in the graph
    // flags is what switches it on. The item below has no such flag and ends up disabled.
    EXPECT_EQ(item.m_Trigger.m_nEnabled, 1u);

    CCtrlDataListItem outside;
    outside.m_nGraphMin = 5;    // below the raw minimum
    outside.m_nGraphMax = 900;  // above the raw maximum
    outside.InitFromDb(rec, cache_);
    EXPECT_EQ(outside.m_nGraphMin, 10u);
    EXPECT_EQ(outside.m_nGraphMax, 200u);
    EXPECT_EQ(outside.m_Trigger.m_nEnabled, 0u);

    // Both limits are within the raw range, so clamping changes nothing; being the wrong way round
    // is what makes the full raw range replace them.
    CCtrlDataListItem crossed;
    crossed.m_nGraphMin = 150;
    crossed.m_nGraphMax = 20;
    crossed.InitFromDb(rec, cache_);
    EXPECT_EQ(crossed.m_nGraphMin, 10u);
    EXPECT_EQ(crossed.m_nGraphMax, 200u);
}

// The range repair: out-of-range limits are clamped and the graph range is
// replaced only when it is itself reversed, whichever way round the record
// gives its raw limits.
TEST_F(DataListItemTest, GraphRangeIsReplacedOnlyWhenReallyReversed) {
    struct Case {
        const char* name;
        std::int32_t rawMin, rawMax;
        std::uint32_t graphMin, graphMax;
        std::uint32_t wantMin, wantMax;
    } cases[] = {
        {"inside", 10, 200, 20, 150, 20, 150},
        {"reversed", 10, 200, 150, 20, 10, 200},
        {"outside", 10, 200, 5, 900, 10, 200},
        {"flat", 10, 200, 50, 50, 50, 50},
        {"record reversed, range inside", 200, 10, 20, 150, 20, 150},
        {"record reversed, range reversed", 200, 10, 150, 20, 10, 200},
        {"record reversed, range outside", 200, 10, 5, 900, 10, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DB_DATA_ITEM rec = MakeDataItem(0x100005, "IDL_ITEM_A");
        rec.rawMin = c.rawMin;
        rec.rawMax = c.rawMax;
        CCtrlDataListItem item;
        item.m_nGraphMin = c.graphMin;
        item.m_nGraphMax = c.graphMax;
        item.InitFromDb(rec, cache_);
        EXPECT_EQ(item.m_nGraphMin, c.wantMin);
        EXPECT_EQ(item.m_nGraphMax, c.wantMax);
    }
}

TEST_F(DataListItemTest, StateItemGetsItsDisplayStatesAndCopiesRepointThem) {
    DB_DATA_ITEM rec = MakeDataItem(0x100006, "IDL_ITEM_SWITCH");
    rec.stateListId = 0x220001;
    rec.format = "IDL_UNIT_FMT_S";
    rec.rawMin = 0;
    rec.rawMax = 1000;
    rec.bitMask = 3;
    CCtrlDataListItem item;
    item.InitFromDb(rec, cache_);
    EXPECT_EQ(item.m_nValueClass, VALUE_CLASS_STATE);
    EXPECT_STREQ(item.m_szName, "Idle switch");
    EXPECT_EQ(item.m_nGraphMin, 0u);
    EXPECT_EQ(item.m_nGraphMax, 1000u);
    // A state item starts at a real state's level; the middle of 0 to 1000 would be 500.
    EXPECT_EQ(item.m_Trigger.m_nLevel, 200u);  // the first state's level
    ASSERT_EQ(item.m_GraphRange.pairs[0].nLevel, 200);
    EXPECT_STREQ(item.m_GraphRange.pairs[0].pszText, "OFF");
    EXPECT_STREQ(item.m_GraphRange.pairs[1].pszText, "MID");  // the selectable-only ON is no display state
    EXPECT_EQ(item.m_GraphRange.pairs[2].pszText, nullptr);

    CCtrlDataListItem copy(item);
    // The graph pairs point at text held inside the item itself. A plain memberwise copy would
    // still point into the source and dangle once that is gone, so copying must aim the pointers
    // at the copy's own entries.
    EXPECT_EQ(copy.m_GraphRange.pairs[0].pszText, copy.m_States.m_Entries[0].m_szText);
    EXPECT_NE(copy.m_GraphRange.pairs[0].pszText, item.m_GraphRange.pairs[0].pszText);
    std::vector<CCtrlDataListItem> many(3, item);
    many.resize(40);  // reallocation copies every element
    // The two indexes differ because m_Entries keeps the skipped ON state at 1, while the pairs
    // hold display states without gaps: MID is pair 1 but entry 2.
    EXPECT_EQ(many[2].m_GraphRange.pairs[1].pszText, many[2].m_States.m_Entries[2].m_szText);

    GRAPH_ITEM_DEF def{};
    copy.GetGraphItem(&def);
    EXPECT_EQ(def.nTag, 1u);
    EXPECT_EQ(def.nId, 0x100006u);
    EXPECT_EQ(def.nValueClass, 1u);
    // The definition borrows the name pointer instead of copying the text, so the item must
    // outlive it.
    EXPECT_EQ(def.pszName, copy.m_szName);
    EXPECT_EQ(def.format.nTopRaw, 1000u);
}

TEST_F(DataListItemTest, JapaneseUnitKeysOfDataItems) {
    DB_DATA_ITEM rec = MakeDataItem(0x100007, "IDL_ITEM_TEMP");
    rec.unit = "IDL_UNIT_DEG";
    CCtrlDataListItem plain;
    plain.InitFromDb(rec, cache_);
    EXPECT_STREQ(plain.m_szUnit, "deg");
    // The language takes effect during InitFromDb, so it is switched before the next items are
    // filled. Under 0x411 a "_J" form of the unit key is preferred, with the plain key as
    // fallback.
    CCtrlItem::SetSystemLanguageId(0x411);
    CCtrlDataListItem japanese;
    japanese.InitFromDb(rec, cache_);
    EXPECT_STREQ(japanese.m_szUnit, "deg(J)");
    rec.unit = "IDL_UNIT_V";  // no "_J" form
    CCtrlDataListItem volts;
    volts.InitFromDb(rec, cache_);
    EXPECT_STREQ(volts.m_szUnit, "V");
}

TEST_F(DataListItemTest, SettingsRoundTripWithSchemaTwo) {
    std::vector<CCtrlDataListItem> items(2);
    items[0].m_nItemId = 0x100001;
    items[0].m_nGraphMin = 5;
    items[0].m_nGraphMax = 60;
    items[0].m_nGraphFlags = 0x102;
    items[0].m_Trigger.m_nItemId = 0x100001;
    items[0].m_Trigger.m_nEnabled = 1;
    items[0].m_Trigger.m_nLevel = 33;
    items[0].m_Trigger.m_nSlope = TRIGGER_SLOPE_EITHER;
    items[0].m_Trigger.m_nCombination = TRIGGER_COMBINE_AND;
    items[1].m_nItemId = 0x100002;
    items[1].m_EditTrigger.m_nLevel = 7;  // not stored
    platform::CArchiveWriter w;
    SaveDataListSettings(w, items);
    // A two-byte count, a four-byte schema and 36 bytes per item: four words for id, graph limits
    // and flags, and five for the trigger. 78 bytes in total, so a new field changes the layout
    // and needs a new schema number.
    ASSERT_EQ(w.Size(), 2u + 4u + 2 * 36u);
    // Little-endian: count 2, schema 2, then the first item's id 0x00100001 and its lower graph
    // limit 5.
    const std::uint8_t head[] = {2, 0, 2, 0, 0, 0, 0x01, 0x00, 0x10, 0x00, 5, 0, 0, 0};
    EXPECT_EQ(std::memcmp(w.Data().data(), head, sizeof(head)), 0);

    // Five elements on purpose: loading must set the list to the stored count, not fill in or
    // append to what is there.
    std::vector<CCtrlDataListItem> back(5);
    platform::CArchiveReader r(w.Data());
    LoadDataListSettings(r, back);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].m_nItemId, 0x100001u);
    EXPECT_EQ(back[0].m_nGraphMax, 60u);
    EXPECT_EQ(back[0].m_nGraphFlags, 0x102u);
    EXPECT_EQ(back[0].m_Trigger.m_nLevel, 33u);
    EXPECT_EQ(back[0].m_Trigger.m_nCombination, 1u);
    EXPECT_EQ(back[1].m_EditTrigger.m_nLevel, 0u);
}

TEST_F(DataListItemTest, OlderSchemaHasNoTriggerAndNewerIsRefused) {
    platform::CArchiveWriter old;
    old.WriteCount(1);
    old.WriteSchema(1);
    // A schema 1 item is four words: id, lower limit, upper limit, flags. The trigger is left at
    // zero for InitFromDb to set up.
    for (std::uint32_t v : {0x100001u, 1u, 2u, 3u}) old.WriteU32(v);
    std::vector<CCtrlDataListItem> items;
    platform::CArchiveReader r(old.Data());
    LoadDataListSettings(r, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].m_nGraphFlags, 3u);
    EXPECT_EQ(items[0].m_Trigger.m_nItemId, 0u);

    platform::CArchiveWriter newer;
    newer.WriteCount(0);
    newer.WriteSchema(3);
    platform::CArchiveReader rn(newer.Data());
    // Written out instead of EXPECT_THROW because the kind of error matters too: an unknown schema
    // must be told apart from other archive errors, even when the list is empty.
    try {
        LoadDataListSettings(rn, items);
        FAIL() << "newer schema accepted";
    } catch (const platform::ArchiveError& e) {
        EXPECT_EQ(e.kind(), platform::ArchiveError::kBadSchema);
    }
    EXPECT_EQ(items.size(), 1u);  // unchanged

    // Schema numbers belong to the list type: 2 is current for data items, yet a freeze frame list
    // marked 2 is refused.
    platform::CArchiveWriter ff;
    ff.WriteCount(1);
    ff.WriteSchema(2);
    ff.WriteU32(0x120001);
    std::vector<CCtrlFreezeFrameItem> ffItems;
    platform::CArchiveReader rf(ff.Data());
    EXPECT_THROW(LoadFreezeFrameSettings(rf, ffItems), platform::ArchiveError);
}

TEST_F(DataListItemTest, TruncatedOrHugeSettingsAreRefusedBeforeAllocating) {
    platform::CArchiveWriter w;
    // 100000 items would need 3,600,000 bytes, but a single word follows. The caller's list must
    // come through the failure with its size unchanged.
    w.WriteCount(100000);
    w.WriteSchema(2);
    w.WriteU32(1);
    std::vector<CCtrlDataListItem> items(1);
    platform::CArchiveReader r(w.Data());
    EXPECT_THROW(LoadDataListSettings(r, items), platform::ArchiveError);
    EXPECT_EQ(items.size(), 1u);

    platform::CArchiveWriter t;
    // Two items need 18 words and nine follow, so the count is false by exactly one whole item,
    // not by a cut in the middle of one.
    t.WriteCount(2);
    t.WriteSchema(2);
    for (int i = 0; i < 9; ++i) t.WriteU32(1);  // one item and no more
    platform::CArchiveReader rt(t.Data());
    EXPECT_THROW(LoadDataListSettings(rt, items), platform::ArchiveError);
    EXPECT_EQ(items.size(), 1u);
}

TEST_F(DataListItemTest, FreezeFrameItemAndItsColumns) {
    DB_FF_ITEM rec{};
    rec.id = 0x120001;
    rec.flags = DB_ITEM_SIGNED | 1;
    rec.length = 1;
    rec.name = "IDL_ITEM_TEMP";
    rec.scale = 1;
    rec.offset = -40;
    rec.format = "IDL_UNIT_FMT_0F";
    rec.unit = "IDL_RES_UNIT_DEGC";
    CCtrlFreezeFrameItem item;
    item.InitFromDb(rec, cache_);
    EXPECT_EQ(item.m_nItemId, 0x120001u);
    // The signed shift applies to freeze frames as well: -40 - 128 = -168, so the stored 218 shows
    // as 50 and 118 as -50.
    EXPECT_DOUBLE_EQ(item.m_dOffset, -40 - 128.0);
    EXPECT_STREQ(item.m_szUnit, "degC");
    item.m_nValueCount = 2;
    item.m_Values[0] = 0x80 + 90;
    item.m_Values[1] = 0x80 - 10;
    item.FillColumnTexts();
    EXPECT_STREQ(item.m_ColumnTexts[0], "50");
    EXPECT_STREQ(item.m_ColumnTexts[1], "-50");
    // Columns from m_nValueCount on are blank rather than showing a converted zero.
    EXPECT_STREQ(item.m_ColumnTexts[2], "");
    EXPECT_STREQ(item.m_szLastUnit, "degC");

    GRAPH_ITEM_DEF def{};
    // A marker value: GetGraphItem for a freeze frame item must leave nValueClass alone, and nTag
    // stays 0 where a data item sets 1.
    def.nValueClass = 7;
    item.GetGraphItem(&def);
    EXPECT_EQ(def.nFlags, GRAPH_FLAG_FREEZE_FRAME);
    EXPECT_EQ(def.nValueClass, 7u);
    EXPECT_EQ(def.nTag, 0u);
}

TEST_F(DataListItemTest, DtcRecordFromItsDefinition) {
    DB_DTC rec{};
    rec.id = 0x110001;
    rec.code = 0x0105;
    rec.text = "IDL_DTCITEM_P0105";
    CCtrlDtcRecord dtc;
    dtc.InitFromDb(rec, cache_);
    EXPECT_EQ(dtc.m_nDtcId, 0x110001u);
    EXPECT_EQ(dtc.m_wDtcCode, 0x0105);
    EXPECT_STREQ(dtc.m_szText, "MAP sensor circuit");
    // The trigger takes over the id and code of its record but starts disabled.
    EXPECT_EQ(dtc.m_Trigger.m_nDtcId, 0x110001u);
    EXPECT_EQ(dtc.m_Trigger.m_wDtcCode, 0x0105);
    EXPECT_EQ(dtc.m_Trigger.m_nEnabled, 0u);

    CDtcTriggerRecord trig = dtc.m_Trigger;
    trig.m_nEnabled = 1;
    trig.m_nStatusMask = 0x60;
    trig.m_nStatusValue = 0x60;
    platform::CArchiveWriter w;
    trig.SerializeSettings(w);
    ASSERT_EQ(w.Size(), 12u);
    CDtcTriggerRecord back;
    platform::CArchiveReader r(w.Data());
    back.SerializeSettings(r);
    EXPECT_EQ(back.m_wDtcCode, 0x0105);
    // A status matches when its masked bits equal the wanted value: 0x68 & 0x60 = 0x60 fits, the
    // extra bit 0x08 being ignored, while 0x20 & 0x60 = 0x20 does not. One wanted bit out of two
    // is not enough.
    EXPECT_TRUE(back.Matches(0x0105, 0x68));
    EXPECT_FALSE(back.Matches(0x0105, 0x20));
}

}  // namespace
