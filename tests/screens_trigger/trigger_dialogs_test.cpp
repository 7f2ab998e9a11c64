// The trigger set-up and info dialogs' decisions: typed numbers and their
// clamping, level stepping, display states, row texts, column widths and
// DTC code texts, and the trigger words read from a settings file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/items/sample_buffer.h"
#include "platform/archive.h"
#include "screens/trigger/trigger_logic.h"
#include "tests/screens_datalist/data_list_test_support.h"

namespace {

// The value is what the output variable holds after the call. For refused text that is the 99 it
// started with.
struct ParseCase {
    const char* text;
    TypedNumber kind;
    double value;
};

// Three outcomes are kept apart. A number is stored, text with no number in it stores 0, and
// refused text leaves the output as it was. A decimal comma is refused as a whole, so "12,5"
// cannot quietly become 12.
TEST(TypedNumbers, PlainDecimalsOnly) {
    const ParseCase cases[] = {
        {"12", TypedNumber::kNumber, 12},        {"  -3.75 ", TypedNumber::kNumber, -3.75},
        {"+.5", TypedNumber::kNumber, 0.5},      {"7.", TypedNumber::kNumber, 7},
        {"1e3", TypedNumber::kNumber, 1000},     {"2.5E-1", TypedNumber::kNumber, 0.25},
        {"", TypedNumber::kNoNumber, 0},         {"   ", TypedNumber::kNoNumber, 0},
        {"abc", TypedNumber::kNoNumber, 0},      {"-", TypedNumber::kNoNumber, 0},
        {".", TypedNumber::kNoNumber, 0},        {"nan", TypedNumber::kRefused, 99},
        {"NaN", TypedNumber::kRefused, 99},      {"-inf", TypedNumber::kRefused, 99},
        {"Infinity", TypedNumber::kRefused, 99}, {"12,5", TypedNumber::kRefused, 99},
        {"1.234,5", TypedNumber::kRefused, 99},  {"0x1A", TypedNumber::kRefused, 99},
        {"12abc", TypedNumber::kRefused, 99},    {"1e", TypedNumber::kRefused, 99},
        {"1 2", TypedNumber::kRefused, 99},
    };
    for (const ParseCase& c : cases) {
        // Set again for each case, so that a refused text shows whether the output was touched.
        double v = 99;
        EXPECT_EQ(ParseTypedNumber(c.text, &v), c.kind) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
    }
    double v = 0;
    // 1e400 is beyond the range of a double (about 1.8e308) but is still a number, so it gives
    // infinity and is left to the later clamping. The typed word "inf" is refused instead. At the
    // other end 1e-400 underflows to 0.
    EXPECT_EQ(ParseTypedNumber("1e400", &v), TypedNumber::kNumber);
    EXPECT_TRUE(std::isinf(v) && v > 0);
    EXPECT_EQ(ParseTypedNumber("-1e400", &v), TypedNumber::kNumber);
    EXPECT_TRUE(std::isinf(v) && v < 0);
    EXPECT_EQ(ParseTypedNumber("1e-400", &v), TypedNumber::kNumber);
    EXPECT_EQ(v, 0.0);
}

// The text around the %d is removed where it is present and not demanded where it is absent.
// Foreign text such as "apples" stays in place, so the number parser gets to see it.
TEST(TypedNumbers, TheFormatsOwnTextIsNotPartOfTheNumber) {
    EXPECT_EQ(StripFormatAffixes("200 samples", "%d samples"), "200");
    EXPECT_EQ(StripFormatAffixes(" 350  samples ", "%d samples"), "350");
    EXPECT_EQ(StripFormatAffixes("Count: 7", "Count: %d"), "7");
    EXPECT_EQ(StripFormatAffixes("12", "%d samples"), "12");
    EXPECT_EQ(StripFormatAffixes("12 apples", "%d samples"), "12 apples");
    EXPECT_EQ(StripFormatAffixes("5", "%d"), "5");
}

// Fractions are cut off, not rounded: 12.9 gives 12. The lower bounds differ, so 0.99 becomes
// count 1 but division 0. NaN takes the lower bound. Limits must apply before the cast to int,
// because converting a double outside the int range is undefined in C++.
TEST(TypedNumbers, ThePostSamplingValuesClampAndTruncate) {
    constexpr int kCapacity = static_cast<int>(SAMPLE_CAPACITY);
    struct Case {
        double value;
        int count;     // maximum kCapacity
        int division;  // maximum 10
    };
    const Case cases[] = {
        {0, 1, 0},
        {-5, 1, 0},
        {3.7, 3, 3},
        {12.9, 12, 10},
        {1.0, 1, 1},
        {0.99, 1, 0},
        {kCapacity + 0.5, kCapacity, 10},
        {1e9, kCapacity, 10},
        {HUGE_VAL, kCapacity, 10},
        {-HUGE_VAL, 1, 0},
        {std::nan(""), 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampPostCount(c.value, kCapacity), c.count) << c.value;
        EXPECT_EQ(ClampDivision(c.value, 10), c.division) << c.value;
    }
    // A buffer without capacity still gives a range of 1..1.
    EXPECT_EQ(PostCountMaximum(0), 1);
    EXPECT_EQ(ClampPostCount(5, PostCountMaximum(0)), 1);
    // The largest capacity does not fit an int. It is capped at the int maximum, since a plain
    // cast would give -1 and turn the range upside down.
    EXPECT_EQ(PostCountMaximum(0xFFFFFFFF), std::numeric_limits<int>::max());
}

// The steps build on each other. "0" is clamped to 1, the two refused texts leave that 1, "250.9"
// is cut to 250, and the later spin by 5 gives 255.
TEST(TypedNumbers, ThePostSamplingPageKeepsItsValueOnRefusedText) {
    CPostSamplingValues v(200, SAMPLE_CAPACITY, 5, 10);
    v.TypeCount("0");
    EXPECT_EQ(v.Count(), 1);
    v.TypeCount("1,5");
    EXPECT_EQ(v.Count(), 1) << "refused";
    v.TypeCount("nan");
    EXPECT_EQ(v.Count(), 1) << "refused";
    v.TypeCount("250.9");
    EXPECT_EQ(v.Count(), 250);
    v.TypeDivision("12.9");
    EXPECT_EQ(v.Division(), 10);
    v.TypeDivision("inf");
    EXPECT_EQ(v.Division(), 10);
    v.TypeDivision("x");
    EXPECT_EQ(v.Division(), 0) << "no number reads as 0";
    // A step below the lower bound stays at 0, so spinning follows the same limits as typing.
    v.SpinDivision(-1);
    EXPECT_EQ(v.Division(), 0);
    v.SpinCount(5);
    EXPECT_EQ(v.Count(), 255);
    // The constructor clamps its start values too: capacity 0 gives a maximum of 1, so count 200
    // becomes 1, and division 15 becomes 10.
    CPostSamplingValues empty(200, 0, 15, 10);
    EXPECT_EQ(empty.MaxCount(), 1);
    EXPECT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty.Division(), 10);
    empty.SpinCount(1);
    EXPECT_EQ(empty.Count(), 1);
}

