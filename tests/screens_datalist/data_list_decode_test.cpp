// Decoding answers into raw values and the trigger evaluation.
#include <gtest/gtest.h>

#include "tests/screens_datalist/data_list_test_support.h"

namespace {

struct ValueCase {
    std::vector<std::uint8_t> bytes;
    bool isSigned;
    std::uint32_t expected;
};

TEST(TriggerValue, BigEndianWithSignedItemsInOffsetBinary) {
    const ValueCase cases[] = {
        {{0xFF}, true, 127},
        {{0x80}, true, 0},
        {{0x00}, true, 128},
        {{0x7F}, true, 255},
        {{0xFF}, false, 255},
        {{0x12, 0x34}, false, 0x1234},
        {{0xFF, 0xFF}, true, 0x7FFF},
        {{0x00, 0x00}, true, 0x8000},
        {{1, 2, 3}, false, 0x010203},
        {{0x80, 0, 0, 0}, true, 0},
        {{0xDE, 0xAD, 0xBE, 0xEF}, false, 0xDEADBEEF},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(TriggerValue(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), c.isSigned),
                  c.expected)
            << c.bytes.size() << " bytes, signed " << c.isSigned;
    }
}

struct ConditionCase {
    std::uint32_t valueClass;
    std::uint32_t slope;
    bool swapped;
    std::uint32_t previous;
    std::uint32_t value;
    bool met;
    bool releases;
};

TEST(TriggerCondition, SlopesSwappedRangesAndStates) {
    const ConditionCase cases[] = {
        // level 10 throughout
        {VALUE_CLASS_NUMERIC, 0, false, 9, 10, true, false},
        {VALUE_CLASS_NUMERIC, 0, false, 10, 11, false, false},
        {VALUE_CLASS_NUMERIC, 0, false, 11, 9, false, true},
        {VALUE_CLASS_NUMERIC, 1, false, 11, 10, true, false},
        {VALUE_CLASS_NUMERIC, 1, false, 10, 9, false, false},
        {VALUE_CLASS_NUMERIC, 1, false, 5, 12, false, true},
        {VALUE_CLASS_NUMERIC, 2, false, 9, 10, true, false},
        {VALUE_CLASS_NUMERIC, 2, false, 11, 10, true, false},
        {VALUE_CLASS_NUMERIC, 2, false, 3, 4, false, false},
        {VALUE_CLASS_NUMERIC, 1, true, 9, 10, true, false},  // swapped: down is a rising raw movement
        {VALUE_CLASS_NUMERIC, 0, true, 9, 12, false, true},
        {VALUE_CLASS_NUMERIC, 0, true, 11, 10, true, false},
        {VALUE_CLASS_STATE, 0, false, 0, 10, true, false},
        {VALUE_CLASS_STATE, 0, false, 10, 11, false, true},
        {VALUE_CLASS_STATE, 1, false, 10, 11, true, false},
        {VALUE_CLASS_STATE, 1, false, 11, 10, false, true},
    };
    for (const ConditionCase& c : cases) {
        CTriggerRecord t;
        t.m_nLevel = 10;
        t.m_nSlope = c.slope;
        EXPECT_EQ(TriggerConditionMet(t, c.valueClass, c.swapped, c.previous, c.value), c.met)
            << "class " << c.valueClass << " slope " << c.slope << " swapped " << c.swapped << " "
            << c.previous << "->" << c.value;
        if (!c.met) {
            EXPECT_EQ(TriggerReleases(t, c.valueClass, c.swapped, c.value), c.releases)
                << "class " << c.valueClass << " slope " << c.slope << " value " << c.value;
        }
    }
}

// One item per trigger; each step gives every item's byte.
struct SequenceCase {
    const char* name;
    std::vector<std::uint32_t> levels;
    std::vector<std::uint32_t> slopes;
    std::vector<std::uint32_t> combinations;
    std::vector<bool> swapped;
    std::vector<bool> isSigned;
    std::vector<std::vector<std::uint8_t>> steps;
    int expectedTriggerSample;  // -1: never
};

class TriggerSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(TriggerSequence, FiresOnTheExpectedSample) {
    const SequenceCase& c = GetParam();
    DataListRig rig;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
        const auto lid = static_cast<std::uint8_t>(i + 1);
        rig.items.push_back(
            MakeItem(static_cast<std::uint32_t>(i + 1), lid, 0, 1, c.isSigned[i] ? ITEM_FLAG_SIGNED : 0));
        if (c.swapped[i]) std::swap(rig.items.back().m_nRawMin, rig.items.back().m_nRawMax);
    }
    rig.items.push_back(MakeItem(99, 9, 0, 1));  // never armed: recorded, never evaluated
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    for (std::size_t i = 0; i < c.levels.size(); ++i)
        ArmTrigger(rig.items[i], c.levels[i], c.slopes[i], c.combinations[i]);
    rig.logic.SetTriggerType(TRIGGER_TYPE_DATA);
    rig.logic.StartSampling();

    for (const auto& step : c.steps) {
        std::map<std::uint8_t, std::vector<std::uint8_t>> values{{9, {0x42}}};
        for (std::size_t i = 0; i < step.size(); ++i) values[static_cast<std::uint8_t>(i + 1)] = {step[i]};
        rig.Cycle(values);
    }
    ASSERT_EQ(rig.logic.Buffer(0).GetTotal(), c.steps.size());
    EXPECT_EQ(rig.logic.Buffer(0).FindFirstMarked(), c.expectedTriggerSample);
    EXPECT_EQ(rig.items.back().m_nTriggerFired, 0u);
}

const std::vector<bool> kNo{false};
const std::vector<bool> kNo2{false, false};

INSTANTIATE_TEST_SUITE_P(
    Table, TriggerSequence,
    ::testing::Values(
        SequenceCase{"up_9_to_10", {10}, {0}, {0}, kNo, kNo, {{5}, {9}, {10}}, 2},
        SequenceCase{"up_10_to_11_never", {10}, {0}, {0}, kNo, kNo, {{10}, {11}, {12}}, -1},
        SequenceCase{"first_sample_never_fires", {10}, {0}, {0}, kNo, kNo, {{10}}, -1},
        SequenceCase{"both_down_to_level", {10}, {2}, {0}, kNo, kNo, {{20}, {10}}, 1},
        SequenceCase{"down_11_to_10", {10}, {1}, {0}, kNo, kNo, {{20}, {11}, {10}}, 2},
        SequenceCase{"both_down_crossing", {10}, {2}, {0}, kNo, kNo, {{12}, {3}}, 1},
        SequenceCase{"swapped_down_is_raw_rise", {10}, {1}, {0}, {true}, kNo, {{9}, {10}}, 1},
        SequenceCase{"swapped_up_is_raw_fall", {10}, {0}, {0}, {true}, kNo, {{12}, {11}, {10}}, 2},
        SequenceCase{"signed_ff_is_127", {127}, {0}, {0}, kNo, {true}, {{0xFE}, {0xFF}}, 1},
        SequenceCase{"signed_positive_beyond_level", {127}, {0}, {0}, kNo, {true}, {{0xFF}, {0x00}}, -1},
        SequenceCase{"and_needs_both_in_one_sample",
                     {10, 20},
                     {0, 0},
                     {1, 1},
                     kNo2,
                     kNo2,
                     {{0, 0}, {11, 0}, {12, 25}},
                     2},
        SequenceCase{"and_lets_go_below_level",
                     {10, 20},
                     {0, 0},
                     {1, 1},
                     kNo2,
                     kNo2,
                     {{0, 0}, {11, 0}, {5, 0}, {5, 25}},
                     -1},
        SequenceCase{"and_rising_again",
                     {10, 20},
                     {0, 0},
                     {1, 1},
                     kNo2,
                     kNo2,
                     {{0, 0}, {11, 0}, {5, 0}, {5, 25}, {10, 25}},
                     4},
        SequenceCase{"or_fires_alone", {10, 20}, {0, 0}, {0, 1}, kNo2, kNo2, {{0, 0}, {11, 0}}, 1},
        SequenceCase{
            "and_group_of_one_fires", {10, 20}, {0, 0}, {0, 1}, kNo2, kNo2, {{0, 0}, {0, 25}, {3, 25}}, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Triggers, AnOrItemStaysTriggeredWhileItsValueChanges) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    ArmTrigger(rig.items[0], 10, TRIGGER_SLOPE_RISING, TRIGGER_COMBINE_OR);
    rig.logic.StartSampling();  // trigger type 0: evaluated, never ends the run
    for (std::uint8_t v : {0, 11, 2, 0}) rig.Cycle({{1, {v}}});
    EXPECT_EQ(rig.items[0].m_nTriggerFired, 1u);
    EXPECT_EQ(rig.items[0].m_nLastRaw, 0u);
}

TEST(Triggers, AStateItemComparesItsStateLevel) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    CCtrlDataListItem& item = rig.items[0];
    item.m_nValueClass = VALUE_CLASS_STATE;
    item.m_nConvKind = 0;
    item.m_nBitMask = 0xFF;
    for (std::uint32_t v : {1u, 2u}) {
        CStateEntry e;
        e.m_nMask = 0xFF;
        e.m_nValue = v;
        e.m_nLevel = static_cast<std::int32_t>(v * 100);
        item.m_States.m_Entries.push_back(e);
    }
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    ArmTrigger(rig.items[0], 200, 0, TRIGGER_COMBINE_OR);
    rig.logic.SetTriggerType(TRIGGER_TYPE_DATA);
    rig.logic.StartSampling();
    for (std::uint8_t v : {1, 7, 1, 2}) rig.Cycle({{1, {v}}});  // 7 matches no state
    EXPECT_EQ(rig.logic.Buffer(0).FindFirstMarked(), 3);
}

