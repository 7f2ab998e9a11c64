#include "core/db/packed_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/items/ctrl_ac_item.h"
#include "core/items/ctrl_data_list_item.h"
#include "tests/support/db_tables.h"

namespace {

constexpr std::uint32_t kLink = 0x320007;

DB_PK_ECU Ecu(const char* ident, std::uint32_t link) {
    DB_PK_ECU e{};
    std::memcpy(e.ident, ident, std::strlen(ident));
    e.reserved = 0xABCD;
    e.linkHigh = static_cast<std::uint16_t>(link >> 16);
    e.linkLow = static_cast<std::uint16_t>(link & 0xFFFF);
    return e;
}

const std::uint8_t* Ident(const char* text) {
    static std::uint8_t buf[16];
    std::memset(buf, 0, 16);
    std::memcpy(buf, text, std::strlen(text));
    return buf;
}

DB_PK_DATA_ITEM Item(std::uint16_t number, std::uint32_t bitPos, std::uint32_t bitCount) {
    DB_PK_DATA_ITEM r{};
    r.itemNumber = number;
    r.serviceId = 0x21;
    r.localId = 0x01;
    r.bitPos = bitPos;
    r.bitCount = bitCount;
    r.name = "IDL_DATA_ENGINE_SPEED";
    r.scale = 1;
    r.minimum = 0;
    r.maximum = std::ldexp(1.0, static_cast<int>(bitCount)) - 1;
    r.graphMaximum = r.maximum;
    r.decimals = 0;
    r.reference = 0;
    return r;
}

class PackedDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        BindPackedTables(&t_);
        t_.ecus = {Ecu("PK-ECU", kLink)};
    }
    void TearDown() override { BindPackedTables(nullptr); }
    bool Open(CPackedDb& db) { return db.OpenTables(&ServePackedTables, Ident("PK-ECU")); }
    void OnLink(std::uint16_t item, std::uint32_t position) {
        t_.itemLinks.push_back(DB_PK_ITEM_LINK{kLink & 0xFFFF, item, position});
    }

    static std::vector<std::pair<std::string, std::string>> Texts() {
        auto texts = StandardTexts();
        texts.push_back({"IDL_UNIT_DEGC",
                         "\xB0"
                         "C"});  // the dictionary's own code page
        texts.push_back({"IDL_UNIT_RPM", "rpm"});
        return texts;
    }
    ScopedDictionary dict_{Texts()};
    PackedTables t_;
};

TEST_F(PackedDbTest, OpensTheLastMatchingIdentificationAndSynthesisesItsRecords) {
    t_.ecus = {Ecu("OTHER", 0x320001), Ecu("PK-ECU", 0x320002), Ecu("PK-ECU", kLink)};
    t_.requests = {DB_PK_FUNC_REQUEST{0x18, {0x00, 0xFF, 0x00, 0x00}},
                   DB_PK_FUNC_REQUEST{0x14, {0xFF, 0x00, 0x00, 0x00}}};
    CPackedDb db("/nonexistent");
    ASSERT_TRUE(Open(db));
    const DB_ECU* ecu = db.GetEcuRecord();
    ASSERT_NE(ecu, nullptr);
    EXPECT_EQ(ecu->id, 0x310002u);
    EXPECT_EQ(ecu->reserved, 0xABCDu);
    EXPECT_EQ(ecu->ecuLinkId, kLink);
    const DB_FUNC_DTC* dtc = db.GetDtcFunc(kLink, 0x30000);
    ASSERT_NE(dtc, nullptr);
    EXPECT_EQ(dtc->request.code, DB_REQ_READ_DTC_BY_STATUS);
    EXPECT_EQ(dtc->request.params[1], 0xFF);
    EXPECT_EQ(dtc->clearDtcFuncId, 0x40000u);
    ASSERT_NE(db.GetDataListFunc(kLink, 0xF0020000), nullptr);  // compared AND 0x0FFFFFFF
    EXPECT_EQ(db.GetDataListFunc(kLink, 0x20000)->dtcRequest.code, DB_REQ_READ_DTC_BY_STATUS);
    EXPECT_EQ(db.GetDataListFunc(kLink, 0x20000)->reserved2, 1u);
    ASSERT_NE(db.GetClearDtcFunc(kLink, 0x40000), nullptr);
    EXPECT_EQ(db.GetClearDtcFunc(kLink, 0x40000)->request.code, DB_REQ_CLEAR_DTC);
    EXPECT_EQ(db.GetClearDtcFunc(kLink, 0x40000)->request.params[0], 0xFF);
    EXPECT_EQ(db.GetDtcFunc(kLink, 0x30001), nullptr);
    std::uint8_t bytes[256];
    std::memset(bytes, 0x55, sizeof bytes);
    EXPECT_TRUE(db.GetOptionBytes(0x200001, bytes));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[255], 0);

    CPackedDb none("/nonexistent");
    EXPECT_FALSE(none.OpenTables(&ServePackedTables, Ident("MISSING")));
    EXPECT_EQ(none.GetEcuRecord(), nullptr);
}

