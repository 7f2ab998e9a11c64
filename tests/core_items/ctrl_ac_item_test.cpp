/*
 * Checks how a control item encodes a target or a release into the four request bytes after the
 * control number, and how its preconditions judge the answers to their requests. The encoding is
 * tested on bare items filled from case tables. Tests that start from database records use a
 * fixture which binds fake tables to a module slot before each test and unbinds them afterwards.
 * One rule runs through the precondition tests: an answer that is negative, too short or meant for
 * another request does not block the control, so Evaluate returns true.
 */
#include "core/items/ctrl_ac_item.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/db/db_table_cache.h"
#include "dbmodule/db_records.h"
#include "tests/support/db_tables.h"

namespace {

using Bytes = std::array<std::uint8_t, 4>;

// The mask stays at one byte even for wide values. It does not limit what is sent: 0xABCDEF goes
// out as AB CD EF in the cases below.
CStateEntry Sel(std::uint32_t value, std::uint32_t flags = STATE_FLAG_SELECTABLE) {
    CStateEntry e;
    e.m_nFlags = flags;
    e.m_nMask = 0xFF;
    e.m_nValue = value;
    return e;
}

// Leaves out params[0], which holds the control number and is checked separately.
Bytes ValueBytes(const CCtrlAcItem& item) {
    return {item.m_Request.params[1], item.m_Request.params[2], item.m_Request.params[3],
            item.m_Request.params[4]};
}

// For a state item the target is an index among its selectable states; for a numeric item it is
// the number to send. The expected bytes are compared even when ok is false, because a refused
// build must not touch the request.
struct ControlCase {
    const char* name;
    std::uint32_t valueClass;
    std::uint32_t length;
    std::uint32_t kind;
    std::int32_t shift;
    std::uint32_t min, max, bits;
    std::vector<CStateEntry> states;
    std::uint32_t target;
    bool ok;
    Bytes expected;
};

TEST(CtrlAcItemTest, ControlBytesTable) {
    // The same pattern fills the request before each build, so finding it afterwards proves that
    // nothing was written.
    const Bytes stale = {0xEE, 0xEE, 0xEE, 0xEE};
    // A state value fills the bytes from the front, high byte first. When minimum and maximum are
    // equal it is repeated in the last two bytes, so 0x0234 gives 02 34 02 34. A numeric item puts
    // the upper half of the value bits first and the number behind: bits 0xC0000000 with target
    // 0x1234 give C0 00 12 34. A positive shift goes right (F0 by 4 gives 0F), a negative one left
    // (03 by -4 gives 30), and a shift of 40 gives 0. Kind 1003 moves state 1 to bit 3, giving 08.
    const std::vector<ControlCase> cases = {
        {"state 1 byte, target 1", 1, 1, 0, 0, 0, 1, 0, {Sel(0), Sel(1)}, 1, true, {0x01, 0, 0, 0}},
        {"state 1 byte, min = max, bits 0x80000000",
         1,
         1,
         0,
         0,
         5,
         5,
         0x80000000,
         {Sel(0), Sel(1)},
         1,
         true,
         {0x01, 0, 0x01, 0}},
        {"state 2 bytes, min = max, bits 0x40000000",
         1,
         2,
         0,
         0,
         5,
         5,
         0x40000000,
         {Sel(0x12), Sel(0x0234)},
         1,
         true,
         {0x02, 0x34, 0x02, 0x34}},
        {"state 3 bytes", 1, 3, 0, 0, 0, 1, 0, {Sel(0xABCDEF)}, 0, true, {0xAB, 0xCD, 0xEF, 0}},
        {"state 4 bytes", 1, 4, 0, 0, 0, 1, 0, {Sel(0x11223344)}, 0, true, {0x11, 0x22, 0x33, 0x44}},
        {"state shift right", 1, 1, 0, 4, 0, 1, 0, {Sel(0xF0)}, 0, true, {0x0F, 0, 0, 0}},
        {"state shift left", 1, 1, 0, -4, 0, 1, 0, {Sel(0x03)}, 0, true, {0x30, 0, 0, 0}},
        {"state shift of 40 gives 0", 1, 1, 0, 40, 0, 1, 0, {Sel(0xFF)}, 0, true, {0, 0, 0, 0}},
        {"state bit kind 1003", 1, 1, 1003, 0, 0, 1, 0, {Sel(0), Sel(1)}, 1, true, {0x08, 0, 0, 0}},
        {"state kind 1000", 1, 1, 1000, 0, 0, 1, 0, {Sel(1)}, 0, true, {0x01, 0, 0, 0}},
        {"display-only entries are not counted",
         1,
         1,
         0,
         0,
         0,
         1,
         0,
         {Sel(7, 1), Sel(9)},
         0,
         true,
         {0x09, 0, 0, 0}},
        {"no selectable state sends the value bits",
         1,
         2,
         0,
         0,
         0,
         1,
         0x00001234,
         {Sel(5, 1)},
         0,
         true,
         {0x12, 0x34, 0, 0}},
        {"target beyond the selectable states", 1, 1, 0, 0, 0, 1, 0, {Sel(0), Sel(1)}, 3, false, stale},
        {"state with unknown kind", 1, 1, 5, 0, 0, 1, 0, {Sel(0)}, 0, false, stale},
        {"state length 5", 1, 5, 0, 0, 0, 1, 0, {Sel(0)}, 0, false, stale},
        {"state length 0", 1, 0, 0, 0, 0, 1, 0, {Sel(0)}, 0, false, stale},
        {"numeric 1 byte", 0, 1, 0, 0, 0, 255, 0x80000000, {}, 0x64, true, {0x80, 0, 0x64, 0}},
        {"numeric 2 bytes", 0, 2, 0, 0, 0, 0xFFFF, 0xC0000000, {}, 0x1234, true, {0xC0, 0, 0x12, 0x34}},
        {"numeric 4 bytes cannot be encoded", 0, 4, 0, 0, 0, 255, 0, {}, 1, false, stale},
        {"numeric 3 bytes cannot be encoded", 0, 3, 0, 0, 0, 255, 0, {}, 1, false, stale},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCtrlAcItem item;
        item.m_nValueClass = c.valueClass;
        item.m_nValueLength = c.length;
        item.m_nConvKind = c.kind;
        item.m_nBitShift = c.shift;
        item.m_nValueMin = c.min;
        item.m_nValueMax = c.max;
        item.m_nValueBits = c.bits;
        item.m_States.m_Entries = c.states;
        // The fill also shows that unused bytes are really set to zero on success instead of
        // keeping what was there.
        std::memset(item.m_Request.params, 0xEE, sizeof(item.m_Request.params));
        item.m_Request.params[0] = 3;
        EXPECT_EQ(item.BuildControlBytes(c.target), c.ok);
        EXPECT_EQ(ValueBytes(item), c.expected);
        EXPECT_EQ(item.m_Request.params[0], 3);  // the control number stays
        // The byte after the four value bytes must survive, so no encoding may write past them.
        EXPECT_EQ(item.m_Request.params[5], 0xEE);
    }
}

// The rest value is set directly here; the fixture tests further down check how InitFromDb derives
// it from a record.
struct ReleaseCase {
    const char* name;
    std::uint32_t valueClass, length, flags, min, max, bits, rest;
    std::vector<CStateEntry> states;
    bool ok;
    Bytes expected;
};

TEST(CtrlAcItemTest, ReleaseBytesTable) {
    const Bytes stale = {0xEE, 0xEE, 0xEE, 0xEE};
    // Release values go into the last two bytes. For a fixed 2-byte value the low value bits are
    // merged in: 0x0070 with 0x0F0F gives 0F 7F. Wide state lists look for a quiet entry instead:
    // 0x010005 is passed over because of the 01 above its low 16 bits, and 0x000007 is taken. In
    // the 4-byte list an entry with flags 4 wins over quiet entries on either side of it, and only
    // its low half is sent, so 0x00AB5678 gives 56 78.
    const std::vector<ReleaseCase> cases = {
        {"range control releases with zeros", 0, 1, 0, 0, 255, 0x80000000, 0, {}, true, {0, 0, 0, 0}},
        {"start-middle control, 1 byte", 0, 1, 2, 0, 200, 0x80000000, 100, {}, true, {0, 0, 100, 0}},
        {"fixed value, 2 bytes", 0, 2, 0, 0x0102, 0x0102, 0x40000000, 0x0102, {}, true, {0, 0, 0x01, 0x02}},
        {"fixed value, 2 bytes with low bits",
         0,
         2,
         0,
         7,
         7,
         0x00000F0F,
         0x0070,
         {},
         true,
         {0, 0, 0x0F, 0x7F}},
        {"fixed value, 4 bytes cannot be encoded", 0, 4, 0, 7, 7, 0, 7, {}, false, stale},
        {"state 3 bytes: first quiet entry in table order",
         1,
         3,
         0,
         0,
         1,
         0,
         0,
         {Sel(0x010005), Sel(0x000007), Sel(0x000009)},
         true,
         {0, 0, 0, 0x07}},
        {"state 4 bytes: flags 4 entry met from the end wins",
         1,
         4,
         0,
         0,
         1,
         0,
         0,
         {Sel(0x00001234), Sel(0x00AB5678, 4), Sel(0x00000042)},
         true,
         {0, 0, 0x56, 0x78}},
        {"state 4 bytes: no quiet entry", 1, 4, 0, 0, 1, 0, 0, {Sel(0x00010000)}, true, {0, 0, 0, 0}},
        {"state 1 byte behaves as a plain item", 1, 1, 0, 3, 3, 0x80000000, 3, {Sel(3)}, true, {0, 0, 3, 0}},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCtrlAcItem item;
        item.m_nValueClass = c.valueClass;
        item.m_nValueLength = c.length;
        item.m_nCtrlFlags = c.flags;
        item.m_nValueMin = c.min;
        item.m_nValueMax = c.max;
        item.m_nValueBits = c.bits;
        item.m_nRestValue = c.rest;
        item.m_States.m_Entries = c.states;
        std::memset(item.m_Request.params, 0xEE, sizeof(item.m_Request.params));
        EXPECT_EQ(item.BuildReleaseBytes(), c.ok);
        EXPECT_EQ(ValueBytes(item), c.expected);
    }
}

// Holds the dictionary, the fake tables and the cache for one test. The tables must be bound
// before the cache takes its module and unbound before they are destroyed.
class CtrlAcItemDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        DB_DTC_CONDITION dtc{};
        dtc.id = 0x230001;
        // Negated, the condition is met when no stored DTC matches. A match needs code 0x0105 and
        // both status bits of 0x60.
        dtc.flags = DB_COND_NEGATE;
        dtc.request.code = DB_REQ_READ_DTC_BY_STATUS;
        dtc.codeMask = 0xFFFF;
        dtc.codeValue = 0x0105;
        dtc.statusMask = 0x60;
        dtc.statusValue = 0x60;
        tables_.dtcConds.push_back(dtc);
        DB_DTC_CONDITION anyDtc = dtc;
        anyDtc.id = 0x230002;
        // With a code mask of 0 the comparison always holds, so any nonzero code with the right
        // status matches.
        anyDtc.codeMask = 0;
        anyDtc.codeValue = 0;
        tables_.dtcConds.push_back(anyDtc);
        DB_DTC_CONDITION optional = dtc;
        optional.id = 0x230003;
        // This condition applies only if bit 0x04 of option byte 0x21 is set. All option bytes are
        // zero below, so it stays invalid.
        optional.optIndex = 0x21;
        optional.optMask = 0x04;
        tables_.dtcConds.push_back(optional);