TEST(Triggers, AForcedTriggerSampleStopsDataEvaluation) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    ArmTrigger(rig.items[0], 10, TRIGGER_SLOPE_RISING, TRIGGER_COMBINE_OR);
    rig.logic.SetTriggerType(TRIGGER_TYPE_DATA);
    rig.logic.StartSampling();
    rig.Cycle({{1, {0}}});
    rig.logic.SetForcedTriggerSample(5);
    rig.Cycle({{1, {20}}});
    EXPECT_EQ(rig.logic.Buffer(0).FindFirstMarked(), SAMPLE_NONE);
    EXPECT_EQ(rig.items[0].m_nLastRaw, 0u);
}

TEST(Triggers, ManualRequestMakesTheNextSampleTheTrigger) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.logic.SetTriggerType(TRIGGER_TYPE_DATA);
    rig.Start();
    rig.Cycle({{1, {0}}});
    EXPECT_TRUE(rig.logic.GetKeyUpdate(1).enabled);
    rig.logic.OnFuncKeyF2();
    EXPECT_FALSE(rig.logic.GetKeyUpdate(1).enabled);
    rig.Cycle({{1, {0}}});
    EXPECT_EQ(rig.logic.Buffer(0).FindFirstMarked(), 1);
    EXPECT_STREQ(rig.logic.GetKeyUpdate(1).key, "IDL_RES_FUNCKEY_STOP");
}

CCtrlDtcRecord DtcTrigger(std::uint16_t code, std::uint8_t mask, std::uint8_t value) {
    CCtrlDtcRecord r;
    r.m_wDtcCode = code;
    r.m_Trigger.m_nEnabled = 1;
    r.m_Trigger.m_wDtcCode = code;
    r.m_Trigger.m_nStatusMask = mask;
    r.m_Trigger.m_nStatusValue = value;
    return r;
}

struct DtcCase {
    const char* name;
    std::vector<std::uint8_t> answer;
    bool fires;
};

class SpecificDtcTrigger : public ::testing::TestWithParam<DtcCase> {};

TEST_P(SpecificDtcTrigger, MatchesCodeAndMaskedStatus) {
    const DtcCase& c = GetParam();
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.logic.SetTriggerType(TRIGGER_TYPE_DTC);
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.dtcs = {DtcTrigger(0x0105, 0x60, 0x20), DtcTrigger(0x0000, 0, 0)};
    rig.logic.StartSampling();
    ASSERT_EQ(rig.logic.DtcRequestIndex(), 1);
    rig.dtcAnswer = c.answer;
    rig.Cycle({{1, {0}}});
    EXPECT_EQ(rig.logic.Buffer(0).FindFirstMarked(), c.fires ? 0 : SAMPLE_NONE);
}