TEST_F(PackedDbTest, EcuLinkRecordsAreStablePerIdAndNullForUnknownLinks) {
    t_.links = {DB_PK_LINK{0x0009, 0x0000, 0x8005}};
    CPackedDb db("/nonexistent");
    ASSERT_TRUE(Open(db));
    const DB_ECU_LINK* own = db.GetEcuLink(kLink);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->firstFormId, 0x8000u);  // no link record: the diagnosis menu
    EXPECT_EQ(own->optionBytesId, 0x100007u);
    const DB_ECU_LINK* other = db.GetEcuLink(0x320009);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->firstFormId, 0x8005u);
    // Asking for another link leaves the first record as it was.
    EXPECT_EQ(db.GetEcuLink(kLink), own);
    EXPECT_EQ(own->id, kLink);
    EXPECT_EQ(db.GetEcuLink(0x320042), nullptr);
}

TEST_F(PackedDbTest, MenusPreferTheLinkHeadCloseGapsAndKeepTheirAddress) {
    t_.heads = {DB_PK_MENU_HEAD{1, 0x8000, 0, 0, 7, 10004, "IDL_MENUITEM_DIAGMENU"},
                DB_PK_MENU_HEAD{2, 0x8000, kLink & 0xFFFF, 0, 8, 10004, "IDL_MENUITEM_DATALIST"},
                DB_PK_MENU_HEAD{3, 0x8001, 0, 0, 0, 10010, "IDL_MENUITEM_ACTIVETEST"}};
    auto item = [](std::uint16_t menu, std::uint32_t slot, const char* label, std::uint32_t action,
                   std::uint8_t gap, std::uint8_t avail) {
        DB_PK_MENU_ITEM r{};
        r.menuNumber = menu;
        r.slot = slot;
        r.displayFlags = gap;
        r.availFlags = avail;
        r.label = label;
        r.actionHigh = static_cast<std::uint16_t>(action >> 16);
        r.actionLow = static_cast<std::uint16_t>(action & 0xFFFF);
        return r;
    };
    t_.menuItems = {
        item(2, 5, "IDL_MENUITEM_QUIT", 0, 1, 0), item(2, 0, "IDL_MENUITEM_DATALIST", 0x20000, 0, 1),
        item(2, 2, "IDL_MENUITEM_DTC", 0x30000, 0, 0), item(2, 40, "IDL_MENUITEM_DTC", 0x30000, 0, 0),
        item(1, 0, "IDL_MENUITEM_DTC", 0x30000, 0, 0)};
    CPackedDb db("/nonexistent");
    ASSERT_TRUE(Open(db));
    const DB_MENU* m = db.GetMenuRecord(kLink, 0x8000);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->reserved, 8u);  // the link's head, not the shared one
    EXPECT_STREQ(m->items[0].label, "IDL_MENUITEM_DATALIST");
    EXPECT_EQ(m->items[0].availFlags, DB_AVAIL_ITEMS_BIT0);
    EXPECT_STREQ(m->items[1].label, "IDL_MENUITEM_DTC");
    EXPECT_EQ(m->items[1].action, 0x30000u);
    EXPECT_STREQ(m->items[2].label, "IDL_MENUITEM_QUIT");
    EXPECT_EQ(m->items[2].displayFlags, DB_MENU_ITEM_GAP);
    EXPECT_EQ(m->items[3].label, nullptr);
    EXPECT_EQ(db.GetMenuRecord(kLink, 0x8000), m);
    // Another link gets the shared head, under its own key.
    const DB_MENU* shared = db.GetMenuRecord(0x320001, 0x8000);
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, m);
    EXPECT_EQ(shared->reserved, 7u);
    EXPECT_EQ(db.GetMenuRecord(kLink, 0x8000), m);
    EXPECT_EQ(db.GetMenuRecord(kLink, 0x8055), nullptr);
}

