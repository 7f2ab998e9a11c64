/*
 * Checks the conversion of raw values in both directions: Convert fills an item's last value, text
 * and unit, and ToRaw has to lead back to the raw number. Most tests build an item with a small
 * helper, set the members that matter and compare both results. Two rules recur: a failed Convert
 * must replace the previous value with the no-value text, and a failed ToRaw must leave its output
 * alone. The later tests cover unit selection and the loading of state lists from fake tables. The
 * system language is shared by all items, so the fixture resets it after each test.
 */
#include "core/items/ctrl_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/db/db_table_cache.h"
#include "core/items/ctrl_data_list_item.h"
#include "tests/support/db_tables.h"

namespace {

class CtrlItemTest : public ::testing::Test {
protected:
    // Tests that switch to 0x411 change the unit keys of every item, and without this reset they
    // would influence the tests that run after them.
    void TearDown() override { CCtrlItem::SetSystemLanguageId(0x409); }
    ScopedDictionary dict_{StandardTexts()};
};

// Builds a numeric item with no unit category set. The format is copied without a length check, so
// it must fit m_szFormat.
CCtrlItem Numeric(std::uint32_t kind, double scale = 1, double offset = 0, const char* format = "%.2f") {
    CCtrlItem item;
    item.m_nConvKind = kind;
    item.m_dScale = scale;
    item.m_dOffset = offset;
    std::strcpy(item.m_szFormat, format);
    return item;
}

// A null text skips the text comparison, for values whose printed form is not worth spelling out.
struct ScaleCase {
    std::uint32_t kind;
    double scale, offset;
    std::uint32_t raw;
    double value;
    const char* text;
};

// One row per conversion kind: the value and text of a raw value, and the
// inverse that must give the raw value back.
TEST_F(CtrlItemTest, EveryScalingKindConvertsAndInvertsBack) {
    // Kind 0 is raw * scale + offset: 650 * 0.1 - 40 = 25. Kind 2 spreads a byte over 0 to 100, so
    // 51 gives 20. The DTC kinds keep the raw number as the value and decode only the text: the
    // top two bits choose the letter, so 0x4123 is C0123 and 0xC001 is U0001. Kind 101 carries one
    // more byte behind the dash.
    const ScaleCase cases[] = {
        {0, 0.1, -40, 0, -40.0, "-40.00"},
        {0, 0.1, -40, 650, 25.0, "25.00"},
        {0, 0.5, 0, 255, 127.5, "127.50"},
        {1, 0, 0, 123, 123.0, "123.00"},
        {2, 0, 0, 255, 100.0, "100.00"},
        {2, 0, 0, 51, 20.0, "20.00"},
        {3, 0, 0, 255, 125.0, "125.00"},
        {4, 0, 0, 255, 146.3, "146.30"},
        {4, 0, 0, 31, (31 * 1250.0 / 255 - 150) * 0.133, nullptr},
        {5, 0, 0, 255, 130.0, "130.00"},
        {5, 0, 0, 0, -30.0, "-30.00"},
        {6, 0, 0, 255, 20.0, "20.00"},
        {7, 0, 0, 255, 5.0, "5.00"},
        {8, 0, 0, 1000, 2.0, "2.00"},
        {9, 0, 0, 255, 67.5, "67.50"},
        {9, 0, 0, 0, -22.5, "-22.50"},
        {100, 0, 0, 0x4123, 0x4123, "C0123"},
        {100, 0, 0, 0x0105, 0x0105, "P0105"},
        {100, 0, 0, 0xC001, 0xC001, "U0001"},
        {101, 0, 0, 0xC12345, 0xC12345, "U0123-45"},
        {101, 0, 0, 0x9A0BFF, 0x9A0BFF, "B1A0B-FF"},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " raw " + std::to_string(c.raw));
        CCtrlItem item = Numeric(c.kind, c.scale, c.offset);
        EXPECT_TRUE(item.Convert(CONVERT_VALUE | CONVERT_TEXT, c.raw));
        EXPECT_NEAR(item.m_dLastValue, c.value, 1e-9);
        if (c.text) {
            EXPECT_STREQ(item.m_szLastValue, c.text);
        }
        // Starts from a number that is in no row, so an output that was never written cannot pass.
        std::uint32_t back = 0xDEADBEEF;
        ASSERT_TRUE(item.ToRaw(item.m_dLastValue, &back));
        EXPECT_EQ(back, c.raw);
    }
}

