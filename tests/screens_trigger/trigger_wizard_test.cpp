// The trigger wizard's decisions: which pages take part and what they offer,
// which items the data page lists, the DTC ticks, and what Finish applies to
// the data-list screen for each trigger type.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "screens/trigger/trigger_logic.h"
#include "tests/screens_datalist/data_list_test_support.h"

namespace {

struct PageFlowCase {
    std::uint32_t type;
    std::vector<int> forward;  // pages after the type page, in order
    std::uint32_t firstButtons;
};

TEST(TrgwizPageFlow, EachTypeVisitsItsPagesBothWays) {
    const PageFlowCase cases[] = {
        {TRIGGER_TYPE_NONE, {}, TRGWIZ_FINISH},
        {TRIGGER_TYPE_ANY_DTC, {kTrgwizPostPage}, TRGWIZ_NEXT},
        {TRIGGER_TYPE_DTC, {kTrgwizDtcPage, kTrgwizPostPage}, TRGWIZ_NEXT},
        {TRIGGER_TYPE_DATA, {kTrgwizDataPage, kTrgwizPostPage}, TRGWIZ_NEXT},
        {TRIGGER_TYPE_MANUAL, {kTrgwizPostPage}, TRGWIZ_NEXT},
    };
    for (const PageFlowCase& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(TrgwizButtons(kTrgwizTypePage, c.type, false), c.firstButtons);
        std::vector<int> forward;
        for (int p = TrgwizStep(kTrgwizTypePage, c.type, 1); p >= 0; p = TrgwizStep(p, c.type, 1))
            forward.push_back(p);
        EXPECT_EQ(forward, c.forward);
        // Back from the last page retraces the same pages to the type page.
        std::vector<int> back;
        if (!forward.empty()) {
            for (int p = forward.back(); p >= 0; p = TrgwizStep(p, c.type, -1)) back.push_back(p);
            std::vector<int> expected(forward.rbegin(), forward.rend());
            expected.push_back(kTrgwizTypePage);
            EXPECT_EQ(back, expected);
        }
        for (int page = kTrgwizDtcPage; page <= kTrgwizPostPage; ++page) {
            const bool visited = std::find(forward.begin(), forward.end(), page) != forward.end();
            EXPECT_EQ(TrgwizPageTakesPart(page, c.type), visited) << "page " << page;
        }
    }
}

TEST(TrgwizPageFlow, NextOnTheChoicePagesOnlyWhileSomethingIsTicked) {
    for (int page : {kTrgwizDtcPage, kTrgwizDataPage}) {
        EXPECT_EQ(TrgwizButtons(page, TRIGGER_TYPE_DATA, false), TRGWIZ_BACK);
        EXPECT_EQ(TrgwizButtons(page, TRIGGER_TYPE_DATA, true), TRGWIZ_BACK | TRGWIZ_NEXT);
    }
    EXPECT_EQ(TrgwizButtons(kTrgwizPostPage, TRIGGER_TYPE_MANUAL, false), TRGWIZ_BACK | TRGWIZ_FINISH);
}

struct FilterCase {
    const char* name;
    std::uint32_t flags;
    std::vector<std::uint32_t> activeTests;
    std::uint32_t availableItems;
    bool offered;
};

TEST(TrgwizDataPage, ItemFilterFollowsAvailableItemsAndActiveTests) {
    constexpr std::uint32_t kFunction = 0x20001;
    std::vector<std::uint32_t> lastEntry(31, 0x60001);
    lastEntry.push_back(kFunction);
    const FilterCase cases[] = {
        {"plain item", 0, {}, 0, true},
        {"0x10000 without bit 0", 0x10000, {}, 0, false},
        {"0x10000 with bit 0", 0x10000, {}, 1, true},
        {"0x10000 with bit 1 only", 0x10000, {}, 2, false},
        {"0x20000 without bit 1", 0x20000, {}, 0, false},
        {"0x20000 with bit 1", 0x20000, {}, 2, true},
        {"0x20000 listed function", 0x20000, {0x60001, kFunction}, 0, true},
        {"0x20000 function after the ending 0", 0x20000, {0x60001, 0, kFunction}, 0, false},
        {"0x20000 other functions", 0x20000, {0x60001, 0x60002}, 0, false},
        {"0x20000 function as the 32nd entry", 0x20000, lastEntry, 0, true},
        {"both flags, function listed, bit 0 missing", 0x30000, {kFunction}, 0, false},
        {"both flags, function listed, bit 0 set", 0x30000, {kFunction}, 1, true},
    };
    std::vector<CCtrlDataListItem> items;
    for (const FilterCase& c : cases) {
        CCtrlDataListItem item = MakeItem(0x100 + static_cast<std::uint32_t>(items.size()), 1, 0, 1, c.flags);
        for (std::size_t i = 0; i < c.activeTests.size() && i < 32; ++i)
            item.m_ActiveTestIds[i] = c.activeTests[i];
        items.push_back(item);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const FilterCase& c = cases[i];
        const std::vector<int> rows = DataPageRows(items, c.availableItems, kFunction);
        const bool offered = std::find(rows.begin(), rows.end(), static_cast<int>(i)) != rows.end();
        EXPECT_EQ(offered, c.offered) << c.name;
    }
}

TEST(TrgwizDtcPage, TickArmsACurrentDtcAndUntickKeepsTheRest) {
    CCtrlDtcRecord dtc;
    dtc.m_nDtcId = 0x30005;
    dtc.m_wDtcCode = 0x4123;
    std::vector<CCtrlDtcRecord> dtcs{dtc, CCtrlDtcRecord{}};
    EXPECT_FALSE(AnyEditedDtcTrigger(dtcs));
    TickDtcTrigger(dtcs[0], true);
    const CDtcTriggerRecord& t = dtcs[0].m_EditTrigger;
    EXPECT_EQ(t.m_nDtcId, 0x30005u);
    EXPECT_EQ(t.m_wDtcCode, 0x4123);
    EXPECT_EQ(t.m_nStatusMask, 0x60);
    EXPECT_EQ(t.m_nStatusValue, 0x60);
    EXPECT_EQ(t.m_nEnabled, 1u);
    EXPECT_TRUE(AnyEditedDtcTrigger(dtcs));
    EXPECT_FALSE(dtcs[0].m_Trigger.m_nEnabled) << "the wizard edits only the edited trigger";
    TickDtcTrigger(dtcs[0], false);
    EXPECT_EQ(t.m_nEnabled, 0u);
    EXPECT_EQ(t.m_wDtcCode, 0x4123);
    EXPECT_FALSE(AnyEditedDtcTrigger(dtcs));
}

class RecordingGraph : public ITriggerGraph {
public:
    void SetItemFlags(std::uint32_t itemId, std::uint32_t flags) override { flagsOf[itemId] = flags; }
    void SetItemTrigger(std::uint32_t itemId, const std::uint32_t (&c)[4]) override {
        triggers[itemId] = {c[0], c[1], c[2], c[3]};
    }
    void Refresh() override { ++refreshes; }