// Bit fields at every position within a byte and every width: the window the
// item reads and the value it shows, against a 64-bit reference.
TEST_F(PackedDbTest, BitFieldsDecodeAtEveryOffsetAndWidth) {
    const std::uint8_t answer[] = {0x61, 0x01, 0xA5, 0x3C, 0xF0, 0x0F, 0x96, 0x69, 0xC3, 0x5A};
    const std::uint8_t* data = answer + 2;
    for (std::uint32_t pos = 0; pos < 16; ++pos) {
        for (std::uint32_t width = 1; width <= 32; ++width) {
            SCOPED_TRACE("bit " + std::to_string(pos) + " width " + std::to_string(width));
            const packed::FIELD_WINDOW w = packed::FieldWindow(pos, width);
            EXPECT_EQ(w.nByteOffset, pos / 8);
            EXPECT_EQ(w.nLength, (pos % 8 + width + 7) / 8);
            EXPECT_EQ(w.nShift, -static_cast<std::int32_t>(pos % 8));
            EXPECT_EQ(w.nMask, static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1));

            std::uint64_t window = 0;
            for (std::uint32_t i = 0; i < w.nLength; ++i) window = window << 8 | data[w.nByteOffset + i];
            const std::uint64_t expected = (window >> (pos % 8)) & ((std::uint64_t{1} << width) - 1);

            // The value condition reads the same field from the whole answer.
            CCtrlCondValue cond;
            cond.InitFromPacked(PACKED_VALUE_BOUNDS{3, static_cast<double>(expected), 3,
                                                    static_cast<double>(expected), nullptr},
                                PACKED_VALUE_FIELD{0x21, 0x01, pos, width, 1.0, 0.0});
            EXPECT_TRUE(cond.Evaluate(answer, sizeof answer));
            if (w.nLength > 4) continue;  // a window the data list cannot take as one raw value

            t_.items = {Item(1, pos, width)};
            t_.itemLinks.clear();
            OnLink(1, 0);
            CPackedDb db("/nonexistent");
            ASSERT_TRUE(Open(db));
            std::vector<CCtrlDataListItem> items;
            ASSERT_TRUE(db.LoadDataItems(kLink, items));
            ASSERT_EQ(items.size(), 1u);
            CCtrlDataListItem& it = items[0];
            EXPECT_EQ(it.m_nByteOffset, w.nByteOffset);
            EXPECT_EQ(it.m_nLength, w.nLength);
            EXPECT_EQ(it.m_nRawMax, static_cast<std::uint32_t>((std::uint64_t{1} << width) - 1));
            ASSERT_TRUE(it.Convert(CONVERT_VALUE, static_cast<std::uint32_t>(window)));
            EXPECT_EQ(it.m_dLastValue, static_cast<double>(expected));
        }
    }
}

TEST_F(PackedDbTest, ABytAlignedConditionFieldEndingInTheLastByteIsRead) {
    const std::uint8_t answer[] = {0x61, 0x01, 0x10, 0x7F};
    CCtrlCondValue cond;
    cond.InitFromPacked(PACKED_VALUE_BOUNDS{1, 100.0, 0, 0, nullptr},
                        PACKED_VALUE_FIELD{0x21, 0x01, 8, 8, 1.0, 0.0});
    EXPECT_TRUE(cond.Evaluate(answer, sizeof answer));  // 0x7F = 127 > 100
    const std::uint8_t low[] = {0x61, 0x01, 0x10, 0x20};
    EXPECT_FALSE(cond.Evaluate(low, sizeof low));
    // One bit past the answer: not judged, and nothing past it read.
    CCtrlCondValue beyond;
    beyond.InitFromPacked(PACKED_VALUE_BOUNDS{1, 100.0, 0, 0, nullptr},
                          PACKED_VALUE_FIELD{0x21, 0x01, 9, 8, 1.0, 0.0});
    EXPECT_TRUE(beyond.Evaluate(low, sizeof low));
}

struct LimitCase {
    const char* name;
    double scale, offset, minimum, maximum;
    std::uint32_t bits;
    std::uint32_t rawMin, rawMax;
};