        DB_DATA_CONDITION data{};
        data.id = 0x240001;
        data.request.code = DB_REQ_READ_DATA_BY_LOCAL_ID;
        data.request.params[0] = 0x01;
        data.message = "IDL_MSG_ENGINE_RUNNING";
        // The offset counts from the third answer byte, so offset 2 with length 2 reads R[4] and
        // R[5].
        data.byteOffset = 2;
        data.length = 2;
        data.mask = 0xFFFF;
        data.lower = 0;
        data.upper = 100;
        tables_.dataConds.push_back(data);
        DB_DATA_CONDITION dtcCount = data;
        dtcCount.id = 0x240002;
        dtcCount.request.code = DB_REQ_READ_DTC_BY_STATUS;
        dtcCount.byteOffset = 0;
        dtcCount.length = 1;
        dtcCount.mask = 0xFF;
        // With both bounds at 0, the condition holds only while the first byte after the header is
        // 0.
        dtcCount.upper = 0;
        dtcCount.message = nullptr;
        tables_.dataConds.push_back(dtcCount);

        tables_.states = {MakeState(0x220010, 3, 0xFF, 0, "IDL_SEV_OFF", 200),
                          MakeState(0x220010, 3, 0xFF, 1, "IDL_SEV_ON", 800),
                          MakeState(0x220010, DB_STATE_END, 0, 0, "IDL_SEV_", 0)};
        // The order matters: the slot must be filled before its table is handed to the cache.
        BindFakeTables(1, &tables_);
        cache_.BindModule(FakeGetDbTable(1));
        std::uint8_t options[256] = {};
        cache_.SetOptionBytes(options);
    }
    // The slot holds a pointer into this fixture, so it is cleared while tables_ still exists.
    void TearDown() override { BindFakeTables(1, nullptr); }

    // A complete record that tests copy and then change. Its first four precondition slots cover a
    // usable DTC condition, an id of no known kind, a data condition and a condition switched off
    // by its option bit.
    DB_CONTROL Control() const {
        DB_CONTROL rec{};
        rec.id = 0x130001;
        rec.flags = 4;
        rec.request.code = DB_REQ_CONTROL;
        rec.request.params[0] = 2;
        rec.valueLength = 1;
        rec.name = "IDL_CTRL_FAN";
        rec.stateListId = 0x220010;
        rec.preconditionIds[0] = 0x230001;
        rec.preconditionIds[1] = 0x990001;  // of no known kind: an empty slot
        rec.preconditionIds[2] = 0x240001;
        rec.preconditionIds[3] = 0x230003;  // option bit not set: stays invalid
        rec.monitoredItemId = 0x100005;
        rec.valueMin = 0;
        rec.valueMax = 1;
        rec.step = 1;
        rec.valueBits = 0x80000000;
        return rec;
    }

    ScopedDictionary dict_{StandardTexts()};
    FakeTables tables_;
    CDbTableCache cache_;
};

