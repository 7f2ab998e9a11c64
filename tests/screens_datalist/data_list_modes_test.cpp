// Mode word, function-key tables and their update rules, range set-up,
// selection levels and panes, and the answers to the graph control.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/screens_datalist/data_list_test_support.h"

namespace {

CCtrlDtcRecord DtcTrigger0() {
    CCtrlDtcRecord r;
    r.m_Trigger.m_nEnabled = 1;
    return r;
}

void ExpectKeys(const FakeDataListHost& host, const FUNCKEY_DEF* table) {
    for (int i = 0; i < kFuncKeyCount; ++i) {
        EXPECT_EQ(host.keys[static_cast<std::size_t>(i)].enabled, table[i].enabled) << "F" << i + 1;
        EXPECT_STREQ(host.keys[static_cast<std::size_t>(i)].key, table[i].key) << "F" << i + 1;
    }
}

struct KeyTableCase {
    std::uint32_t formId;
    std::uint32_t state;
    const FUNCKEY_DEF* expected;
};

TEST(KeyTables, TheStateAndTheDataSourceChooseTheRows) {
    const KeyTableCase cases[] = {
        {0x20001, DL_STATE_LIVE, kDataListKeysA[0]},
        {0x20001, DL_STATE_HOLD, kDataListKeysA[0]},
        {0x20001, DL_STATE_RANGE, kDataListKeysB[0].data()},
        {0x80020001, DL_STATE_HOLD, kDataListKeysA[1]},
        {0x80020001, DL_STATE_RANGE, kDataListKeysB[1].data()},
    };
    for (const KeyTableCase& c : cases) {
        DataListRig rig(c.formId);
        rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
        rig.logic.SetMode(c.state, DL_MODE_STATE);
        ExpectKeys(rig.host, c.expected);
    }
    // Keys the screen does not use keep the plain captions and are disabled.
    EXPECT_STREQ(kDataListKeysB[0][4].key, "IDL_RES_FUNCKEY_F5");
    EXPECT_FALSE(kDataListKeysB[0][4].enabled);
    EXPECT_STREQ(kDataListKeysA[1][8].key, "IDL_RES_FUNCKEY_F9");
}

struct UpdateCase {
    const char* name;
    std::uint32_t formId;
    std::uint32_t mode;
    std::uint32_t triggerType;
    std::uint32_t counter;
    bool manual;
    std::uint32_t level;
    int key;  // 0-based
    bool enabled;
    const char* caption;
};

class KeyUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(KeyUpdate, EnabledAndCaptionFollowTheState) {
    const UpdateCase& c = GetParam();
    DataListRig rig(c.formId);
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 2, 0, 1), MakeItem(3, 3, 0, 1)};
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.logic.SetModeWord(c.mode);
    rig.logic.SetTriggerType(c.triggerType);
    rig.logic.SetPostTriggerCounter(c.counter);
    rig.logic.SetManualTrigger(c.manual);
    rig.host.level = c.level;
    const FUNCKEY_UPDATE u = rig.logic.GetKeyUpdate(c.key);
    EXPECT_EQ(u.enabled, c.enabled);
    if (c.caption == nullptr) {
        EXPECT_EQ(u.key, nullptr);
    } else {
        EXPECT_STREQ(u.key, c.caption);
    }
}

constexpr std::uint32_t kLive = 0x20001;
constexpr std::uint32_t kFile = 0x80020001;
constexpr std::uint32_t G = DL_VIEW_GRAPH | 1;