    std::map<std::uint32_t, std::uint32_t> flagsOf;
    std::map<std::uint32_t, std::vector<std::uint32_t>> triggers;
    int refreshes = 0;
};

// A held run of a few samples with an armed data trigger on item 1 and an
// armed DTC trigger; the wizard has edited item 2's trigger and the second DTC.
struct ApplyRig {
    ApplyRig() {
        rig.items.push_back(MakeItem(1, 0x01, 0, 1));
        rig.items.push_back(MakeItem(2, 0x01, 1, 1));
        rig.items.push_back(MakeItem(3, 0x01, 2, 1, 0x10000));  // not offered with AvailableItems 0
        rig.dtcs.resize(2);
        rig.dtcs[0].m_wDtcCode = 0x0101;
        rig.dtcs[1].m_wDtcCode = 0x0202;
        rig.Start(0);
        for (int i = 0; i < 3; ++i) rig.Cycle({{0x01, {10, 20, 30}}});
        rig.logic.SetMode(DL_STATE_HOLD, DL_MODE_STATE);
        rig.Reply();  // the reply outstanding at the hold arrives and is dropped
        ArmTrigger(rig.items[0], 5, 0, 0);
        rig.items[0].m_nGraphFlags |= GRAPH_FLAG_TRIGGER;
        rig.dtcs[0].m_Trigger.m_nEnabled = 1;
        PrepareTriggerWizard(rig.items, &rig.dtcs);
        // What the pages did: item 1 unticked, item 2 ticked, DTC 1 ticked (DTC 0 stays ticked).
        rig.items[0].m_EditTrigger.m_nEnabled = 0;
        WriteEditedTrigger(rig.items[1], 77, 1, 1);
        TickDtcTrigger(rig.dtcs[1], true);
        // Never offered, yet armed in the edited copy.
        ArmTrigger(rig.items[2], 9, 0, 0);
        rig.items[2].m_EditTrigger = rig.items[2].m_Trigger;
        rig.items[2].m_Trigger.m_nEnabled = 0;
    }
    DataListRig rig;
    RecordingGraph graph;
};

struct ApplyCase {
    std::uint32_t type;
    bool restarts;
    bool countTaken;
    std::vector<std::uint32_t> itemArmed;  // active enabled of items 1-3
    std::vector<std::uint32_t> dtcArmed;   // active enabled of the two DTCs
};

TEST(TrgwizFinish, EachTypeAppliesItsTriggersAndRestarts) {
    const ApplyCase cases[] = {
        {TRIGGER_TYPE_NONE, false, false, {0, 0, 0}, {0, 0}},
        {TRIGGER_TYPE_ANY_DTC, true, true, {0, 0, 0}, {0, 0}},
        {TRIGGER_TYPE_DTC, true, true, {0, 0, 0}, {1, 1}},
        {TRIGGER_TYPE_DATA, true, true, {0, 1, 0}, {0, 0}},
        {TRIGGER_TYPE_MANUAL, true, true, {0, 0, 0}, {0, 0}},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.type);
        ApplyRig a;
        DataListRig& rig = a.rig;
        const int postsBefore = rig.host.posts;
        TRGWIZ_RESULT result;
        result.type = c.type;
        result.postCount = 42;
        result.division = 3;
        result.availableItems = 0;
        ApplyTriggerWizard(rig.logic, result, a.graph);

        EXPECT_EQ(rig.logic.TriggerType(), c.type);
        EXPECT_EQ(rig.logic.PostTriggerCount(), c.countTaken ? 42u : kDefaultPostTriggerCount);
        EXPECT_EQ(rig.logic.TriggerPosition(), c.countTaken ? 3u : kDefaultTriggerPosition);
        for (std::size_t i = 0; i < 3; ++i) {
            const CCtrlDataListItem& item = rig.items[i];
            EXPECT_EQ(item.m_Trigger.m_nEnabled, c.itemArmed[i]) << "item " << i + 1;
            EXPECT_EQ((item.m_nGraphFlags & GRAPH_FLAG_TRIGGER) != 0, c.itemArmed[i] != 0)
                << "item " << i + 1;
            ASSERT_TRUE(a.graph.flagsOf.count(item.m_nItemId)) << "item " << i + 1;
            EXPECT_EQ(a.graph.flagsOf[item.m_nItemId], item.m_nGraphFlags) << "item " << i + 1;
        }
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(rig.dtcs[i].m_Trigger.m_nEnabled, c.dtcArmed[i]) << "dtc " << i;
        if (c.type == TRIGGER_TYPE_DATA) {
            EXPECT_EQ(a.graph.triggers.size(), 1u);
            EXPECT_EQ(a.graph.triggers[2], (std::vector<std::uint32_t>{2, 77, 1, 1}));
            EXPECT_EQ(rig.items[0].m_Trigger.m_nLevel, 5u) << "an unticked item keeps its level";
        } else {
            EXPECT_TRUE(a.graph.triggers.empty());
        }
        if (c.type == TRIGGER_TYPE_DTC) {
            EXPECT_EQ(rig.dtcs[1].m_Trigger.m_nStatusMask, 0x60);
            EXPECT_EQ(rig.dtcs[1].m_Trigger.m_wDtcCode, 0x0202);
        }
        EXPECT_EQ(a.graph.refreshes, 1);
        if (c.restarts) {
            EXPECT_EQ(rig.logic.GetState(), DL_STATE_LIVE);
            EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 0u) << "the run starts over";
            EXPECT_EQ(rig.host.posts, postsBefore + 1);
            EXPECT_EQ(rig.logic.Mode() & DL_MODE_START, 0u);
        } else {
            EXPECT_EQ(rig.logic.GetState(), DL_STATE_HOLD);
            EXPECT_EQ(rig.logic.Buffer(0).GetTotal(), 3u);
            EXPECT_EQ(rig.host.posts, postsBefore);
        }
    }
}