TEST_F(CtrlAcItemDbTest, ItemFromItsRecord) {
    CCtrlAcItem item;
    item.InitFromDb(Control(), cache_);
    EXPECT_STREQ(item.m_szName, "Radiator fan");
    // The record sets no value class; the state list it names makes this a state item.
    EXPECT_EQ(item.m_nValueClass, VALUE_CLASS_STATE);
    ASSERT_NE(item.GetCondition(0), nullptr);
    EXPECT_TRUE(item.GetCondition(0)->IsValid());
    // The two unusable slots differ: an unknown id leaves a null slot, while a condition that is
    // switched off exists but is invalid and gives no request. Neither moves the slots behind it,
    // so callers must check both the pointer and IsValid.
    EXPECT_EQ(item.GetCondition(1), nullptr);
    ASSERT_NE(item.GetCondition(2), nullptr);
    EXPECT_EQ(item.GetCondition(2)->GetMessage(), "Stop the engine");
    ASSERT_NE(item.GetCondition(3), nullptr);
    EXPECT_FALSE(item.GetCondition(3)->IsValid());
    DB_REQUEST req{};
    EXPECT_FALSE(item.GetCondition(3)->GetRequest(&req));
    EXPECT_TRUE(item.GetCondition(2)->GetRequest(&req));
    EXPECT_EQ(req.code, DB_REQ_READ_DATA_BY_LOCAL_ID);

    PANEL_ITEM panel{};
    item.GetPanelItem(&panel);
    EXPECT_EQ(panel.nId, 0x130001u);
    EXPECT_EQ(panel.nKind, 1u);
    EXPECT_EQ(panel.nFlags, 4u);
    // This compares addresses, not text: the panel item points at the control item's own name
    // buffer and must not be used after that item is gone.
    EXPECT_EQ(panel.pszName, item.m_szName);
    EXPECT_EQ(panel.nInitial, 0x100005u);

    // Target 1 picks the second list entry, whose value is 1. The bounds 0 and 1 differ, so the
    // value is not repeated in the last two bytes.
    ASSERT_TRUE(item.BuildControlBytes(1));
    EXPECT_EQ(ValueBytes(item), (Bytes{0x01, 0, 0, 0}));

    CCtrlAcItem copy(item);  // preconditions are copied, not shared
    ASSERT_NE(copy.GetCondition(0), nullptr);
    EXPECT_NE(copy.GetCondition(0), item.GetCondition(0));
    EXPECT_TRUE(copy.GetCondition(0)->IsValid());
}