INSTANTIATE_TEST_SUITE_P(
    Table, KeyUpdate,
    ::testing::Values(
        UpdateCase{"f2_live_no_trigger", kLive, 0, 0, 0, false, 0, 1, true, "IDL_RES_FUNCKEY_HOLD"},
        UpdateCase{"f2_live_triggered", kLive, 0, 3, 4, false, 0, 1, true, "IDL_RES_FUNCKEY_STOP"},
        UpdateCase{"f2_live_waiting", kLive, 0, 3, 0, false, 0, 1, true, "IDL_RES_FUNCKEY_TRIGGER_SW"},
        UpdateCase{"f2_waiting_after_manual", kLive, 0, 3, 0, true, 0, 1, false,
                   "IDL_RES_FUNCKEY_TRIGGER_SW"},
        UpdateCase{"f2_hold", kLive, DL_STATE_HOLD, 3, 0, false, 0, 1, true, "IDL_RES_FUNCKEY_START"},
        UpdateCase{"f2_range", kLive, DL_STATE_RANGE, 0, 0, false, 0, 1, true, "IDL_RES_FUNCKEY_START"},
        UpdateCase{"f2_file", kFile, DL_STATE_HOLD, 0, 0, false, 0, 1, false, nullptr},
        UpdateCase{"f3_table", kLive, 0, 0, 0, false, 0, 2, true, "IDL_RES_FUNCKEY_GRAPH"},
        UpdateCase{"f3_graph", kLive, G, 0, 0, false, 0, 2, true, "IDL_RES_FUNCKEY_NUM"},
        UpdateCase{"f3_range", kLive, G | DL_STATE_RANGE, 0, 0, false, 0, 2, false, "IDL_RES_FUNCKEY_NUM"},
        UpdateCase{"f4_live", kLive, DL_STATE_HOLD, 0, 0, false, 0, 3, true, nullptr},
        UpdateCase{"f4_file", kFile, DL_STATE_HOLD, 0, 0, false, 0, 3, false, nullptr},
        UpdateCase{"f4_range", kLive, DL_STATE_RANGE, 0, 0, false, 0, 3, false, nullptr},
        UpdateCase{"f5_table", kLive, 0, 0, 0, false, 0, 4, false, nullptr},
        UpdateCase{"f7_graph", kLive, G, 0, 0, false, 0, 6, true, nullptr},
        UpdateCase{"f7_table", kLive, 0, 0, 0, false, 0, 6, false, nullptr},
        UpdateCase{"f7_range", kLive, G | DL_STATE_RANGE, 0, 0, false, 0, 6, false, nullptr},
        UpdateCase{"f8_table", kLive, 0, 0, 0, false, 0, 7, true, nullptr},
        UpdateCase{"f9_live", kLive, 0, 0, 0, false, 0, 8, true, nullptr},
        UpdateCase{"f9_file", kFile, DL_STATE_HOLD, 0, 0, false, 0, 8, false, nullptr},
        UpdateCase{"f9_range", kLive, DL_STATE_RANGE, 0, 0, false, 0, 8, false, nullptr},
        UpdateCase{"f10_range", kLive, DL_STATE_RANGE, 0, 0, false, 0, 9, false, nullptr},
        UpdateCase{"f10_live", kLive, 0, 0, 0, false, 0, 9, true, nullptr},
        UpdateCase{"f11_level0", kLive, 0, 0, 0, false, 0, 10, false, nullptr},
        UpdateCase{"f11_level1", kLive, 0, 0, 0, false, 1, 10, true, nullptr},
        UpdateCase{"f11_range", kLive, DL_STATE_RANGE, 0, 0, false, 0, 10, true, nullptr},
        UpdateCase{"f12", kLive, DL_STATE_RANGE, 0, 0, false, 0, 11, true, nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(KeyUpdate, F6NeedsSomeButNotAllCandidatesMarked) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 2, 0, 1), MakeItem(3, 3, 0, 1)};
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    EXPECT_FALSE(rig.logic.GetKeyUpdate(5).enabled);  // nothing marked
    rig.items[0].m_nGraphFlags = 1;
    EXPECT_TRUE(rig.logic.GetKeyUpdate(5).enabled);
    rig.items[1].m_nGraphFlags = GRAPH_FLAG_MARK1;
    rig.items[2].m_nGraphFlags = 1;
    EXPECT_FALSE(rig.logic.GetKeyUpdate(5).enabled);  // all marked
    rig.items[2].m_nGraphFlags = 0;
    rig.host.level = 3;
    EXPECT_FALSE(rig.logic.GetKeyUpdate(5).enabled);  // too deep
    rig.host.level = 1;
    EXPECT_TRUE(rig.logic.GetKeyUpdate(5).enabled);  // one at level 1 is a candidate, not marked
    rig.logic.SetModeWord(DL_STATE_RANGE);
    EXPECT_FALSE(rig.logic.GetKeyUpdate(5).enabled);
}