TEST_F(CtrlItemTest, InverseRoundTripsEveryRawValueOfEveryKind) {
    const std::uint32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101};
    for (std::uint32_t kind : kinds) {
        // The values go past 255 on purpose: the kinds that scale a byte must neither clip nor
        // wrap larger raw values. The inverse has to round, because a division may land just below
        // the integer it came from.
        CCtrlItem item = Numeric(kind, 0.25, -10);
        for (std::uint32_t raw = 0; raw < 1024; ++raw) {
            ASSERT_TRUE(item.Convert(CONVERT_VALUE, raw));
            std::uint32_t back = 0;
            ASSERT_TRUE(item.ToRaw(item.m_dLastValue, &back));
            ASSERT_EQ(back, raw) << "kind " << kind;
        }
    }
}

struct UnitCase {
    std::uint32_t category, choice;
    double si, shown;
};

TEST_F(CtrlItemTest, UnitConversionsAndTheirInverses) {
    // Each row gives a value in SI units and what is shown for it: 100 degrees C becomes 212 F,
    // and 133 kPa becomes 1000 mmHg. In the rows with an unknown category or an unknown choice,
    // the value stays as it is.
    const UnitCase cases[] = {
        {1, 0, 100, 100},  {1, 1, 161, 100}, {2, 0, 25, 25},    {2, 1, -40, -40},
        {2, 1, 100, 212},  {3, 0, 101, 101}, {3, 1, 133, 1000}, {3, 2, 100, 29.60156296252442},
        {3, 3, 100, 14.5}, {4, 0, 10, 10},   {4, 1, 75.6, 10},  {4, 2, 10, 10},
        {1, 5, 10, 10},    {0, 1, 10, 10},   {7, 1, 10, 10},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE("category " + std::to_string(c.category) + " choice " + std::to_string(c.choice));
        CCtrlItem item = Numeric(0, 0.1, -100);
        item.m_nUnitCategory = c.category;
        item.m_nUnitChoice = c.choice;
        // Solves raw * 0.1 - 100 = si for raw, so 25 gives 1250. Rounding is needed because a
        // product such as 175.6 * 10 may not be exact.
        const auto raw = static_cast<std::uint32_t>(std::lround((c.si + 100) * 10));
        ASSERT_TRUE(item.Convert(CONVERT_VALUE, raw));
        EXPECT_NEAR(item.m_dLastValue, c.shown, 1e-9);
        std::uint32_t back = 0;
        ASSERT_TRUE(item.ToRaw(c.shown, &back));
        EXPECT_EQ(back, raw);
    }
}

TEST_F(CtrlItemTest, ToRawRoundsHalfUpAndTruncatesTowardZero) {
    CCtrlItem item = Numeric(1);
    // One half is added, then the fraction is cut toward zero. So -0.7 becomes -0.2 and gives 0,
    // while -1.7 becomes -1.2 and gives -1, stored as 0xFFFFFFFF. Numbers above 32 bits keep their
    // low part, which makes 2^32 + 5 into 5.
    const std::pair<double, std::uint32_t> cases[] = {
        {123.4, 123}, {123.5, 124}, {-0.7, 0}, {-1.7, 0xFFFFFFFF}, {4294967296.0 + 5, 5}};
    for (const auto& [value, raw] : cases) {
        std::uint32_t out = 0;
        ASSERT_TRUE(item.ToRaw(value, &out)) << value;
        EXPECT_EQ(out, raw) << value;
    }
    CCtrlItem scaled = Numeric(0, 0.1, 0);
    std::uint32_t out = 0;
    // 12.34 / 0.1 is about 123.4, which rounds down to 123.
    ASSERT_TRUE(scaled.ToRaw(12.34, &out));
    EXPECT_EQ(out, 123u);
}