TEST_F(CtrlAcItemDbTest, ThirtyTwoPreconditionsFillTheWholeField) {
    DB_CONTROL rec = Control();
    // No zero id is left to end the list, so loading has to stop at the size of the array.
    for (std::uint32_t& id : rec.preconditionIds) id = 0x240001;
    CCtrlAcItem item;
    item.InitFromDb(rec, cache_);
    for (std::uint32_t i = 0; i < AC_MAX_CONDITIONS; ++i) EXPECT_NE(item.GetCondition(i), nullptr) << i;
}

TEST_F(CtrlAcItemDbTest, RestValueOfFixedControlsWithoutWrapping) {
    DB_CONTROL rec = Control();
    rec.stateListId = 0;
    // Adding both bounds in 32 bits and halving would wrap: 0xFFFFFFF0 twice gives 0xFFFFFFE0, and
    // half of that is 0x7FFFFFF0 instead of the fixed value.
    rec.valueMin = 0xFFFFFFF0;
    rec.valueMax = 0xFFFFFFF0;
    CCtrlAcItem item;
    item.InitFromDb(rec, cache_);
    EXPECT_EQ(item.m_nRestValue, 0xFFFFFFF0u);
    rec.valueMin = 0;
    rec.valueMax = 200;
    // This flag makes the control rest at the middle of its range, (0 + 200) / 2 = 100.
    rec.flags = 2;
    CCtrlAcItem middle;
    middle.InitFromDb(rec, cache_);
    EXPECT_EQ(middle.m_nRestValue, 100u);
}