TEST(SetMode, LiveDeletesComparisonsAndAStartRequestIsNeverStored) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.logic.SetScrollMode(1);
    rig.logic.SetMode(DL_MODE_START, DL_MODE_STATE);
    EXPECT_EQ(rig.host.comparisonDeletes, 1);
    EXPECT_EQ(rig.logic.ScrollMode(), 0);
    EXPECT_EQ(rig.host.posts, 1);
    EXPECT_EQ(rig.logic.Mode() & DL_MODE_START, 0u);
    ASSERT_FALSE(rig.host.graphModes.empty());
    EXPECT_EQ(rig.host.graphModes.back(), DL_MODE_START);  // the control sees the request
    EXPECT_EQ(rig.host.dtcPanes.back(), SAMPLE_NONE);

    rig.logic.SetMode(DL_STATE_HOLD | DL_MODE_START, DL_MODE_STATE);
    EXPECT_EQ(rig.host.posts, 1);  // no start outside live
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_HOLD);
}

TEST(F2, HoldDropsTheReplyAndAgainStartsANewRun) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.logic.OnFuncKeyF2();  // live with an empty buffer: nothing
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_LIVE);
    rig.logic.SetMode(DL_MODE_START, 0);
    rig.Cycle({{1, {1}}});
    rig.Cycle({{1, {2}}});
    rig.logic.OnFuncKeyF2();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_HOLD);
    const int posts = rig.host.posts;
    rig.Cycle({{1, {3}}});
    EXPECT_EQ(rig.host.posts, posts);
    EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 2u);

    rig.logic.OnFuncKeyF2();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_LIVE);
    EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 0u);
    EXPECT_EQ(rig.host.posts, posts + 1);
}

TEST(F2, TriggeredRunHoldsWithTheCursorAtTheTrigger) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.logic.SetTriggerType(TRIGGER_TYPE_MANUAL);
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.logic.SetMode(DL_MODE_START, 0);
    rig.Cycle({{1, {1}}});
    rig.logic.OnFuncKeyF2();
    rig.Cycle({{1, {1}}});
    rig.logic.OnFuncKeyF2();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_HOLD);
    ASSERT_EQ(rig.host.moves.size(), 1u);
    EXPECT_EQ(rig.host.moves[0].position, kDefaultTriggerPosition);
}

TEST(Panes, F3AndSelectionLevelsGiveThePaneCount) {
    DataListRig rig;
    for (std::uint32_t i = 1; i <= 5; ++i) rig.items.push_back(MakeItem(i, 1, 0, 1));
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.logic.SetMode(DL_STATE_HOLD, DL_MODE_STATE);
    rig.logic.OnFuncKeyF3();
    EXPECT_EQ(rig.logic.Mode() & 0xFF, DL_VIEW_GRAPH | 4u);

    rig.items[0].m_nGraphFlags = 1;
    rig.items[3].m_nGraphFlags = 1;
    rig.logic.OnFuncKeyF6();  // level 1: the two marked items
    EXPECT_EQ(rig.host.level, 1u);
    EXPECT_EQ(rig.logic.Mode() & DL_MODE_PANES, 2u);
    EXPECT_EQ(rig.host.graphModes.back() & DL_MODE_PANES, 2u);

    EXPECT_EQ(rig.logic.OnItemFlags(5, 1), 0);  // the control marks a third one
    EXPECT_EQ(rig.logic.Mode() & DL_MODE_PANES, 3u);
    EXPECT_EQ(rig.logic.OnItemFlags(77, 1), 1);

    rig.logic.OnFuncKeyF11();  // back to level 0
    EXPECT_EQ(rig.logic.Mode() & DL_MODE_PANES, 4u);
    rig.logic.OnFuncKeyF3();
    EXPECT_EQ(rig.logic.Mode() & 0xFF, 0u);
}