TEST_F(CtrlItemTest, ToRawRefusesNumbersWithoutAnIntegerForm) {
    CCtrlItem item = Numeric(1);
    CCtrlItem zeroScale = Numeric(0, 0, 0);
    CCtrlItem unknown = Numeric(10);
    // None of these fits a signed 64-bit integer, and converting such a double is undefined in
    // C++. The check must come before the cast.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e19};
    for (double v : bad) {
        std::uint32_t out = 77;
        EXPECT_FALSE(item.ToRaw(v, &out)) << v;
        EXPECT_EQ(out, 77u);
    }
    std::uint32_t out = 77;
    EXPECT_FALSE(zeroScale.ToRaw(5, &out));  // division by a zero scale
    EXPECT_FALSE(unknown.ToRaw(5, &out));
    EXPECT_EQ(out, 77u);
}

TEST_F(CtrlItemTest, UnknownKindGivesNoValueInsteadOfThePreviousOne) {
    CCtrlItem item = Numeric(1);
    ASSERT_TRUE(item.Convert(CONVERT_VALUE | CONVERT_TEXT, 42));
    EXPECT_TRUE(item.HasValue());
    // The item still holds 42 from the successful conversion above. Showing that for raw value 43
    // would present an old reading as a new one.
    item.m_nConvKind = 10;
    EXPECT_FALSE(item.Convert(CONVERT_VALUE | CONVERT_TEXT, 43));
    EXPECT_FALSE(item.HasValue());
    EXPECT_TRUE(std::isnan(item.m_dLastValue));
    EXPECT_STREQ(item.m_szLastValue, CCtrlItem::kNoValueText);
}

TEST_F(CtrlItemTest, NonFiniteScaleGivesNoValue) {
    // A raw value of 1 times infinity is infinite, and only finite results count as values.
    CCtrlItem item = Numeric(0, std::numeric_limits<double>::infinity(), 0);
    EXPECT_FALSE(item.Convert(CONVERT_VALUE | CONVERT_TEXT, 1));
    EXPECT_STREQ(item.m_szLastValue, CCtrlItem::kNoValueText);
}

TEST_F(CtrlItemTest, UnitAndColumnOutputs) {
    CCtrlItem item = Numeric(1);
    std::strcpy(item.m_szUnit, "rpm");
    std::strcpy(item.m_ColumnTexts[5], "old");
    item.Convert(CONVERT_UNIT, 1);
    // Each flag touches only its own output: asking for the unit leaves the column texts alone
    // until they are cleared explicitly.
    EXPECT_STREQ(item.m_szLastUnit, "rpm");
    EXPECT_STREQ(item.m_ColumnTexts[5], "old");
    item.Convert(CONVERT_CLEAR_COLUMNS, 1);
    EXPECT_STREQ(item.m_ColumnTexts[5], "");
}

TEST_F(CtrlItemTest, DictionaryFormatWithAnotherConversionFallsBackSafely) {
    // Passing a double to %s, or letting %n write through it, is undefined behaviour. Such a
    // format must be replaced, here by one with two decimals.
    CCtrlItem item = Numeric(1, 1, 0, "%s%n");
    item.Convert(CONVERT_TEXT, 7);
    EXPECT_STREQ(item.m_szLastValue, "7.00");
}

// All bits pass the item mask by default; tests that need a narrower field set m_nBitMask
// afterwards.
CCtrlItem StateItem(std::uint32_t kind, std::vector<CStateEntry> entries) {
    CCtrlItem item;
    item.m_nValueClass = VALUE_CLASS_STATE;
    item.m_nConvKind = kind;
    item.m_nBitMask = 0xFFFFFFFF;
    std::strcpy(item.m_szFormat, "%s");
    item.m_States.m_Entries = std::move(entries);
    return item;
}