TEST_F(PackedDbTest, PhysicalLimitsTurnRawInOrder) {
    const LimitCase cases[] = {
        {"usual", 0.5, -40, -40, 87.5, 8, 0, 255}, {"limited to the field", 0.5, -40, -40, 200, 8, 0, 255},
        {"below zero", 1, 0, -10, 20, 8, 0, 20},   {"negative scale", -0.5, 100, 0, 100, 8, 0, 200},
        {"scale 0", 0, 5, 0, 10, 4, 0, 15},        {"32 bits", 1, 0, 0, 5e10, 32, 0, 0xFFFFFFFFu},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        DB_PK_DATA_ITEM rec = Item(3, 0, c.bits);
        rec.scale = c.scale;
        rec.offset = c.offset;
        rec.minimum = c.minimum;
        rec.maximum = c.maximum;
        t_.items = {rec};
        t_.itemLinks.clear();
        OnLink(3, 0);
        CPackedDb db("/nonexistent");
        ASSERT_TRUE(Open(db));
        std::vector<CCtrlDataListItem> items;
        ASSERT_TRUE(db.LoadDataItems(kLink, items));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].m_nRawMin, c.rawMin);
        EXPECT_EQ(items[0].m_nRawMax, c.rawMax);
        EXPECT_LE(items[0].m_GraphRange.nLowestRaw, items[0].m_GraphRange.nHighestRaw);
    }
}

TEST_F(PackedDbTest, DataItemsTakeUnitsFormatsStatesAndTests) {
    DB_PK_DATA_ITEM temp = Item(1, 16, 8);
    temp.name = "IDL_DATA_COOLANT_TEMP";
    temp.offset = -40;
    temp.decimals = 1;
    temp.reference = 5;
    temp.flags = DB_PK_AVAILABLE;
    DB_PK_DATA_ITEM sw = Item(2, 3, 2);
    sw.reference = 6;
    DB_PK_DATA_ITEM one = Item(4, 0, 1);
    one.reference = 7;
    t_.items = {temp, sw, one};
    OnLink(1, 0);
    OnLink(2, 1);
    OnLink(4, 2);
    t_.units = {DB_PK_UNIT{5, 0, DB_UNIT_TEMPERATURE, "IDL_UNIT_DEGC"}};
    t_.states = {DB_PK_STATE{6, 0, 3, 0, "IDL_SEV_OFF"}, DB_PK_STATE{6, 0, 3, 1, "IDL_SEV_ON"},
                 DB_PK_STATE{6, 0, 3, 2, "IDL_SEV_OFF"}, DB_PK_STATE{6, 0, 3, 9, "IDL_SEV_ON"},
                 DB_PK_STATE{7, 0, 1, 1, "IDL_SEV_ON"}};
    t_.testItems = {DB_PK_TEST_ITEM{4, 1, 1, 0}, DB_PK_TEST_ITEM{5, 1, 2, 0}};
    CPackedDb db("/nonexistent");
    ASSERT_TRUE(Open(db));
    std::vector<CCtrlDataListItem> items;
    ASSERT_TRUE(db.LoadDataItems(kLink, items));
    ASSERT_EQ(items.size(), 3u);

    const CCtrlDataListItem& t = items[0];
    EXPECT_EQ(t.m_nItemId, 0x100001u);
    EXPECT_EQ(t.m_nUnitCategory, DB_UNIT_TEMPERATURE);
    EXPECT_STREQ(t.m_szUnit,
                 "\xC2\xB0"
                 "C");
    EXPECT_STREQ(t.m_szLastUnit,
                 "\xC2\xB0"
                 "C");
    EXPECT_STREQ(t.m_szFormat, "%.1f");
    EXPECT_EQ(t.m_Request.code, DB_REQ_READ_DATA_BY_LOCAL_ID);
    // Kept availability flag beside the test flag; the item is on test 4.
    EXPECT_EQ(t.m_nFlags, DB_ITEM_AVAIL_BIT0 | DB_ITEM_AVAIL_BIT1_OR_TEST);
    EXPECT_EQ(t.m_ActiveTestIds[0], 0x60004u);

    const CCtrlDataListItem& s = items[1];
    EXPECT_EQ(s.m_nValueClass, VALUE_CLASS_STATE);
    EXPECT_EQ(s.m_States.m_nListId, 0x220002u);
    ASSERT_EQ(s.m_States.m_Entries.size(), 4u);  // three within 0..3, then the end
    EXPECT_EQ(s.m_States.m_Entries[0].m_nLevel, 200);
    EXPECT_EQ(s.m_States.m_Entries[1].m_nLevel, 500);
    EXPECT_EQ(s.m_States.m_Entries[2].m_nLevel, 800);
    EXPECT_EQ(s.m_States.m_Entries[3].m_nFlags, STATE_FLAG_END);
    EXPECT_EQ(s.m_nRawMin, 0u);
    EXPECT_EQ(s.m_nRawMax, 1000u);
    EXPECT_STREQ(s.m_GraphRange.pairs[1].pszText, s.m_States.m_Entries[1].m_szText);
    EXPECT_EQ(s.m_nFlags, 0u);
    // Bits 3-4 of the first byte: 0x08 holds 1.
    CCtrlDataListItem copy = s;
    ASSERT_TRUE(copy.Convert(CONVERT_VALUE | CONVERT_TEXT, 0x08));
    EXPECT_EQ(copy.m_dLastValue, 500);

    ASSERT_EQ(items[2].m_States.m_Entries.size(), 2u);
    EXPECT_EQ(items[2].m_States.m_Entries[0].m_nLevel, 0);  // a single state
}