// The control reports item flags from inside the calls the screen makes; the
// screen's SetMode and reply handler must not run again from there. The pane
// count still follows, once the outer call is done.
TEST(Panes, ItemFlagsReportedFromInsideSetModeOrTheReplyDoNotReenterThem) {
    for (const char* from : {"SetMode", "reply"}) {
        SCOPED_TRACE(from);
        DataListRig rig;
        for (std::uint32_t i = 1; i <= 5; ++i) rig.items.push_back(MakeItem(i, 1, 0, 1));
        rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
        rig.logic.SetMode(DL_VIEW_GRAPH | 4 | DL_MODE_START, 0xFFFF);
        rig.Cycle({{1, {1}}, {2, {1}}, {3, {1}}, {4, {1}}, {5, {1}}});
        rig.items[0].m_nGraphFlags = 1;
        rig.logic.OnFuncKeyF6();  // level 1: one item, one pane
        ASSERT_EQ(rig.logic.Mode() & DL_MODE_PANES, 1u);
        std::size_t modesInside = 0;
        auto report = [&] {
            modesInside = rig.host.graphModes.size();
            rig.logic.OnItemFlags(2, 1);
            rig.logic.OnItemFlags(3, 1);
            EXPECT_EQ(rig.host.graphModes.size(), modesInside) << "SetMode ran from inside";
        };
        rig.host.maxSetModeDepth = 0;
        if (std::string(from) == "SetMode") {
            rig.host.onSetMode = [&] {
                rig.host.onSetMode = nullptr;
                report();
            };
            rig.logic.SetMode(0, 0);
        } else {
            rig.host.onRefresh = [&] {
                rig.host.onRefresh = nullptr;
                report();
            };
            rig.Cycle({{1, {2}}, {2, {2}}, {3, {2}}, {4, {2}}, {5, {2}}});
            rig.logic.ShowLiveView();  // the next display frame draws the reply's sample
        }
        EXPECT_EQ(rig.host.maxSetModeDepth, 1);
        EXPECT_EQ(rig.logic.Mode() & DL_MODE_PANES, 3u);
        EXPECT_EQ(rig.host.graphModes.back() & DL_MODE_PANES, 3u);
        EXPECT_EQ(rig.host.graphModes.size(), modesInside + 1);
    }
}

TEST(Panes, HiddenItemsAreNotCounted) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 1, 0, 1, ITEM_FLAG_NEEDS_AVAILABLE0),
                 MakeItem(3, 1, 0, 1, ITEM_FLAG_NEEDS_AVAILABLE0)};
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 0);
    rig.logic.SetModeWord(DL_STATE_HOLD);
    rig.logic.OnFuncKeyF3();
    EXPECT_EQ(rig.logic.Mode() & DL_MODE_PANES, 1u);
}

TEST(Panes, ResetSelectionLevelsKeepsOnlyTheDeeperMarks) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 1, 0, 1), MakeItem(3, 1, 0, 1)};
    rig.items[0].m_nGraphFlags = 3 | 0x200;
    rig.items[1].m_nGraphFlags = 2;
    rig.items[2].m_nGraphFlags = 1;
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.host.level = 2;
    rig.logic.ResetSelectionLevels();
    EXPECT_EQ(rig.items[0].m_nGraphFlags, 1u | 0x200);
    EXPECT_EQ(rig.items[1].m_nGraphFlags, 0u);
    EXPECT_EQ(rig.items[2].m_nGraphFlags, 0u);
}

struct ShownCase {
    std::uint32_t flags;
    std::uint32_t available;
    std::uint32_t functionId;  // in the item's list
    bool shown;
};