// Builds an item whose shown value is raw * scale + offset, printed with the given format. The raw
// bounds go in unsorted, which one test uses to store them the wrong way round.
CCtrlDataListItem NumericItem(double scale, double offset, const char* format, std::uint32_t rawMin,
                              std::uint32_t rawMax) {
    CCtrlDataListItem item = MakeItem(0x100005, 1, 0, 4);
    item.m_nConvKind = 0;
    item.m_dScale = scale;
    item.m_dOffset = offset;
    // strncpy fills the rest with zeros when the text is shorter, but it does not write the last
    // byte, so formats and units here should stay short.
    std::strncpy(item.m_szFormat, format, sizeof item.m_szFormat - 1);
    std::strncpy(item.m_szUnit, "km/h", sizeof item.m_szUnit - 1);
    item.m_nRawMin = rawMin;
    item.m_nRawMax = rawMax;
    return item;
}

CTriggerRecord Level(std::uint32_t level) {
    CTriggerRecord t;
    t.m_nLevel = level;
    return t;
}

TEST(LevelStepping, OneClickMovesToTheNextShownValue) {
    // One decimal shown for 0.1 per raw step: one raw step per click.
    CLevelSetup fine(NumericItem(0.1, 0, "%.1f", 0, 1000), Level(100));
    // Raw 100 shows "10.0" and raw 101 already shows "10.1", so the search ends after one step.
    // The two clicks down then go 101, 100, 99.
    fine.Spin(1);
    EXPECT_EQ(fine.Level(), 101u);
    EXPECT_EQ(fine.LevelText(), "10.1");
    fine.Spin(-1);
    fine.Spin(-1);
    EXPECT_EQ(fine.Level(), 99u);
    // Whole units shown: as many raw steps as the text takes to change.
    CLevelSetup coarse(NumericItem(0.1, 0, "%.0f", 0, 1000), Level(100));
    coarse.Spin(1);
    EXPECT_EQ(coarse.LevelText(), "11");
    EXPECT_EQ(coarse.Level(), 106u) << "10.6 is the first raw value that shows as 11 (10.5 rounds to even)";
    // On the way down the text changes at 105 already, which shows "10". Up and down clicks
    // therefore need not cover the same number of raw steps.
    coarse.Spin(-1);
    EXPECT_EQ(coarse.LevelText(), "10");
}