TEST_F(PackedDbTest, DegreeSignsAreRewrittenAsCharactersForAJapaneseSystem) {
    EXPECT_EQ(packed::RewriteDegreeSigns("\xC2\xB0"
                                         "C",
                                         15),
              "\xEF\xBE\x9F"
              "C");
    // A B0 byte inside another character stays.
    EXPECT_EQ(packed::RewriteDegreeSigns("\xE3\x82\xB0", 15), "\xE3\x82\xB0");
    // The longer text is still cut on a character boundary.
    EXPECT_EQ(packed::RewriteDegreeSigns("abcdefghijkl\xC2\xB0", 14), "abcdefghijkl");

    DB_PK_DATA_ITEM temp = Item(1, 0, 8);
    temp.reference = 5;
    t_.items = {temp};
    OnLink(1, 0);
    t_.units = {DB_PK_UNIT{5, 0, DB_UNIT_TEMPERATURE, "IDL_UNIT_DEGC"}};
    CCtrlItem::SetSystemLanguageId(0x411);
    CPackedDb::SetProgramLanguageId(0x409);
    CPackedDb db("/nonexistent");
    ASSERT_TRUE(Open(db));
    std::vector<CCtrlDataListItem> items;
    ASSERT_TRUE(db.LoadDataItems(kLink, items));
    CCtrlItem::SetSystemLanguageId(0);
    CPackedDb::SetProgramLanguageId(0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0].m_szUnit,
                 "\xEF\xBE\x9F"
                 "C");
    EXPECT_STREQ(items[0].m_szLastUnit,
                 "\xEF\xBE\x9F"
                 "C");
}

TEST_F(PackedDbTest, OrderedListsFollowInsertionPositionsAndDropEmptyPlaces) {
    t_.items = {Item(1, 0, 8), Item(2, 8, 8), Item(3, 16, 8), Item(9, 24, 8)};
    OnLink(1, 0);
    OnLink(2, 3);                                           // beyond the end: two empty places, dropped
    OnLink(3, 0);                                           // before item 1
    OnLink(9, 0xFFFFFFFF);                                  // far beyond: no list of four billion places
    t_.itemLinks.push_back(DB_PK_ITEM_LINK{0x0001, 2, 0});  // another link
    CPackedDb db("/nonexistent");
    ASSERT_TRUE(Open(db));
    std::vector<CCtrlDataListItem> items;
    ASSERT_TRUE(db.LoadDataItems(kLink, items));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].m_nItemId, 0x100003u);
    EXPECT_EQ(items[1].m_nItemId, 0x100001u);
    EXPECT_EQ(items[2].m_nItemId, 0x100002u);
    EXPECT_EQ(items[3].m_nItemId, 0x100009u);

    // Restored items keep their place and their graph range; unknown ones go.
    std::vector<CCtrlDataListItem> restored(3);
    restored[0].m_nItemId = 0x100002;
    restored[0].m_nGraphMin = 10;
    restored[0].m_nGraphMax = 20;
    restored[1].m_nItemId = 0x100077;
    restored[2].m_nItemId = 0x100003;
    ASSERT_TRUE(db.LoadDataItems(kLink, restored));
    ASSERT_EQ(restored.size(), 4u);
    EXPECT_EQ(restored[0].m_nItemId, 0x100002u);
    EXPECT_EQ(restored[0].m_nGraphMin, 10u);
    EXPECT_EQ(restored[0].m_nGraphMax, 20u);
    EXPECT_EQ(restored[1].m_nItemId, 0x100003u);
    EXPECT_EQ(restored[2].m_nItemId, 0x100001u);
    EXPECT_EQ(restored[3].m_nItemId, 0x100009u);
}