// Packs each record as two code bytes and a status byte, so 0x010560 becomes 01 05 60. The count
// is a single byte, which limits a call to 255 records.
std::vector<std::uint8_t> DtcAnswer(std::initializer_list<std::uint32_t> records) {
    std::vector<std::uint8_t> r = {0x58, static_cast<std::uint8_t>(records.size())};
    for (std::uint32_t rec : records) {
        r.push_back(static_cast<std::uint8_t>(rec >> 16));
        r.push_back(static_cast<std::uint8_t>(rec >> 8));
        r.push_back(static_cast<std::uint8_t>(rec));
    }
    return r;
}

TEST_F(CtrlAcItemDbTest, DtcPreconditionEvaluation) {
    CCtrlCondDtc cond;
    cond.Init(0x230001, cache_);
    ASSERT_TRUE(cond.IsValid());
    EXPECT_EQ(cond.GetMessage(), "Preconditions not met");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> answer;
        bool result;
    };
    // Many DTCs, as a multi-frame answer gives them whole: the match is the last record.
    std::vector<std::uint8_t> many = {0x58, 60};
    // These codes run from 0x0110 to 0x014A, so none of them is 0x0105. With the record added
    // after the loop there are 60, as the count byte says.
    for (int i = 0; i < 59; ++i) many.insert(many.end(), {0x01, static_cast<std::uint8_t>(i + 0x10), 0x60});
    many.insert(many.end(), {0x01, 0x05, 0x60});
    // A result of true means that the control may go ahead. Status 0x20 under mask 0x60 is not
    // 0x60, so a past DTC does not block. The count byte is not relied on: records that are
    // announced but incomplete are not compared.
    const Case cases[] = {
        {"no DTC", {0x58, 0x00}, true},
        {"matching current DTC", DtcAnswer({0x010560}), false},
        {"matching DTC, past only", DtcAnswer({0x010520}), true},
        {"other DTC", DtcAnswer({0x011060}), true},
        {"count without records: no DTC found", {0x58, 0x01, 0x01}, true},
        {"half a record: no DTC found", {0x58, 0x01, 0x01, 0x05}, true},
        {"zero code does not count", DtcAnswer({0x000060}), true},
        {"negative answer", {0x7F, 0x18, 0x12}, true},
        {"too short", {0x58, 0x01}, true},
        {"sixty DTCs of a multi-frame answer", many, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cond.Evaluate(c.answer.data(), c.answer.size()), c.result);
    }
    CCtrlCondDtc any;
    any.Init(0x230002, cache_);
    // Code 0x42FF matches through the zero mask and its status matches too, so the negated
    // condition fails.
    const auto other = DtcAnswer({0x42FF60});
    EXPECT_FALSE(any.Evaluate(other.data(), other.size()));
    CCtrlCondDtc invalid;
    invalid.Init(0x230003, cache_);
    EXPECT_FALSE(invalid.IsValid());
    // The same answer blocks under condition 0x230001; an invalid condition must never block.
    const auto present = DtcAnswer({0x010560});
    EXPECT_TRUE(invalid.Evaluate(present.data(), present.size()));
}