// A click at a bound must leave the level alone. The level is unsigned, so one step below 0 would
// otherwise wrap to 0xFFFFFFFF.
TEST(LevelStepping, ClicksStopAtTheRawBounds) {
    CLevelSetup top(NumericItem(1, 0, "%.0f", 0, 255), Level(255));
    top.Spin(1);
    EXPECT_EQ(top.Level(), 255u);
    CLevelSetup bottom(NumericItem(1, 0, "%.0f", 0, 255), Level(0));
    bottom.Spin(-1);
    EXPECT_EQ(bottom.Level(), 0u);
    // A range stored the other way round is still a range.
    CLevelSetup swapped(NumericItem(1, 0, "%.0f", 200, 10), Level(200));
    // The bounds 200 and 10 are put in order first, so 200 is the top and a level of 5 is raised
    // to 10.
    swapped.Spin(1);
    EXPECT_EQ(swapped.Level(), 200u);
    swapped.SetLevel(5, 0);
    EXPECT_EQ(swapped.Level(), 10u);
    // Four-byte items step across the top of the 31-bit range and stop at 0xFFFFFFFF.
    CLevelSetup wide(NumericItem(1, 0, "%.0f", 0, 0xFFFFFFFF), Level(0x7FFFFFFF));
    // 0x7FFFFFFF is the largest signed 32-bit value, so the step to 0x80000000 works only in
    // unsigned or wider arithmetic.
    wide.Spin(1);
    EXPECT_EQ(wide.Level(), 0x80000000u);
    // The first click reaches 0xFFFFFFFF and the second must stay there instead of wrapping round
    // to 0.
    wide.SetLevel(0xFFFFFFFE, 0);
    wide.Spin(1);
    wide.Spin(1);
    EXPECT_EQ(wide.Level(), 0xFFFFFFFFu);
}

TEST(LevelStepping, AClickOnATextThatNeverChangesEndsBoundedly) {
    // A scale far finer than the shown digits: every raw value near 0 shows "0".
    CLevelSetup flat(NumericItem(1e-9, 0, "%.0f", 0, 0xFFFFFFFF), Level(0));
    // The text would change only after about 500 million raw steps (0.5 rounds to even, still
    // "0"). The search gives up after kMaxLevelSteps, and the level remains where it stopped.
    flat.Spin(1);
    EXPECT_EQ(flat.Level(), static_cast<std::uint32_t>(CLevelSetup::kMaxLevelSteps));
}

TEST(LevelStepping, TypedLevelsAreClampedToTheShownRange) {
    // Raw 0 shows 0.5 * 0 - 10 = -10 and raw 200 shows 90. Typing runs backwards: "20" gives (20 +
    // 10) / 0.5 = 60, and "junk" counts as 0 and gives raw 20. Clamped input still returns true;
    // false is for refused text.
    CLevelSetup s(NumericItem(0.5, -10, "%.1f", 0, 200), Level(40));
    EXPECT_DOUBLE_EQ(s.DisplayMinimum(), -10);
    EXPECT_DOUBLE_EQ(s.DisplayMaximum(), 90);
    EXPECT_TRUE(s.TypeLevel("1000"));
    EXPECT_EQ(s.Level(), 200u) << "above the maximum shows the raw maximum";
    EXPECT_TRUE(s.TypeLevel("-50"));
    EXPECT_EQ(s.Level(), 0u);
    EXPECT_TRUE(s.TypeLevel("20"));
    EXPECT_EQ(s.Level(), 60u);
    EXPECT_TRUE(s.TypeLevel("junk"));
    EXPECT_EQ(s.Level(), 20u) << "no number reads as 0";
    EXPECT_FALSE(s.TypeLevel("nan"));
    EXPECT_FALSE(s.TypeLevel("15,5"));
    EXPECT_EQ(s.Level(), 20u) << "refused text leaves the level";
    EXPECT_EQ(s.UnitText(), "km/h");
}