CStateEntry Entry(std::uint32_t flags, std::uint32_t mask, std::uint32_t value, const char* text,
                  std::int32_t level) {
    CStateEntry e;
    e.m_nFlags = flags;
    e.m_nMask = mask;
    e.m_nValue = value;
    std::strcpy(e.m_szText, text);
    e.m_nLevel = level;
    return e;
}

// Five states S0 to S4 under mask 7 with levels 0 to 400, which leaves 5, 6 and 7 to the end
// record.
std::vector<CStateEntry> SevenList(std::uint32_t endMask) {
    std::vector<CStateEntry> list;
    for (std::uint32_t v = 0; v <= 4; ++v)
        list.push_back(Entry(1, 7, v, ("S" + std::to_string(v)).c_str(), 100 * static_cast<std::int32_t>(v)));
    list.push_back(Entry(STATE_FLAG_END, endMask, 0, "END", 0));
    return list;
}

TEST_F(CtrlItemTest, StateSearchWithFallbackAndMaskedEndRecord) {
    // The end record is matched like any other entry, with its own mask and value 0. Mask 0
    // accepts everything, so 5 falls back to END. Mask 1 accepts only even numbers: 6 & 1 is 0 and
    // gives END, while 5 & 1 is 1 and gives no value.
    struct Case {
        std::uint32_t endMask, raw;
        const char* text;  // nullptr: no value
    } cases[] = {
        {0, 3, "S3"}, {0, 5, "END"},   {0, 6, "END"}, {0, 7, "END"},
        {1, 4, "S4"}, {1, 5, nullptr}, {1, 6, "END"}, {1, 7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("end mask " + std::to_string(c.endMask) + " raw " + std::to_string(c.raw));
        CCtrlItem item = StateItem(0, SevenList(c.endMask));
        ASSERT_TRUE(item.Convert(CONVERT_VALUE | CONVERT_TEXT, 1));  // a previous value that must not survive
        const bool has = item.Convert(CONVERT_VALUE | CONVERT_TEXT, c.raw);
        if (c.text) {
            EXPECT_TRUE(has);
            EXPECT_STREQ(item.m_szLastValue, c.text);
        } else {
            EXPECT_FALSE(has);
            EXPECT_STREQ(item.m_szLastValue, CCtrlItem::kNoValueText);
            EXPECT_TRUE(std::isnan(item.m_dLastValue));
        }
    }
}

TEST_F(CtrlItemTest, TwoBitValuesUnderMaskOneNeverReachTheEndRecord) {
    CCtrlItem item = StateItem(
        0, {Entry(1, 1, 0, "OFF", 200), Entry(1, 1, 1, "ON", 800), Entry(STATE_FLAG_END, 0, 0, "END", 0)});
    // Under mask 1 each number is either 0 or 1, and both have an entry before the end record.
    // Upper bits therefore cannot lead to END.
    for (std::uint32_t raw = 0; raw < 16; ++raw) {
        item.Convert(CONVERT_TEXT, raw);
        EXPECT_STRNE(item.m_szLastValue, "END");
    }
}

TEST_F(CtrlItemTest, StateWordByKind) {
    const std::vector<CStateEntry> onOff = {Entry(1, 0xFFFFFFFF, 0, "OFF", 200),
                                            Entry(1, 0xFFFFFFFF, 1, "ON", 800),
                                            Entry(STATE_FLAG_END, 0, 0, "END", 0)};
    // The shift comes before the mask: raw 1 shifted left by 2 is 4, mask 4 keeps it, and since no
    // entry has that value the end record gives level 0. Masking first would give 0 and level 200.
    // Negative shifts go right, so 0x10 by -4 is 1. Shifts of 32 or more in either direction give
    // 0, and the smallest int must not be negated, because that overflows. Bit kinds ignore the
    // item mask, which is 0 in those rows.
    struct Case {
        std::uint32_t kind;
        std::int32_t shift;
        std::uint32_t mask, raw;
        double level;
    } cases[] = {
        {1003, 0, 0, 0x08, 800},
        {1003, 0, 0, 0xF7, 200},
        {1000, 0, 0, 0x01, 800},
        {1007, 0, 0, 0x80, 800},
        {0, -4, 1, 0x10, 800},
        {0, -4, 1, 0x20, 200},
        {0, 2, 4, 0x01, 0},
        {0, 40, 0xFFFFFFFF, 0xFF, 200},
        {0, -40, 0xFFFFFFFF, 0xFF, 200},
        {0, std::numeric_limits<std::int32_t>::min(), 0xFFFFFFFF, 1, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " shift " + std::to_string(c.shift));
        CCtrlItem item = StateItem(c.kind, onOff);
        item.m_nBitShift = c.shift;
        item.m_nBitMask = c.mask;
        item.Convert(CONVERT_VALUE, c.raw);
        EXPECT_EQ(item.m_dLastValue, c.level);
    }
}

TEST_F(CtrlItemTest, BitKindsTakeTheirOwnBitOnly) {
    const std::vector<CStateEntry> onOff = {Entry(1, 1, 0, "OFF", 200), Entry(1, 1, 1, "ON", 800),
                                            Entry(STATE_FLAG_END, 0, 0, "END", 0)};
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
        CCtrlItem item = StateItem(1000 + bit, onOff);
        for (std::uint32_t raw = 0; raw < 256; ++raw) {
            ASSERT_TRUE(item.Convert(CONVERT_VALUE | CONVERT_TEXT, raw));
            ASSERT_STREQ(item.m_szLastValue, (raw >> bit) & 1 ? "ON" : "OFF")
                << "kind " << 1000 + bit << " raw " << raw;
        }
        std::uint32_t back = 0;
        // Level 800 belongs to state 1, and the inverse puts that back at the item's own bit: kind
        // 1003 gives 8.
        ASSERT_TRUE(item.ToRaw(800, &back));
        EXPECT_EQ(back, 1u << bit);
    }
    CCtrlItem beyond = StateItem(1008, onOff);  // no such kind
    EXPECT_FALSE(beyond.Convert(CONVERT_TEXT, 1));
    EXPECT_STREQ(beyond.m_szLastValue, CCtrlItem::kNoValueText);
}