TEST_F(PackedDbTest, ControlsTakeStatesNumericLimitsAndPreconditions) {
    t_.tests = {DB_PK_TEST{1, 0x30, 0x11, "IDL_MENUITEM_AC_FAN", DB_PK_AVAILABLE, {}, DB_PK_TEST_STATES_ASK},
                DB_PK_TEST{2, 0x30, 0x12, "IDL_MENUITEM_AC_IDLE_SPEED", 0, {}, DB_PK_TEST_NUMERIC},
                DB_PK_TEST{3, 0x30, 0x13, "IDL_MENUITEM_AC_FUEL_PUMP", 0, {}, DB_PK_TEST_AIR_BLEEDING}};
    t_.ctrlStates = {DB_PK_CONTROL_STATE{1, 0, 0, {0, 0, 0, 1}, "IDL_SEV_ON"},
                     DB_PK_CONTROL_STATE{1, 0, DB_PK_STATE_DEFAULT, {0, 0, 0, 0}, "IDL_SEV_OFF"},
                     DB_PK_CONTROL_STATE{2, 0, DB_PK_STATE_DEFAULT, {0x12, 0x34, 0x02, 0x58}, ""}};
    t_.numerics = {DB_PK_NUMERIC_CONTROL{2, 0x01, 0x02, 2, 0, 5, -100, 2000, 10, 0, 0, 7, 50}};
    t_.items = {Item(7, 16, 8)};
    OnLink(7, 0);
    t_.pres = {DB_PK_PRECONDITION{1, 7, 1, 50.0, 0, 0, 0, "IDL_RES_ERRMSG_4206", 0},
               DB_PK_PRECONDITION{1, 8, 1, 50.0, 0, 0, 0, nullptr, 0}};  // item 8 is on no link
    t_.units = {DB_PK_UNIT{5, 0, 0, "IDL_UNIT_RPM"}};
    CPackedDb db("/nonexistent");
    ASSERT_TRUE(Open(db));
    ASSERT_NE(db.GetActiveTest(kLink, 0x60001), nullptr);
    EXPECT_EQ(db.GetActiveTest(kLink, 0x60001)->controlId, 0x130001u);
    EXPECT_NE(db.GetActiveTest(kLink, 0x80003), nullptr);
    std::vector<CCtrlAcItem> controls;
    ASSERT_TRUE(db.LoadControlItems(kLink, controls));
    ASSERT_EQ(controls.size(), 3u);

    const CCtrlAcItem& fan = controls[0];
    EXPECT_EQ(fan.m_nItemId, 0x130001u);
    EXPECT_EQ(fan.m_nCtrlFlags, 0x10000u | DB_CTRL_ASK);
    EXPECT_EQ(fan.m_nValueClass, VALUE_CLASS_STATE);
    EXPECT_EQ(fan.m_nValueLength, 4u);
    EXPECT_EQ(fan.m_Request.params[0], 0x11);
    ASSERT_EQ(fan.m_States.m_Entries.size(), 2u);
    EXPECT_EQ(fan.m_States.m_Entries[0].m_nFlags, STATE_FLAG_SELECTABLE);
    EXPECT_EQ(fan.m_States.m_Entries[1].m_nFlags, STATE_FLAG_SELECTABLE | 4u);
    ASSERT_NE(fan.GetCondition(0), nullptr);
    EXPECT_EQ(fan.GetCondition(1), nullptr);
    const std::uint8_t cold[] = {0x61, 0x01, 0x00, 0x00, 0x20};
    const std::uint8_t warm[] = {0x61, 0x01, 0x00, 0x00, 0x50};
    EXPECT_FALSE(fan.GetCondition(0)->Evaluate(cold, sizeof cold));
    EXPECT_TRUE(fan.GetCondition(0)->Evaluate(warm, sizeof warm));

    const CCtrlAcItem& idle = controls[1];
    EXPECT_EQ(idle.m_nValueClass, VALUE_CLASS_NUMERIC);
    EXPECT_EQ(idle.m_nValueLength, 2u);
    EXPECT_EQ(idle.m_nValueBits, 0x1020000u);
    EXPECT_EQ(idle.m_nValueMin, 0u);  // -100 never wraps
    EXPECT_EQ(idle.m_nValueMax, 200u);
    // Monitored item 7 is on the link and a default state exists: flags exactly 2.
    EXPECT_EQ(idle.m_nCtrlFlags, DB_CTRL_START_MIDDLE);
    EXPECT_EQ(idle.m_nMonitorId, 0x100007u);
    EXPECT_EQ(idle.m_nRestValue, 0x0258u);
    EXPECT_STREQ(idle.m_szUnit, "rpm");
}