// With a negative scale the smallest shown value belongs to the largest raw value, so the shown
// limits must be sorted before clamping. "25" gives (25 - 100) / -0.5 = 150, and "1000" is clamped
// to 100, which is raw 0. 3000000000 is above the signed 32-bit maximum and must survive the
// conversion.
TEST(LevelStepping, DecreasingScalesAndFourByteRangesClampToTheirOwnRange) {
    struct Case {
        const char* name;
        double scale, offset;
        std::uint32_t rawMax;
        const char* typed;
        std::uint32_t level;
    };
    const Case cases[] = {
        // Raw 0 shows 100, raw 200 shows 0.
        {"decreasing, inside", -0.5, 100, 200, "25", 150},
        {"decreasing, above", -0.5, 100, 200, "1000", 0},
        {"decreasing, below", -0.5, 100, 200, "-1000", 200},
        {"four bytes, top", 1, 0, 0xFFFFFFFF, "4294967295", 0xFFFFFFFF},
        {"four bytes, above", 1, 0, 0xFFFFFFFF, "5000000000", 0xFFFFFFFF},
        {"four bytes, above 31 bits", 1, 0, 0xFFFFFFFF, "3000000000", 3000000000u},
    };
    for (const Case& c : cases) {
        // The start level 100 is none of the expected results, so a call that changed nothing
        // would fail in each case.
        CLevelSetup s(NumericItem(c.scale, c.offset, "%.1f", 0, c.rawMax), Level(100));
        EXPECT_TRUE(s.TypeLevel(c.typed)) << c.name;
        EXPECT_EQ(s.Level(), c.level) << c.name;
    }
}

// The hidden state stands between the two display states, so a row number in the filtered list
// differs from the index in the item: "ON" is row 1 but entry 2.
CCtrlDataListItem StateItem() {
    CCtrlDataListItem item = MakeItem(0x100010, 1, 0, 1);
    item.m_nValueClass = VALUE_CLASS_STATE;
    item.m_nBitMask = 0xFF;
    struct {
        std::uint32_t flags;
        const char* text;
        std::int32_t level;
    } entries[] = {{STATE_FLAG_DISPLAY, "OFF", 0}, {0, "hidden", 5}, {STATE_FLAG_DISPLAY, "ON", 1}};
    for (const auto& e : entries) {
        CStateEntry s;
        s.m_nFlags = e.flags;
        std::strncpy(s.m_szText, e.text, sizeof s.m_szText - 1);
        s.m_nLevel = e.level;
        s.m_nMask = 0xFF;
        s.m_nValue = static_cast<std::uint32_t>(e.level);
        item.m_States.m_Entries.push_back(s);
    }
    return item;
}

TEST(StateSetup, OnlyDisplayStatesAreOffered) {
    const std::vector<DISPLAY_STATE> states = DisplayStates(StateItem());
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].text, "OFF");
    EXPECT_EQ(states[1].text, "ON");
    EXPECT_EQ(DisplayStateRow(states, 1), 1) << "opens on the row of the stored level";
    // Level 5 does exist in the item, but only on the hidden entry, so it has no row.
    EXPECT_EQ(DisplayStateRow(states, 5), -1) << "not a display state";
    CCtrlDataListItem item = StateItem();
    // The level comes from the filtered list and not from the row number. The call fills the edit
    // copy, including item id and enabled flag, and leaves m_Trigger as it was.
    WriteEditedTrigger(item, static_cast<std::uint32_t>(states[1].level), 1, 0);
    EXPECT_EQ(item.m_EditTrigger.m_nLevel, 1u);
    EXPECT_EQ(item.m_EditTrigger.m_nSlope, 1u);
    EXPECT_EQ(item.m_EditTrigger.m_nEnabled, 1u);
    EXPECT_EQ(item.m_EditTrigger.m_nItemId, 0x100010u);
    EXPECT_EQ(item.m_Trigger.m_nEnabled, 0u);
}

std::string Keyed(const char* key) {
    return std::string("<") + key + ">";
}