TEST(Creation, ItemVisibilityTriggersOffAndDtcPositions) {
    const ShownCase cases[] = {
        {0, 0, 0, true},
        {ITEM_FLAG_NEEDS_AVAILABLE0, 0, 0, false},
        {ITEM_FLAG_NEEDS_AVAILABLE0, 1, 0, true},
        {ITEM_FLAG_NEEDS_AVAILABLE1, 0, 0, false},
        {ITEM_FLAG_NEEDS_AVAILABLE1, 2, 0, true},
        {ITEM_FLAG_NEEDS_AVAILABLE1, 0, 0x20001, true},
        {ITEM_FLAG_NEEDS_AVAILABLE1, 0, 0x20002, false},
        {ITEM_FLAG_NEEDS_AVAILABLE0 | ITEM_FLAG_NEEDS_AVAILABLE1, 1, 0x20001, true},
        {ITEM_FLAG_NEEDS_AVAILABLE0 | ITEM_FLAG_NEEDS_AVAILABLE1, 2, 0x20001, false},
    };
    for (const ShownCase& c : cases) {
        DataListRig rig(0x80020001);  // bit 31 and the kind bits do not take part in the match
        rig.items = {MakeItem(1, 1, 0, 1, c.flags)};
        rig.items[0].m_ActiveTestIds[0] = 0x20005;
        rig.items[0].m_ActiveTestIds[1] = c.functionId;
        rig.items[0].m_ActiveTestIds[3] = 0x20001;  // after the ending 0: not read
        ArmTrigger(rig.items[0], 1, 0, 0);
        rig.items[0].m_nGraphFlags = GRAPH_FLAG_TRIGGER | 2;
        rig.dtcs = {DtcTrigger0()};
        rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, c.available);
        EXPECT_EQ(rig.logic.GetShownItems().size(), c.shown ? 1u : 0u) << c.flags << " " << c.available;
        EXPECT_EQ(rig.items[0].m_Trigger.m_nEnabled, 0u);
        EXPECT_EQ(rig.items[0].m_nGraphFlags, 2u);
        EXPECT_EQ(rig.dtcs[0].m_Trigger.m_nEnabled, 0u);
        EXPECT_EQ(rig.logic.KeyTableSet(), 1);
        EXPECT_EQ(rig.logic.Buffer(0).m_nFormId, 0x20001u);
    }
}

class RangeSetup : public ::testing::Test {
protected:
    void SetUp() override {
        rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 2, 0, 1)};
        for (auto& item : rig.items) {
            item.m_GraphRange.nBottomRaw = 0;
            item.m_GraphRange.nTopRaw = 100;
            item.m_nGraphMin = 0;
            item.m_nGraphMax = 100;
        }
        rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
        rig.logic.SetMode(DL_VIEW_GRAPH | 2 | DL_MODE_START, 0xFFFF);
        rig.Cycle({{1, {1}}, {2, {1}}});
        rig.logic.SetFirstVisible(1234);
        rig.logic.OnFuncKeyF7();
        rig.Cycle({{1, {1}}, {2, {1}}});  // dropped: set-up stops polling
        EXPECT_EQ(rig.logic.GetState(), DL_STATE_RANGE);
        EXPECT_EQ(rig.host.keys[10].key, std::string("IDL_RES_FUNCKEY_OK"));
        postsBefore = rig.host.posts;
        EXPECT_EQ(rig.logic.OnItemRange(2, 10, 50), 0);
        EXPECT_EQ(rig.logic.OnItemRange(9, 10, 50), 1);
        EXPECT_EQ(rig.logic.OnTimeRange(4), 0);
        EXPECT_EQ(rig.logic.OnTimeRange(7), 1);
    }
    DataListRig rig;
    int postsBefore = 0;
};

TEST_F(RangeSetup, OkKeepsTheEditsAndSamplesAgain) {
    rig.logic.OnFuncKeyF11();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_LIVE);
    EXPECT_EQ(rig.logic.Mode() & 0xFF, DL_VIEW_GRAPH | 2u);
    EXPECT_EQ(rig.host.posts, postsBefore + 1);
    EXPECT_EQ(rig.items[1].m_nGraphMin, 10u);
    EXPECT_EQ(rig.items[1].m_nGraphMax, 50u);
    EXPECT_EQ(rig.items[1].m_GraphRange.nBottomRaw, 10u);
    EXPECT_EQ(rig.items[1].m_GraphRange.nTopRaw, 50u);
    EXPECT_EQ(rig.items[0].m_nGraphMax, 100u);
    EXPECT_EQ(rig.logic.TimeRangeIndex(), 4);
    EXPECT_EQ(rig.logic.TimeRange(), 100000u);
}