TEST_F(CtrlItemTest, DtcKindsInStateAndNumericItems) {
    CCtrlItem state = StateItem(100, {Entry(STATE_FLAG_END, 0, 0, "END", 0)});
    // A zero code reads as "No DTC" in a state item but as P0000 in a numeric one. For kind 101
    // only the upper two bytes decide, so 0x000055 also counts as no DTC.
    state.Convert(CONVERT_TEXT, 0);
    EXPECT_STREQ(state.m_szLastValue, "No DTC");
    state.Convert(CONVERT_TEXT, 0x0105);
    EXPECT_STREQ(state.m_szLastValue, "P0105");
    CCtrlItem state101 = StateItem(101, {Entry(STATE_FLAG_END, 0, 0, "END", 0)});
    state101.Convert(CONVERT_TEXT, 0x000055);
    EXPECT_STREQ(state101.m_szLastValue, "No DTC");
    CCtrlItem numeric = Numeric(100);
    numeric.Convert(CONVERT_TEXT, 0);
    EXPECT_STREQ(numeric.m_szLastValue, "P0000");
}

TEST_F(CtrlItemTest, StateInverseFindsTheLevel) {
    CCtrlItem item = StateItem(0, {Entry(3, 0x30, 0x10, "LOW", 200), Entry(3, 0x30, 0x20, "HIGH", 800),
                                   Entry(STATE_FLAG_END, 0, 0, "END", 0)});
    item.m_nBitMask = 0x30;
    item.m_nBitShift = -4;
    std::uint32_t raw = 0;
    // The fraction of the level is dropped, not rounded: 800.9 finds 800, whereas 801 would match
    // no entry. The result 0x200 reads back correctly, since shifting it right by 4 gives 0x20 and
    // so HIGH.
    ASSERT_TRUE(item.ToRaw(800.9, &raw));
    EXPECT_EQ(raw, 0x200u);  // (0x20 & 0x30) << 4
    raw = 9;
    // No entry has level 500, so there is nothing to invert and raw keeps its 9.
    EXPECT_FALSE(item.ToRaw(500, &raw));
    EXPECT_EQ(raw, 9u);
    CCtrlItem bit = StateItem(1005, {Entry(1, 1, 1, "ON", 800), Entry(STATE_FLAG_END, 0, 0, "END", 0)});
    ASSERT_TRUE(bit.ToRaw(800, &raw));
    EXPECT_EQ(raw, 0x20u);
}