// An enabled record; its argument order is level, slope, combination, the same as in the table
// below.
CTriggerRecord Armed(std::uint32_t level, std::uint32_t slope, std::uint32_t combination) {
    CTriggerRecord t;
    t.m_nEnabled = 1;
    t.m_nLevel = level;
    t.m_nSlope = slope;
    t.m_nCombination = combination;
    return t;
}

TEST(RowTexts, LevelUnitSlopeAndCombination) {
    struct Case {
        const char* name;
        CCtrlDataListItem item;
        CTriggerRecord trigger;
        DATA_TRIGGER_ROW row;
    };
    const CCtrlDataListItem speed = NumericItem(0.5, 0, "%.1f", 0, 510);
    // Level, slope and combination are all valid here, so the enabled flag alone explains the
    // empty row.
    CTriggerRecord off = Armed(40, 0, 0);
    off.m_nEnabled = 0;
    const Case cases[] = {
        {"numeric rising OR",
         speed,
         Armed(40, TRIGGER_SLOPE_RISING, TRIGGER_COMBINE_OR),
         {"20.0", "km/h", "<IDL_RES_SLOPE_UP>", "<IDL_RES_COMBINATION_OR>"}},
        {"numeric falling AND",
         speed,
         Armed(41, TRIGGER_SLOPE_FALLING, TRIGGER_COMBINE_AND),
         {"20.5", "km/h", "<IDL_RES_SLOPE_DOWN>", "<IDL_RES_COMBINATION_AND>"}},
        {"numeric both",
         speed,
         Armed(0, TRIGGER_SLOPE_EITHER, TRIGGER_COMBINE_OR),
         {"0.0", "km/h", "<IDL_RES_SLOPE_BOTH>", "<IDL_RES_COMBINATION_OR>"}},
        {"not enabled", speed, off, {}},
        {"state ON",
         StateItem(),
         Armed(1, 0, 0),
         {"ON", "", "<IDL_RES_SLOPE_ON>", "<IDL_RES_COMBINATION_OR>"}},
        {"state slope 1",
         StateItem(),
         Armed(0, 1, 1),
         {"OFF", "", "<IDL_RES_SLOPE_OFF>", "<IDL_RES_COMBINATION_AND>"}},
        {"state level of no display state", StateItem(), Armed(5, 0, 0), {}},
        {"state slope 2", StateItem(), Armed(1, 2, 0), {"ON", "", "", "<IDL_RES_COMBINATION_OR>"}},
        {"slope out of range", speed, Armed(40, 7, 0), {"20.0", "km/h", "", "<IDL_RES_COMBINATION_OR>"}},
        {"combination out of range", speed, Armed(40, 0, 9), {"20.0", "km/h", "<IDL_RES_SLOPE_UP>", ""}},
    };
    for (const Case& c : cases) {
        // With scale 0.5, level 40 reads "20.0" and 41 reads "20.5". A row is empty as a whole
        // when the trigger is off or its level matches no display state; a slope or combination
        // out of range blanks just its own column. State items know two slopes, so slope 2 is
        // valid for numbers but blank for them.
        const DATA_TRIGGER_ROW row = DataTriggerRowTexts(c.item, c.trigger, Keyed);
        EXPECT_EQ(row.level, c.row.level) << c.name;
        EXPECT_EQ(row.unit, c.row.unit) << c.name;
        EXPECT_EQ(row.slope, c.row.slope) << c.name;
        EXPECT_EQ(row.combination, c.row.combination) << c.name;
    }
    // The second argument is the number of choices, so the valid values end one below it. Anything
    // higher selects the first choice, where the row texts above would show a blank.
    EXPECT_EQ(TriggerChoice(2, 3), 2);
    EXPECT_EQ(TriggerChoice(3, 3), 0);
    EXPECT_EQ(TriggerChoice(0xFFFFFFFF, 2), 0);
}

TEST(RowTexts, TheScreensItemKeepsItsLastValue) {
    CCtrlDataListItem item = NumericItem(1, 0, "%.0f", 0, 255);
    // Stores "12" as the item's last value. Formatting level 200 and stepping to 201 must not
    // write into this item, or the screen would show a trigger level as if it had been measured.
    item.Convert(CONVERT_TEXT, 12);
    DataTriggerRowTexts(item, Armed(200, 0, 0), Keyed);
    CLevelSetup s(item, Armed(200, 0, 0));
    s.Spin(1);
    EXPECT_STREQ(item.m_szLastValue, "12");
}