TEST_F(RangeSetup, CancelRestoresTheRangesAndTheTimeWindow) {
    rig.logic.OnFuncKeyF12();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_LIVE);
    EXPECT_EQ(rig.host.posts, postsBefore + 1);
    EXPECT_EQ(rig.host.left, 0);
    ASSERT_EQ(rig.host.formats.size(), 2u);
    EXPECT_EQ(rig.host.formats[2].nTopRaw, 100u);
    ASSERT_EQ(rig.host.timeRanges.size(), 1u);
    EXPECT_EQ(rig.host.timeRanges[0], (std::pair<int, std::uint32_t>{0, 1234}));
    EXPECT_EQ(rig.items[1].m_nGraphMax, 100u);
    EXPECT_EQ(rig.logic.TimeRangeIndex(), 0);
}

TEST_F(RangeSetup, F2StartsSamplingWithTheEdits) {
    rig.logic.OnFuncKeyF2();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_LIVE);
    EXPECT_EQ(rig.host.posts, postsBefore + 1);
    EXPECT_EQ(rig.items[1].m_nGraphMax, 50u);
}

TEST(RangeSetupFromHold, OkReturnsToHoldWithoutSampling) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    rig.logic.SetMode(DL_STATE_HOLD | DL_VIEW_GRAPH, 0xFFFF);
    rig.logic.OnFuncKeyF7();
    rig.logic.OnFuncKeyF11();
    EXPECT_EQ(rig.logic.GetState(), DL_STATE_HOLD);
    EXPECT_EQ(rig.host.posts, 0);
    rig.logic.OnFuncKeyF12();  // outside set-up F12 leaves
    EXPECT_EQ(rig.host.left, 1);
}

// F2 in set-up entered from hold would empty the held recording: asked first.
TEST(RangeSetupFromHold, F2AsksBeforeTheHeldRecordingIsDiscarded) {
    struct Case {
        const char* name;
        bool release;
        std::uint32_t state;
        std::uint32_t samples;
        int questions;
    } cases[] = {
        {"kept", false, DL_STATE_RANGE, 2, 1},
        {"released", true, DL_STATE_LIVE, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataListRig rig;
        rig.items = {MakeItem(1, 1, 0, 1)};
        rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
        rig.logic.SetMode(DL_MODE_START, 0);
        rig.Cycle({{1, {1}}});
        rig.Cycle({{1, {2}}});
        rig.logic.OnFuncKeyF2();  // hold
        rig.logic.OnFuncKeyF7();
        rig.host.releaseHeld = c.release;
        rig.logic.OnFuncKeyF2();
        EXPECT_EQ(rig.host.heldQuestions, c.questions);
        EXPECT_EQ(rig.logic.GetState(), c.state);
        EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), c.samples);
    }
}

// F12 would drop a held or triggered recording: the same question first;
// a plain live view or a run still waiting for its trigger just leaves.
TEST(LeaveKey, F12AsksBeforeAHeldOrTriggeredRecordingIsDropped) {
    struct Case {
        const char* name;
        std::uint32_t trigger;
        bool hold;
        bool manualTrigger;
        bool release;
        int questions;
        int left;
    } cases[] = {
        {"live view", TRIGGER_TYPE_NONE, false, false, true, 0, 1},
        {"waiting for the trigger", TRIGGER_TYPE_MANUAL, false, false, true, 0, 1},
        {"triggered, kept", TRIGGER_TYPE_MANUAL, false, true, false, 1, 0},
        {"triggered, released", TRIGGER_TYPE_MANUAL, false, true, true, 1, 1},
        {"held, kept", TRIGGER_TYPE_NONE, true, false, false, 1, 0},
        {"held, released", TRIGGER_TYPE_NONE, true, false, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataListRig rig;
        rig.items = {MakeItem(1, 1, 0, 1)};
        rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
        rig.logic.SetTriggerType(c.trigger);
        rig.logic.SetPostTriggerCount(100);
        rig.logic.SetMode(DL_MODE_START, 0);
        rig.Cycle({{1, {1}}});
        if (c.manualTrigger) rig.logic.OnFuncKeyF2();
        rig.Cycle({{1, {2}}});
        if (c.hold) rig.logic.OnFuncKeyF2();
        rig.host.releaseHeld = c.release;
        rig.logic.OnFuncKeyF12();
        EXPECT_EQ(rig.host.heldQuestions, c.questions);
        EXPECT_EQ(rig.host.left, c.left);
        EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 2u);
        // A kept triggered run stops where it stood, held.
        if (c.questions > 0 && c.left == 0) {
            EXPECT_EQ(rig.logic.GetState(), DL_STATE_HOLD);
        }
    }
}