TEST_F(CtrlAcItemDbTest, DataPreconditionEvaluation) {
    CCtrlCondData cond;
    cond.Init(0x240001, cache_);
    ASSERT_TRUE(cond.IsValid());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> answer;
        bool result;
    };
    // The upper bound is included: 0x64 is 100 and passes, 0x65 is 101 and fails. An answer for
    // local identifier 2 belongs to another request and is left unjudged, although its value would
    // be out of range.
    const Case cases[] = {
        {"in range", {0x61, 0x01, 0xAA, 0xBB, 0x00, 0x64}, true},
        {"above range", {0x61, 0x01, 0xAA, 0xBB, 0x00, 0x65}, false},
        {"another local identifier", {0x61, 0x02, 0xAA, 0xBB, 0x10, 0x00}, true},
        {"answer one byte short is not judged", {0x61, 0x01, 0xAA, 0xBB, 0x10}, true},
        {"negative answer", {0x7F, 0x21, 0x12}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cond.Evaluate(c.answer.data(), c.answer.size()), c.result);
    }

    // A condition on a DTC answer reads its value from R[offset + 2]: a bare
    // "58 00" has no such byte, so it is not judged rather than read past its end.
    CCtrlCondData first;
    first.Init(0x240002, cache_);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first.GetMessage(), "Preconditions not met");
    const std::uint8_t none[] = {0x58, 0x00};
    // R[2] is 1 here, above the upper bound of 0, so the condition fails; in the next answer it is
    // 0 and passes.
    const std::uint8_t one[] = {0x58, 0x01, 0x01, 0x05, 0x60};
    const std::uint8_t zero[] = {0x58, 0x01, 0x00, 0x05, 0x60};
    EXPECT_TRUE(first.Evaluate(none, sizeof(none)));
    EXPECT_FALSE(first.Evaluate(one, sizeof(one)));
    EXPECT_TRUE(first.Evaluate(zero, sizeof(zero)));

    CCtrlCondData farOffset = cond;
    // In 32 bits, 0xFFFFFFFE + 2 is 0. The check would then read 61 01 from the start of the
    // answer, find it above 100 and wrongly fail.
    farOffset.m_nByteOffset = 0xFFFFFFFE;  // must not wrap into a small size
    const std::uint8_t answer[] = {0x61, 0x01, 0, 0, 0, 0};
    EXPECT_TRUE(farOffset.Evaluate(answer, sizeof(answer)));
}

TEST(CtrlCondValueTest, ScaledBitFieldBetweenBounds) {
    PACKED_VALUE_FIELD field{0x21, 0x05, 4, 8, 0.5, -10};
    PACKED_VALUE_BOUNDS bounds{3, 0.0, 1, 50.0, nullptr};
    CCtrlCondValue cond;
    cond.InitFromPacked(bounds, field);
    DB_REQUEST req{};
    ASSERT_TRUE(cond.GetRequest(&req));
    EXPECT_EQ(req.code, DB_REQ_READ_DATA_BY_LOCAL_ID);
    EXPECT_EQ(req.params[0], 0x05);
    // Field: bits 4..11 of the big-endian number from R[2]: x = N * 0.5 - 10.
    auto answer = [](std::uint32_t n) {
        // Places N at bit 4 of a 16-bit number: N = 20 becomes 0x0140, sent as 01 40.
        const std::uint32_t packed = n << 4;
        return std::vector<std::uint8_t>{0x61, 0x05, static_cast<std::uint8_t>(packed >> 8),
                                         static_cast<std::uint8_t>(packed), 0x00};
    };
    // The lower bound is included and the upper one is not. N = 20 gives 0.0 and passes, 19 gives
    // -0.5 and fails; 119 gives 49.5 and passes, 120 gives 50.0 and fails.
    const struct {
        std::uint32_t n;
        bool result;
    } cases[] = {{20, true}, {19, false}, {100, true}, {119, true}, {120, false}, {200, false}};
    for (const auto& c : cases) {
        const auto a = answer(c.n);
        EXPECT_EQ(cond.Evaluate(a.data(), a.size()), c.result) << c.n;
    }
    // The field spans two bytes and only one is present, so the answer is not judged.
    const std::uint8_t shortAnswer[] = {0x61, 0x05, 0x01};
    EXPECT_TRUE(cond.Evaluate(shortAnswer, sizeof(shortAnswer)));
    const std::uint8_t otherService[] = {0x62, 0x05, 0x01, 0x40, 0x00};
    EXPECT_TRUE(cond.Evaluate(otherService, sizeof(otherService)));
}

}  // namespace