// Bits 15 and 14 pick P, C, B or U, and the other 14 bits are printed as four hex digits. 0x8ABC
// has 10 on top, so it is B with 0x0ABC left. The first digit cannot exceed 3, as only two bits
// remain for it.
TEST(DtcCodeTexts, TheTopTwoBitsChooseTheLetter) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x0123, "P0123"}, {0x4123, "C0123"}, {0x8ABC, "B0ABC"}, {0xC001, "U0001"},
        {0x3FFF, "P3FFF"}, {0xFFFF, "U3FFF"}, {0x0000, "P0000"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(DtcTriggerCodeText(code), text) << std::hex << code;
}

TEST(InfoColumns, PercentagesRoundHalfUpAndColumnZeroTakesTheRest) {
    int w[5];
    // The second argument is taken off the width first. Of the 500 left, columns 4 to 1 get 16,
    // 14, 10 and 18 percent, and column 0 gets the remaining 210.
    DataTriggerColumnWidths(520, 20, w);  // W = 500
    EXPECT_EQ(w[4], 80);
    EXPECT_EQ(w[3], 70);
    EXPECT_EQ(w[2], 50);
    EXPECT_EQ(w[1], 90);
    EXPECT_EQ(w[0], 210);
    // Column 0 is computed as a remainder, so the five widths add up to the full 300 whatever the
    // rounding did.
    DataTriggerColumnWidths(317, 17, w);  // W = 300
    EXPECT_EQ(w[0] + w[1] + w[2] + w[3] + w[4], 300);
    DataTriggerColumnWidths(112, 17, w);  // W = 95: 15.2, 13.3, 9.5 -> 10, 17.1
    EXPECT_EQ(w[4], 15);
    EXPECT_EQ(w[3], 13);
    EXPECT_EQ(w[2], 10);
    EXPECT_EQ(w[1], 17);
    EXPECT_EQ(w[0], 95 - 15 - 13 - 10 - 17);
    // 10 - 17 is negative, and all widths become 0 rather than negative.
    DataTriggerColumnWidths(10, 17, w);
    for (int x : w) EXPECT_EQ(x, 0);

    // The sum is divided by 62 and the remainder dropped: 495 / 62 gives 7, although 496 would
    // give 8.
    EXPECT_EQ(AverageCharWidth(62 * 7 + 61), 7);
    int d[2];
    // The first column is ten average characters wide, 70 here, and the second gets 400 - 17 - 70
    // = 313. With a width of 50 that would be -37, so it is held at 0.
    DtcTriggerColumnWidths(7, 400, 17, d);
    EXPECT_EQ(d[0], 70);
    EXPECT_EQ(d[1], 313);
    DtcTriggerColumnWidths(7, 50, 17, d);
    EXPECT_EQ(d[1], 0);
}

TEST(SettingsFile, TriggerWordsOutOfRangeAreReadSwitchedOff) {
    struct Case {
        std::uint32_t slope, combination;
        bool kept;
    };
    // Slopes 0 to 2 and combinations 0 and 1 are valid; one bad word is enough to switch the
    // trigger off.
    const Case cases[] = {{0, 0, true}, {2, 1, true}, {3, 0, false}, {0, 2, false}, {0xFFFFFFFF, 0, false}};
    for (const Case& c : cases) {
        platform::CArchiveWriter w;
        // The words must be written in the order in which they are read back: item id, enabled,
        // level, slope, combination. Enabled is written as 1, so a 0 afterwards comes from the
        // range check.
        for (std::uint32_t v : {0x100005u, 1u, 40u, c.slope, c.combination}) w.WriteU32(v);
        platform::CArchiveReader r(w.Data());
        CTriggerRecord t;
        t.SerializeSettings(r);
        // The level survives in the refused cases as well, while the word that was out of range
        // reads as 0.
        EXPECT_EQ(t.m_nLevel, 40u);
        EXPECT_EQ(t.m_nEnabled, c.kept ? 1u : 0u) << c.slope << "/" << c.combination;
        EXPECT_EQ(t.m_nSlope, c.kept ? c.slope : 0u);
        EXPECT_EQ(t.m_nCombination, c.kept ? c.combination : 0u);
    }
}

}  // namespace