TEST_F(RangeSetup, F2FromLiveAsksNothing) {
    rig.logic.OnFuncKeyF2();
    EXPECT_EQ(rig.host.heldQuestions, 0);
}

TEST(Sink, SampleInfoValuesAndCursor) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 2, 0, 1)};
    rig.Start();
    for (std::uint8_t v : {5, 6, 7}) rig.Cycle({{1, {v}}, {2, {v}}});
    SAMPLE_INFO info;
    EXPECT_EQ(rig.logic.GetSampleInfo(7, &info), 1);
    ASSERT_EQ(rig.logic.GetSampleInfo(1, &info), 0);
    EXPECT_EQ(info.nSample, 1u);
    EXPECT_EQ(info.nTime, rig.logic.Buffer(0).GetSample(1)->nTime);
    rig.logic.Cursor(0).SetTimeOffset(100);
    ASSERT_EQ(rig.logic.GetSampleInfo(1, &info), 0);
    EXPECT_EQ(info.nTime, rig.logic.Buffer(0).GetSample(1)->nTime + 100);
    std::uint32_t raw = 0;
    ASSERT_EQ(rig.logic.GetSampleValue(2, 1, &raw), 0);
    EXPECT_EQ(raw, 7u);
    EXPECT_EQ(rig.logic.GetDataSetCount(), 3);
    EXPECT_EQ(rig.logic.GetDataSet(3), nullptr);
    EXPECT_EQ(rig.logic.GetDataSet(1), &rig.logic.Cursor(1));

    rig.logic.SetMode(DL_STATE_HOLD, DL_MODE_STATE);
    const int updates = rig.host.compareUpdates;
    EXPECT_EQ(rig.logic.OnCursorMoved(10, 20, 1), 0);
    EXPECT_EQ(rig.logic.FirstVisible(), 10u);
    EXPECT_EQ(rig.logic.LastVisible(), 20u);
    EXPECT_EQ(rig.host.dtcPanes.back(), 1);
    EXPECT_EQ(rig.logic.Cursor(1).GetTime(), rig.logic.Cursor(0).GetTime());
    EXPECT_EQ(rig.logic.OnCursorMoved(10, 20, 50), 1);
    EXPECT_EQ(rig.host.compareUpdates, updates + 2);
}