TEST_F(CtrlItemTest, UnitKeysAreSpelledAsTheDictionaryHasThem) {
    // Keys are matched letter by letter, so the UINT in the km/h and kPa keys has to stay as it
    // is; another spelling would not find the text.
    EXPECT_STREQ(CCtrlItem::GetUnitKey(1, 0), "IDL_RES_UINT_KMH");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(1, 1), "IDL_RES_UNIT_MPH");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(2, 0), "IDL_RES_UNIT_DEGC");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(2, 1), "IDL_RES_UNIT_DEGF");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(3, 0), "IDL_RES_UINT_KPA");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(3, 1), "IDL_RES_UNIT_MMHG");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(3, 2), "IDL_RES_UNIT_INHG");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(3, 3), "IDL_RES_UNIT_PSIG");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(4, 0), "IDL_RES_UNIT_GS");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(4, 1), "IDL_RES_UNIT_LBM");
    // Categories and choices outside the table give null, so callers must test the result before
    // using it as a key.
    EXPECT_EQ(CCtrlItem::GetUnitKey(1, 2), nullptr);
    EXPECT_EQ(CCtrlItem::GetUnitKey(0, 0), nullptr);
    EXPECT_EQ(CCtrlItem::GetUnitKey(5, 0), nullptr);
    EXPECT_EQ(CCtrlItem::GetUnitKey(3, 8), nullptr);
    // Only the temperature keys have a variant for this language; the km/h key stays the same.
    CCtrlItem::SetSystemLanguageId(0x411);
    EXPECT_STREQ(CCtrlItem::GetUnitKey(2, 0), "IDL_RES_UNIT_DEGC_J");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(2, 1), "IDL_RES_UNIT_DEGF_J");
    EXPECT_STREQ(CCtrlItem::GetUnitKey(1, 0), "IDL_RES_UINT_KMH");
}

TEST_F(CtrlItemTest, UnitCodeTable) {
    const std::uint32_t(*table)[UNIT_CHOICES_PER_CATEGORY] = nullptr;
    std::uint32_t rows = 0;
    CCtrlItem::GetUnitCodeTable(&table, &rows);
    ASSERT_EQ(rows, 4u);
    // Rows count from 0 while categories count from 1, so category 3 with choice 3 is table[2][3].
    // A 0 marks a choice that has no unit.
    EXPECT_EQ(table[0][0], 1200u);
    EXPECT_EQ(table[0][1], 1201u);
    EXPECT_EQ(table[0][2], 0u);
    EXPECT_EQ(table[1][1], 1203u);
    EXPECT_EQ(table[2][3], 1207u);
    EXPECT_EQ(table[2][4], 0u);
    EXPECT_EQ(table[3][1], 1209u);
}