TEST(TrgwizFinish, TypeNoneReappliesTheModeOnlyWhenThePanesChange) {
    ApplyRig a;
    DataListRig& rig = a.rig;
    rig.logic.SetMode(DL_VIEW_GRAPH | 1, DL_MODE_VIEW | DL_MODE_PANES);
    // The two offered items at level 0 want two panes; the mode says one.
    rig.logic.SetModeWord((rig.logic.Mode() & ~DL_MODE_PANES) | 1);
    const std::size_t modesBefore = rig.host.graphModes.size();
    TRGWIZ_RESULT result;
    ApplyTriggerWizard(rig.logic, result, a.graph);
    EXPECT_EQ(rig.host.graphModes.size(), modesBefore + 1);
    EXPECT_EQ(rig.logic.Mode() & DL_MODE_PANES, 2u);
    // Nothing changed the layout now: no further SetMode.
    ApplyTriggerWizard(rig.logic, result, a.graph);
    EXPECT_EQ(rig.host.graphModes.size(), modesBefore + 1);
}

TEST(TrgwizFinish, PrepareCopiesActiveIntoEditedTriggers) {
    std::vector<CCtrlDataListItem> items{MakeItem(1, 1, 0, 1)};
    ArmTrigger(items[0], 50, 2, 1);
    items[0].m_EditTrigger.m_nLevel = 3;
    std::vector<CCtrlDtcRecord> dtcs(1);
    dtcs[0].m_Trigger.m_nEnabled = 1;
    dtcs[0].m_Trigger.m_wDtcCode = 0x1234;
    PrepareTriggerWizard(items, &dtcs);
    EXPECT_EQ(items[0].m_EditTrigger.m_nLevel, 50u);
    EXPECT_EQ(items[0].m_EditTrigger.m_nSlope, 2u);
    EXPECT_EQ(items[0].m_EditTrigger.m_nEnabled, 1u);
    EXPECT_EQ(dtcs[0].m_EditTrigger.m_wDtcCode, 0x1234);
    EXPECT_EQ(dtcs[0].m_EditTrigger.m_nEnabled, 1u);
}