std::vector<std::uint8_t> ManyDtcs(int count, std::uint16_t last, std::uint8_t status) {
    std::vector<std::uint8_t> a{0x58, static_cast<std::uint8_t>(count)};
    for (int i = 0; i + 1 < count; ++i) a.insert(a.end(), {0x02, static_cast<std::uint8_t>(i), 0x20});
    a.insert(a.end(), {static_cast<std::uint8_t>(last >> 8), static_cast<std::uint8_t>(last), status});
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpecificDtcTrigger,
    ::testing::Values(DtcCase{"match", {0x58, 1, 0x01, 0x05, 0xA0}, true},
                      DtcCase{"status_differs", {0x58, 1, 0x01, 0x05, 0x40}, false},
                      DtcCase{"other_code", {0x58, 1, 0x01, 0x06, 0x20}, false},
                      DtcCase{"zero_code_skipped", {0x58, 1, 0x00, 0x00, 0x00}, false},
                      DtcCase{"second_of_two", {0x58, 2, 0x03, 0x00, 0x20, 0x01, 0x05, 0x20}, true},
                      DtcCase{"truncated_triple_ignored", {0x58, 1, 0x01, 0x05}, false},
                      DtcCase{"last_of_a_long_answer", ManyDtcs(30, 0x0105, 0x20), true},
                      DtcCase{"no_dtcs", {0x58, 0}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AnyDtcTrigger, ComparesWithTheCountOfTheFirstSample) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 3)};
    rig.logic.SetTriggerType(TRIGGER_TYPE_ANY_DTC);
    rig.Start();
    ASSERT_EQ(rig.logic.DtcRequestIndex(), -1);  // the count comes from position 0 of the first answer
    for (std::uint8_t count : {2, 2, 2}) rig.Cycle({{1, {count, 0, 0}}});
    EXPECT_EQ(rig.logic.Buffer(0).FindFirstMarked(), SAMPLE_NONE);
    EXPECT_EQ(rig.logic.FirstDtcCount(), 2);
    rig.Cycle({{1, {1, 0, 0}}});  // a falling count fires too
    EXPECT_EQ(rig.logic.Buffer(0).FindFirstMarked(), 3);
    EXPECT_EQ(rig.logic.Buffer(0).GetSample(3)->nDtcCount, 1u);
}

TEST(AnyDtcTrigger, ReadsTheCountFromTheDtcAnswerWithoutAPosition) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.record.flags = DATALIST_FLAG_DTC_FROM_ITEMS;
    rig.logic.SetTriggerType(TRIGGER_TYPE_ANY_DTC);
    rig.Start();
    ASSERT_EQ(rig.logic.DtcRequestIndex(), 1);
    rig.dtcAnswer = {0x58, 0};
    rig.Cycle({{1, {0}}});
    rig.dtcAnswer = {0x58, 1, 0x01, 0x05, 0x20};
    rig.Cycle({{1, {0}}});
    EXPECT_EQ(rig.logic.Buffer(0).FindFirstMarked(), 1);
    EXPECT_EQ(rig.logic.Buffer(0).GetSample(1)->nDtcCount, 0u);  // no count position
}

TEST(SampleInfo, DtcSummaryFromTheFirstAnswer) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 7)};
    rig.items[0].m_nLength = 1;
    rig.Start();
    rig.Cycle({{1, {3, 0x01, 0x05, 0x60, 0xC1, 0x23, 0x20}}});
    const SAMPLE_INFO* s = rig.logic.Buffer(0).GetSample(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nDtcCount, 3u);
    EXPECT_EQ(s->wDtc[0], 0x0105);
    EXPECT_EQ(s->bStatus[0], 0x60);
    EXPECT_EQ(s->wDtc[1], 0xC123);
    EXPECT_EQ(s->bStatus[1], 0x20);

    // Positions past the answer give nothing rather than bytes from beyond it.
    rig.Cycle({{1, {4, 0x01, 0x05}}});
    s = rig.logic.Buffer(0).GetSample(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nDtcCount, 4u);
    EXPECT_EQ(s->wDtc[0], 0);
    EXPECT_EQ(s->bStatus[0], 0);
    EXPECT_EQ(s->wDtc[1], 0);
}

TEST(SampleInfo, PositionsFromTheItemsWhenTheRecordSaysSo) {
    DataListRig rig;
    rig.record.flags = DATALIST_FLAG_DTC_FROM_ITEMS;
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 1, 3, 1, ITEM_FLAG_DTC_COUNT), MakeItem(3, 1, 1, 2),
                 MakeItem(4, 1, 4, 2)};
    rig.items[2].m_nConvKind = 100;
    rig.items[3].m_nConvKind = 101;
    rig.Start();
    EXPECT_EQ(rig.logic.DtcCountPos(), 3);
    EXPECT_EQ(rig.logic.DtcCodePos(0), 1);
    EXPECT_EQ(rig.logic.DtcCodePos(1), 4);
    EXPECT_EQ(rig.logic.DtcCodeLength(), 2);
    rig.Cycle({{1, {9, 0x01, 0x05, 2, 0x43, 0x21}}});
    const SAMPLE_INFO* s = rig.logic.Buffer(0).GetSample(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nDtcCount, 2u);
    EXPECT_EQ(s->wDtc[0], 0x0105);
    EXPECT_EQ(s->wDtc[1], 0x4321);
    EXPECT_EQ(s->bStatus[0], 0);
}

}  // namespace