TEST(Sink, ItemsColumnsAndSwaps) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1), MakeItem(2, 2, 0, 1)};
    rig.items[0].m_nConvKind = 0;
    rig.items[0].m_dScale = 2.0;
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    ITEM_INFO info;
    EXPECT_EQ(rig.logic.GetItemInfo(9, ITEM_INFO_ALL, 1, &info), 1);
    std::uint32_t raw = 0;
    EXPECT_EQ(rig.logic.ValueToRaw(9, 1.0, &raw), 1);
    ASSERT_EQ(rig.logic.GetItemInfo(1, ITEM_INFO_VALUE | ITEM_INFO_VALUE_TEXT, 21, &info), 0);
    EXPECT_EQ(info.valueText, rig.items[0].m_szLastValue);
    EXPECT_EQ(info.unitText, nullptr);  // not asked for
    ASSERT_EQ(rig.logic.ValueToRaw(1, info.value, &raw), 0);
    EXPECT_EQ(raw, 21u);

    EXPECT_EQ(rig.logic.SwapItems(1, 9), 1);
    EXPECT_EQ(rig.logic.SwapItems(1, 2), 0);
    EXPECT_EQ(rig.items[0].m_nItemId, 2u);
    EXPECT_EQ(rig.items[1].m_nItemId, 1u);

    EXPECT_EQ(rig.logic.OnColumnWidth(1, 99), 0);
    EXPECT_EQ(rig.logic.TableWidth(1), 99);
    rig.logic.SetModeWord(DL_VIEW_GRAPH);
    EXPECT_EQ(rig.logic.OnColumnWidth(2, 77), 0);
    EXPECT_EQ(rig.logic.GraphWidth(2), 77);
    EXPECT_EQ(rig.logic.OnColumnWidth(3, 1), 1);
    EXPECT_EQ(rig.logic.OnColumnWidth(-1, 1), 1);
    EXPECT_EQ(rig.logic.GetCurrentDataSetIndex(), 0);
}

TEST(Sink, StateTextsAreTheItemsDisplayStates) {
    DataListRig rig;
    rig.items = {MakeItem(1, 1, 0, 1)};
    CCtrlDataListItem& item = rig.items[0];
    item.m_nValueClass = VALUE_CLASS_STATE;
    item.m_nBitMask = 0xFF;
    for (std::uint32_t v : {1u, 2u}) {
        CStateEntry e;
        e.m_nFlags = STATE_FLAG_DISPLAY;
        e.m_nMask = 0xFF;
        e.m_nValue = v;
        e.m_nLevel = static_cast<std::int32_t>(v);
        std::snprintf(e.m_szText, sizeof e.m_szText, "S%u", v);
        item.m_States.m_Entries.push_back(e);
    }
    CCtrlDataListItem copy = item;  // points its display states at its own texts
    rig.items[0] = copy;
    rig.logic.Attach(&rig.record, &rig.items, &rig.dtcs, 3);
    ITEM_INFO info;
    ASSERT_EQ(rig.logic.GetItemInfo(1, ITEM_INFO_ALL, 2, &info), 0);
    EXPECT_EQ(info.value, 2.0);
    ASSERT_NE(info.stateTexts[1], nullptr);
    EXPECT_STREQ(info.stateTexts[0], "S1");
    EXPECT_STREQ(info.stateTexts[1], "S2");
    EXPECT_EQ(info.stateTexts[2], nullptr);
}

TEST(Activation, LiveSamplesFileDataHolds) {
    DataListRig live;
    live.items = {MakeItem(1, 1, 0, 1)};
    live.logic.Attach(&live.record, &live.items, &live.dtcs, 3);
    live.logic.OnActivate();
    EXPECT_EQ(live.host.posts, 1);
    live.Cycle({{1, {1}}});
    live.logic.OnFuncKeyF2();
    live.logic.OnActivate();  // back on top while holding: no restart
    EXPECT_EQ(live.logic.GetState(), DL_STATE_HOLD);
    EXPECT_EQ(live.host.posts, 2);

    DataListRig file(0x80020001);
    file.items = {MakeItem(1, 1, 0, 1)};
    file.logic.Attach(&file.record, &file.items, &file.dtcs, 3);
    file.logic.SetTriggerType(TRIGGER_TYPE_DATA);
    file.logic.SetPostTriggerCounter(12);
    file.logic.SetLoadedTriggerPos(8);
    file.logic.OnActivate();
    EXPECT_EQ(file.logic.GetState(), DL_STATE_HOLD);
    EXPECT_EQ(file.host.posts, 0);
    ASSERT_EQ(file.host.moves.size(), 1u);
    EXPECT_EQ(file.host.moves[0].position, 8u);
    ExpectKeys(file.host, kDataListKeysA[1]);
    file.logic.OnFuncKeyF2();  // disabled for file data
    EXPECT_EQ(file.host.posts, 0);
}

}  // namespace