TEST(TrgwizFinish, AHeldUnsavedRecordingIsAskedForBeforeARestart) {
    ApplyRig a;
    CDataListLogic& logic = a.rig.logic;
    EXPECT_TRUE(FinishDiscardsHeldRecording(logic, TRIGGER_TYPE_DATA, false));
    EXPECT_FALSE(FinishDiscardsHeldRecording(logic, TRIGGER_TYPE_DATA, true)) << "saved";
    EXPECT_FALSE(FinishDiscardsHeldRecording(logic, TRIGGER_TYPE_NONE, false)) << "type 0 keeps the run";
    logic.SetMode(DL_MODE_START, DL_MODE_STATE);
    EXPECT_FALSE(FinishDiscardsHeldRecording(logic, TRIGGER_TYPE_DATA, false)) << "live, empty";
    a.rig.Cycle({{0x01, {10, 20, 30}}});
    EXPECT_FALSE(FinishDiscardsHeldRecording(logic, TRIGGER_TYPE_DATA, false)) << "live run, not held";
}

TEST(TrgwizFinish, EveryStartCountsAsANewRun) {
    DataListRig rig;
    rig.items.push_back(MakeItem(1, 1, 0, 1));
    rig.Start();
    const std::uint32_t first = rig.logic.RunCount();
    rig.Cycle({{0x01, {1}}});
    rig.logic.SetMode(DL_STATE_HOLD, DL_MODE_STATE);
    EXPECT_EQ(rig.logic.RunCount(), first);
    rig.logic.SetMode(DL_MODE_START, DL_MODE_STATE);
    EXPECT_NE(rig.logic.RunCount(), first);
}

}  // namespace