TEST_F(CtrlItemTest, ApplyUnitsTakesTheRowOfTheCategory) {
    // Each row holds a category, a choice and the SI flag. The last row names choice 9, which has
    // no unit in category 4.
    const UNIT_SETTING rows[] = {{1, 1, 0}, {2, 1, 0}, {3, 3, 1}, {4, 9, 0}};
    CCtrlItem speed;
    speed.m_nUnitCategory = 1;
    speed.ApplyUnits(rows, 4);
    EXPECT_EQ(speed.m_nUnitChoice, 1u);
    EXPECT_STREQ(speed.m_szUnit, "MPH");

    CCtrlItem pressure;  // SI flag wins over the stored choice
    pressure.m_nUnitCategory = 3;
    pressure.ApplyUnits(rows, 4);
    EXPECT_EQ(pressure.m_nUnitChoice, 0u);
    EXPECT_STREQ(pressure.m_szUnit, "kPa");

    CCtrlItem flow;  // a choice naming no unit is not taken
    flow.m_nUnitCategory = 4;
    // Starting from 1 shows that a bad choice resets the item to 0 instead of leaving the earlier
    // choice in place.
    flow.m_nUnitChoice = 1;
    flow.ApplyUnits(rows, 4);
    EXPECT_EQ(flow.m_nUnitChoice, 0u);
    EXPECT_STREQ(flow.m_szUnit, "g/s");

    CCtrlItem untouched;
    untouched.m_nUnitCategory = 2;
    std::strcpy(untouched.m_szUnit, "x");
    // With no rows there is none for the category, and the unit text must stay as it was.
    untouched.ApplyUnits(rows, 0);
    EXPECT_STREQ(untouched.m_szUnit, "x");

    CCtrlItem::SetSystemLanguageId(0x411);
    CCtrlItem temp;
    temp.m_nUnitCategory = 2;
    temp.ApplyUnits(rows, 4);
    EXPECT_STREQ(temp.m_szUnit, "F(J)");
}

TEST_F(CtrlItemTest, LoadStateTableReadsOneListUpToItsEnd) {
    FakeTables tables;
    // The wanted list lies between two others, so the load must neither start too early nor run
    // into the next list.
    tables.states = {
        MakeState(0x220001, 1, 1, 0, "IDL_SEV_OFF", 200),
        MakeState(0x220001, DB_STATE_END, 0, 0, "IDL_SEV_", 0),
        MakeState(0x220002, 1, 3, 1, "IDL_SEV_OFF", 200),
        MakeState(0x220002, 3, 3, 2, "IDL_SEV_ON", 800),
        MakeState(0x220002, DB_STATE_END, 1, 0, "IDL_SEV_", 0),
        MakeState(0x220003, 1, 3, 2, "IDL_SEV_MID", 500),  // a list without its end record
    };
    BindFakeTables(0, &tables);
    CDbTableCache cache;
    ASSERT_TRUE(cache.BindModule(FakeGetDbTable(0)));
    CCtrlItem item;
    item.LoadStateTable(0x220002, cache);
    EXPECT_EQ(item.m_States.m_nListId, 0x220002u);
    // The end record is loaded as an entry of its own, because the state search needs its mask and
    // text as the fallback.
    ASSERT_EQ(item.m_States.m_Entries.size(), 3u);
    EXPECT_STREQ(item.m_States.m_Entries[1].m_szText, "ON");
    EXPECT_EQ(item.m_States.m_Entries[1].m_nFlags, 3u);
    EXPECT_EQ(item.m_States.m_Entries[2].m_nFlags, DB_STATE_END);
    EXPECT_STREQ(item.m_States.m_Entries[2].m_szText, "Unknown");

    item.LoadStateTable(0x229999, cache);  // missing: unchanged
    EXPECT_EQ(item.m_States.m_nListId, 0x220002u);
    // Without an end record, reading has to stop at the end of the table and keep the one entry
    // found.
    item.LoadStateTable(0x220003, cache);
    EXPECT_EQ(item.m_States.m_Entries.size(), 1u);
    // The tables are local to this test, so the slot must be cleared before they go out of scope.
    BindFakeTables(0, nullptr);
}

}  // namespace