TEST_F(PackedDbTest, DtcsFreezeFramesAndMissingTables) {
    t_.dtcLists = {DB_PK_DTC_LIST{kLink & 0xFFFF, 2}, DB_PK_DTC_LIST{0x0001, 3}};
    t_.dtcs = {DB_PK_DTC{2, 0x0105, 0x60, 0x60, 0, "IDL_DTC_P0105"}, DB_PK_DTC{3, 0x0300, 0, 0, 0, nullptr},
               DB_PK_DTC{2, 0x0110, 0, 0, 0, "IDL_DTC_P0110"}};
    t_.frames = {DB_PK_FF_FRAME{1, 0, 4, 0x21, 0x40, 0, "IDL_MENUITEM_FREEZEFRAME"},
                 DB_PK_FF_FRAME{1, 0, 5, 0x21, 0x41, 0, "IDL_MENUITEM_FREEZEFRAME"}};
    t_.codes = {DB_PK_FF_CODES{1, {1, 2, 3, 4, 5, 6}}};
    DB_PK_FF_ITEM ff{};
    ff.itemNumber = 3;
    ff.bitPos = 24;
    ff.bitCount = 16;
    ff.name = "IDL_DATA_ENGINE_SPEED";
    ff.scale = 0.25;
    ff.maximum = 16383.75;
    ff.decimals = -1;
    t_.ffItems = {ff};
    t_.ffLinks = {DB_PK_ITEM_LINK{kLink & 0xFFFF, 3, 0}};
    CPackedDb db("/nonexistent");
    ASSERT_TRUE(Open(db));
    std::vector<CCtrlDtcRecord> dtcs(1);  // not emptied first
    ASSERT_TRUE(db.LoadDtcDefs(kLink, dtcs));
    ASSERT_EQ(dtcs.size(), 3u);
    EXPECT_EQ(dtcs[1].m_nDtcId, 0x110002u);
    EXPECT_EQ(dtcs[1].m_wDtcCode, 0x0105);
    EXPECT_EQ(dtcs[1].m_nStatusMask, 0x60);
    EXPECT_EQ(dtcs[2].m_wDtcCode, 0x0110);

    const DB_FUNC_FREEZEFRAME* f = db.GetFreezeFrameFunc(kLink, 0x50001);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frames[1].frameNumber, 5u);
    EXPECT_EQ(f->frames[1].request.params[0], 0x41);
    EXPECT_EQ(f->frames[2].label, nullptr);
    EXPECT_STREQ(f->moments[3].label, "IDL_UNIT_FF_ON_FIX");
    EXPECT_EQ(f->moments[3].code, 4u);
    std::vector<CCtrlFreezeFrameItem> ffItems;
    ASSERT_TRUE(db.LoadFreezeFrameItems(kLink, ffItems));
    ASSERT_EQ(ffItems.size(), 1u);
    EXPECT_EQ(ffItems[0].m_nItemId, 0x120003u);
    EXPECT_EQ(ffItems[0].m_nByteOffset, 3u);
    EXPECT_EQ(ffItems[0].m_nLength, 2u);
    EXPECT_STREQ(ffItems[0].m_szFormat, "%.3f");  // a negative count: three decimals

    PackedTables bare;
    bare.ecus = {Ecu("PK-ECU", kLink)};
    BindPackedTables(&bare);
    CPackedDb empty("/nonexistent");
    ASSERT_TRUE(Open(empty));
    EXPECT_EQ(empty.GetEcuLink(kLink)->firstFormId, 0x8000u);
    EXPECT_EQ(empty.GetDtcFunc(kLink, 0x30000)->request.code, 0u);
    std::vector<CCtrlAcItem> none(2);
    EXPECT_TRUE(empty.LoadControlItems(kLink, none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(empty.GetMenuRecord(kLink, 0x8000), nullptr);
}

}  // namespace
