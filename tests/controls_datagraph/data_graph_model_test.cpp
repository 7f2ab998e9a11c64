/*
 * Checks the state behind the graph control: item levels and marks, the time window, mode changes,
 * cursor moves and the sink's notifications. A test sets up the fake sink, calls the model and
 * compares both the model's state and the log of calls the sink received. Take hands over that log
 * and empties it, so it is called after the set-up to leave only the entries of the step under
 * test. Refusals are checked along with their lack of side effects: a non-zero result, the old
 * state and, where the log is read, no entry in it.
 */
#include <gtest/gtest.h>

#include "controls/win_names.h"
#include "tests/controls_datagraph/graph_test_support.h"

using ::testing::Test;

namespace {

// The five arguments are the flags of ids 1 to 5. The low four bits hold an item's level, and the
// bits above them change how it is treated.
std::vector<GRAPH_ITEM_DEF> FiveItems(std::uint32_t l0, std::uint32_t l1, std::uint32_t l2, std::uint32_t l3,
                                      std::uint32_t l4) {
    return {NumericItem(1, "A", l0, 0, 100, 0, 100), NumericItem(2, "B", l1, 0, 100, 0, 100),
            NumericItem(3, "C", l2, 0, 100, 0, 100), NumericItem(4, "D", l3, 0, 100, 0, 100),
            NumericItem(5, "E", l4, 0, 100, 0, 100)};
}

std::vector<std::uint32_t> Flags(const CDataGraphModel& model) {
    std::vector<std::uint32_t> out;
    for (const CGraphItem& item : model.Items()) out.push_back(item.m_nFlags);
    return out;
}

TEST(DataGraphItems, SetItemsClampsLevelsAndReportsChanges) {
    GraphFixture f;
    f.SetItems(0, {NumericItem(1, "A", 3, 0, 1, 0, 1), NumericItem(2, "B", 0x103, 0, 1, 0, 1),
                   NumericItem(3, "C", 1, 0, 1, 0, 1)});
    // An item may be at most one level above the list, which is what marks it. At level 0 both 3
    // and 0x103 come down to level 1, and bit 0x100 is kept.
    EXPECT_EQ(Flags(f.Model), (std::vector<std::uint32_t>{1, 0x101, 1}));
    // The sink hears only of items whose flags were changed; the third was already at 1 and is not
    // reported.
    EXPECT_EQ(f.Sink.Take(), (std::vector<std::string>{"OnItemFlags 1 0x1", "OnItemFlags 2 0x101"}));
}

TEST(DataGraphItems, LevelAboveFifteenGivesFifteenAndNeverTouchesOtherBits) {
    GraphFixture f;
    f.SetItems(20, {NumericItem(1, "A", 0x0F, 0, 1, 0, 1), NumericItem(2, "B", 0x20E, 0, 1, 0, 1)});
    // The level has four bits, so 20 is held to 15.
    EXPECT_EQ(f.Model.Level(), 15u);
    // Marked at 15 would be 16: it stays 15 instead of spilling into bit 4.
    EXPECT_EQ(Flags(f.Model), (std::vector<std::uint32_t>{0x0F, 0x20E}));
    // Marking needs one level above the list's, and 16 does not fit, so the toggle is refused and
    // the flags stay as they are.
    EXPECT_FALSE(f.Model.ToggleMark(0));
    EXPECT_EQ(f.Model.Items()[0].m_nFlags, 0x0Fu);
}

TEST(DataGraphItems, ShownItemsFollowTheLevel) {
    GraphFixture f;
    // At level 1, plain items need a level of 1 or more. The items with 0x400 and 0x100 are at
    // level 0 and are shown all the same, so only the second is hidden.
    f.SetItems(1, FiveItems(1, 0, 0x400, 2, 0x100));
    EXPECT_TRUE(f.Model.IsShown(0));
    EXPECT_FALSE(f.Model.IsShown(1));
    EXPECT_TRUE(f.Model.IsShown(2));
    EXPECT_TRUE(f.Model.IsShown(3));
    EXPECT_TRUE(f.Model.IsShown(4));
    EXPECT_EQ(f.Model.ShownCount(), 4);
}

TEST(DataGraphLevels, DeeperWithNothingMarkedDoesNothing) {
    GraphFixture f;
    f.SetItems(0, FiveItems(0, 0, 0, 0, 0));
    f.Sink.Take();
    int level = -1;
    // Going deeper keeps the marked items, so with none marked the list would be left without
    // rows. The call still succeeds and reports the unchanged level.
    EXPECT_EQ(f.Model.SelectLevel(LEVEL_DEEPER, &level), 0u);
    EXPECT_EQ(level, 0);
    EXPECT_TRUE(f.Sink.Take().empty());
}

TEST(DataGraphLevels, DeeperWithEverythingMarkedDoesNothing) {
    GraphFixture f;
    f.SetItems(0, FiveItems(1, 1, 1, 1, 1));
    int level = -1;
    f.Model.SelectLevel(LEVEL_DEEPER, &level);
    // With everything marked nothing would be dropped, so the level stays at 0.
    EXPECT_EQ(level, 0);
}

TEST(DataGraphLevels, DeeperKeepsMarkedAndFixedThenBackBringsAllBack) {
    GraphFixture f;
    f.SetItems(0, FiveItems(0, 1, 0, 0, 0x200));
    f.Sink.Take();
    int level = -1;
    f.Model.SelectLevel(LEVEL_DEEPER, &level);
    EXPECT_EQ(level, 1);
    // The marked item goes from 1 to 2 and so stays one above the new level, still marked. The
    // fixed item, 0x200, is lifted from 0 to 1, just enough to be shown. The others stay at 0 and
    // drop out of sight.
    EXPECT_EQ(Flags(f.Model), (std::vector<std::uint32_t>{0, 2, 0, 0, 0x201}));
    EXPECT_EQ(f.Sink.Take(), (std::vector<std::string>{"OnItemFlags 2 0x2", "OnItemFlags 5 0x201"}));
    EXPECT_EQ(f.Model.ShownCount(), 2);

    f.Model.SelectLevel(LEVEL_BACK, &level);
    EXPECT_EQ(level, 0);
    // Going back lowers both raised items by one. Without that, the fixed item would be left at 1
    // over level 0 and would look marked.
    EXPECT_EQ(Flags(f.Model), (std::vector<std::uint32_t>{0, 1, 0, 0, 0x200}));
    EXPECT_EQ(f.Model.ShownCount(), 5);
    // The one marked before is still marked.
    EXPECT_GT(f.Model.Items()[1].Level(), f.Model.Level());
}

TEST(DataGraphLevels, LimitsAndOtherDirections) {
    GraphFixture f;
    // SelectLevel stops at 3, although SetItems takes levels up to 15. The marked item rules out
    // the case where nothing is marked as the reason for staying.
    f.SetItems(3, FiveItems(3, 4, 3, 3, 3));
    int level = -1;
    f.Model.SelectLevel(LEVEL_DEEPER, &level);
    EXPECT_EQ(level, 3) << "no deeper than 3";
    f.Model.SelectLevel(7, &level);
    EXPECT_EQ(level, 3) << "other directions only report";
    f.Model.SelectLevel(LEVEL_BACK, nullptr);
    f.Model.SelectLevel(LEVEL_BACK, nullptr);
    f.Model.SelectLevel(LEVEL_BACK, nullptr);
    // The fourth step back starts from 0 already; the three before it went 3 to 2, 1 and 0.
    f.Model.SelectLevel(LEVEL_BACK, &level);
    EXPECT_EQ(level, 0) << "no shallower than 0";
}

TEST(DataGraphLevels, RowsStayOnTheirItemsAcrossALevelChange) {
    GraphFixture f;
    f.SetItems(0, FiveItems(0, 1, 0, 1, 0));
    // The cursor is kept as a row, so it has to be worked out again when items drop out: items 1
    // and 3 remain, and item 3 moves from row 3 to row 1.
    f.Model.SetCursorRow(3);  // item 3, marked
    f.Model.SelectLevel(LEVEL_DEEPER, nullptr);
    EXPECT_EQ(f.Model.RowToItem(f.Model.CursorRow()), 3);
    EXPECT_EQ(f.Model.CursorRow(), 1);
}

TEST(DataGraphItems, UnknownIdsAreRefused) {
    GraphFixture f;
    f.SetItems(0, FiveItems(0, 0, 0, 0, 0));
    const GRAPH_ITEM_DEF other = NumericItem(9, "X", 0, 1, 2, 3, 4);
    // These setters look items up by id and return 1 when there is none. Id 2 below is the item at
    // index 1.
    EXPECT_EQ(f.Model.SetItemFlags(99, 1), 1u);
    EXPECT_EQ(f.Model.SetItemTrigger(99, {99, 1, 0, 0}), 1u);
    EXPECT_EQ(f.Model.SetItemFormat(99, other.format), 1u);
    EXPECT_EQ(f.Model.SetItemFlags(2, 0x201), 0u);
    EXPECT_EQ(f.Model.Items()[1].m_nFlags, 0x201u);
    EXPECT_EQ(f.Model.SetItemFormat(2, other.format), 0u);
    EXPECT_EQ(f.Model.Items()[1].m_Format.m_nLowest, 1u);
    EXPECT_EQ(f.Model.Items()[1].m_Format.m_nTop, 4u);
    EXPECT_EQ(f.Model.SetItemTrigger(2, {2, 55, 1, 0}), 0u);
    EXPECT_EQ(f.Model.Items()[1].m_Trigger.level, 55u);
}

TEST(DataGraphTime, RefreshFollowsTheNewestSample) {
    GraphFixture f;
    f.Sink.SampleInfos[0] = SAMPLE_INFO{0, 1234, 0, 0, {0, 0}, {0, 0}};
    f.Sink.SampleInfos[9] = SAMPLE_INFO{9, 7000, 0, 0, {0, 0}, {0, 0}};
    f.Sink.SampleInfos[10] = SAMPLE_INFO{10, 3000, 0, 0, {0, 0}, {0, 0}};
    ASSERT_EQ(f.Model.Refresh(0), 0u);
    EXPECT_EQ(f.Model.FirstTime(), 1234u);
    // The window is 5000 ms long with both ends included, so it ends at 1234 + 4999. On sample 0
    // it starts at that sample's time.
    EXPECT_EQ(f.Model.LastTime(), 6233u);
    ASSERT_EQ(f.Model.Refresh(9), 0u);
    // 7000 lies past the end at 6233, so the window moves just far enough to end on it: 7000 -
    // 4999 = 2001.
    EXPECT_EQ(f.Model.FirstTime(), 2001u);
    EXPECT_EQ(f.Model.LastTime(), 7000u);
    // An older time does not move the window back on a refresh.
    ASSERT_EQ(f.Model.Refresh(10), 0u);
    EXPECT_EQ(f.Model.FirstTime(), 2001u);
    // The sink is told of each refreshed sample, even the last, which leaves the window where it
    // was.
    EXPECT_EQ(f.Sink.Take(),
              (std::vector<std::string>{"OnCursorMoved 1234 6233 0", "OnCursorMoved 2001 7000 9",
                                        "OnCursorMoved 2001 7000 10"}));
}

TEST(DataGraphTime, RefreshPassesTheSinksRefusalAndRepaintsOnMinusOne) {
    GraphFixture f;
    // The sink has no data for sample 5, so its refusal becomes the result. -1 names no sample, so
    // it succeeds without a cursor report.
    EXPECT_EQ(f.Model.Refresh(5), 1u);
    EXPECT_EQ(f.Model.Refresh(-1), 0u);
    EXPECT_TRUE(f.Sink.Take().empty());
}

TEST(DataGraphTime, RefreshInRangeSetUpLeavesTheWindow) {
    GraphFixture f;
    f.SetItems(0, FiveItems(0, 0, 0, 0, 0));
    ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_RANGE | 1), 0u);
    f.Sink.Take();
    // In live view a sample at 90000 would pull the window along; during range set-up it changes
    // nothing and is not reported.
    f.Sink.SampleInfos[3] = SAMPLE_INFO{3, 90000, 0, 0, {0, 0}, {0, 0}};
    EXPECT_EQ(f.Model.Refresh(3), 0u);
    EXPECT_EQ(f.Model.FirstTime(), 0u);
    EXPECT_TRUE(f.Sink.Take().empty());
}

TEST(DataGraphTime, SetTimeRangeChecksTheIndex) {
    GraphFixture f;
    EXPECT_EQ(f.Model.SetTimeRange(1, 500), 0u);
    EXPECT_EQ(f.Model.FirstTime(), 500u);
    EXPECT_EQ(f.Model.LastTime(), 10499u);
    // The -1 in the sample's place says that the window moved without a cursor sample.
    EXPECT_EQ(f.Sink.Take(), (std::vector<std::string>{"OnCursorMoved 500 10499 -1"}));
    EXPECT_EQ(f.Model.SetTimeRange(7, 0), 1u);
    EXPECT_EQ(f.Model.SetTimeRange(-1, 0), 1u);
    // A bad index is refused before anything is stored, so neither the range nor the start changes
    // to the new values.
    EXPECT_EQ(f.Model.RangeIndex(), 1);
    EXPECT_EQ(f.Model.FirstTime(), 500u);
    EXPECT_TRUE(f.Sink.Take().empty());
}

struct ModeCase {
    std::uint32_t mode;
    bool graphColumns;
    std::uint32_t expected;
};

class DataGraphModeRefusal : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DataGraphModeRefusal, GraphViewNeedsColumnsPanesAndARange) {
    const ModeCase c = GetParam();
    CDataGraphModel model;
    FakeSink sink;
    const COLUMN_DEF table[] = {{"Item", 0, 100, COLUMN_CONTENT_NAME}};
    const COLUMN_DEF graph[] = {{"A", 0, 100, 0}, {"B", 0, 50, 0}, {"C", 0, 300, 0}};
    const TIME_RANGE_DEF ranges[] = {{5000, 1000, "%.1f", "%.1f"}};
    model.Init(1, table, c.graphColumns ? graph : nullptr, 1, ranges);
    model.SetSink(0, &sink);
    EXPECT_EQ(model.SetMode(c.mode), c.expected);
    if (c.expected != 0) {
        EXPECT_EQ(model.Mode(), 0u) << "the old mode is kept";
    }
}

// The low four bits are the pane count, and the graph view takes 1 to 4: 0x10 asks for none and
// 0x15 for five. 0x11 fails once the graph columns are left out. 0x25 asks for five panes too but
// passes, because the count is checked only when the graph bit, 0x10, is set.
INSTANTIATE_TEST_SUITE_P(Modes, DataGraphModeRefusal,
                         ::testing::Values(ModeCase{0x11, true, 0}, ModeCase{0x14, true, 0},
                                           ModeCase{0x10, true, 1}, ModeCase{0x15, true, 1},
                                           ModeCase{0x1F, true, 1}, ModeCase{0x11, false, 1},
                                           ModeCase{0x00, false, 0}, ModeCase{0x1000, false, 0},
                                           ModeCase{0x25, false, 0}));

TEST(DataGraphMode, RestartBitMovesTheWindowToItsStartOnlyWhenLive) {
    GraphFixture f;
    f.Model.SetTimeRange(0, 40000);
    f.Sink.Take();
    f.Model.SetMode(DGM_HOLD | DGM_RESTART);
    // On hold the restart request is ignored, so the window stays at 40000.
    EXPECT_EQ(f.Model.FirstTime(), 40000u);
    f.Model.SetMode(DGM_LIVE | DGM_RESTART | DGM_GRAPH | 2);
    EXPECT_EQ(f.Model.FirstTime(), 0u);
    EXPECT_EQ(f.Model.LastTime(), 4999u);
    // DGM_LIVE does not show in the stored mode either; what remains is the graph bit and the pane
    // count.
    EXPECT_EQ(f.Model.Mode(), DGM_GRAPH | 2u) << "the restart request is not kept";
    EXPECT_EQ(f.Sink.Take().back(), "OnCursorMoved 0 4999 -1");
}

TEST(DataGraphMode, RangeSetUpFocusesTheTimeRangeBox) {
    GraphFixture f;
    f.SetItems(0, FiveItems(0, 0, 0, 0, 0));
    // Empties the host's log so that the focus call below is the only entry.
    f.Host.Take();
    f.Model.SetMode(DGM_GRAPH | DGM_RANGE | 1);
    EXPECT_EQ(f.Host.Take(), (std::vector<std::string>{"Focus 3"}));
    EXPECT_EQ(f.Model.TimeAxisHeight(), 16 + 12);
    f.Model.SetMode(0);
    // The time axis belongs to the graph view. Leaving it gives the space back, and rows return
    // from pane height to 20.
    EXPECT_EQ(f.Model.TimeAxisHeight(), 0);
    EXPECT_EQ(f.Model.RowHeight(), 20);
}

// One hundred samples lie 100 ms apart, so sample n is at n * 100 and the last at 9900. The cursor
// starts on sample 50, at 5000, inside a window of 4000 to 8999.
class DataGraphCursor : public Test {
protected:
    DataGraphCursor() : rec_({1}) {
        for (std::uint32_t i = 0; i < 100; ++i) rec_.Append(i * 100, i);
        rec_.Cursor.SetIndex(50);
        f_.Sink.Sets = {&rec_.Cursor};
        f_.Sink.Current = 0;
        f_.Model.SetSink(0, &f_.Sink);
        f_.Model.SetTimeRange(0, 4000);  // 4000 .. 8999
        f_.Sink.Take();
    }
    GraphFixture f_;
    FakeRecording rec_;
};

struct StepCase {
    int how;
    int amount;
    int sample;           // cursor sample reported
    std::uint32_t first;  // window afterwards
};

class DataGraphCursorStep : public DataGraphCursor, public ::testing::WithParamInterface<StepCase> {};

TEST_P(DataGraphCursorStep, MovesACopyAndFollowsWithTheWindow) {
    const StepCase c = GetParam();
    EXPECT_EQ(f_.Model.MoveCursor(CURSOR_KIND_STEP, c.how, c.amount), 0u);
    const std::vector<std::string> log = f_.Sink.Take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "OnCursorMoved " + std::to_string(c.first) + " " + std::to_string(c.first + 4999) +
                          " " + std::to_string(c.sample));
    EXPECT_EQ(rec_.Cursor.GetIndex(), 50) << "the owner's cursor is not moved";
}

// With how 0 the amount is added to sample 50; with 1 it is the sample itself. Both are held to 0
// to 99. Sample 90, at 9000, is past the window, which then ends on it: 9000 - 4999 = 4001. Sample
// 7, at 700, is before the window, which then starts on it. Samples 51 and 40 are inside, and the
// window stays.
INSTANTIATE_TEST_SUITE_P(Steps, DataGraphCursorStep,
                         ::testing::Values(StepCase{0, 1, 51, 4000}, StepCase{0, -10, 40, 4000},
                                           StepCase{0, 40, 90, 4001}, StepCase{0, 1000, 99, 4901},
                                           StepCase{0, -1000, 0, 0}, StepCase{1, 7, 7, 700},
                                           StepCase{1, 500, 99, 4901}, StepCase{1, -5, 0, 0}));

TEST(DataGraphCursorWrapped, AStepFromBeforeTheRetainedDataReachesTheOldestRetainedSample) {
    GraphFixture f;
    FakeRecording rec({1}, 10);
    for (std::uint32_t i = 0; i < 30; ++i) rec.Append(i * 100, i);  // retained: 20..29
    rec.Cursor.SetTime(0, 0);
    // SAMPLE_OLDEST stands for a position before the retained data and is not a sample number, so
    // a step must not simply add to it.
    ASSERT_EQ(rec.Cursor.GetIndex(), SAMPLE_OLDEST);
    f.Sink.Sets = {&rec.Cursor};
    f.Sink.Current = 0;
    f.Model.SetSink(0, &f.Sink);
    f.Sink.Take();
    EXPECT_EQ(f.Model.MoveCursor(CURSOR_KIND_STEP, 0, 1), 0u);
    const std::vector<std::string> log = f.Sink.Take();
    ASSERT_EQ(log.size(), 1u);
    // One step forward lands on 20, the first retained sample, not on 21.
    EXPECT_TRUE(log[0].ends_with(" 20")) << log[0];
}

TEST_F(DataGraphCursor, RefusesUnknownKindsAndAMissingDataSet) {
    EXPECT_EQ(f_.Model.MoveCursor(3, 0, 1), 1u);
    // A how value is checked together with its kind, and one the kind does not have is refused.
    EXPECT_EQ(f_.Model.MoveCursor(1, 2, 1), 1u);
    EXPECT_EQ(f_.Model.MoveCursor(2, 0, 1), 1u);
    // With no current data set there are no samples to move through, so both calls are refused and
    // the sink hears nothing.
    f_.Sink.Current = -1;
    EXPECT_EQ(f_.Model.MoveCursor(1, 0, 1), 1u);
    EXPECT_EQ(f_.Model.MoveCursor(2, 4, 5), 1u);
    EXPECT_TRUE(f_.Sink.Take().empty());
}

TEST_F(DataGraphCursor, ShowTriggerPlacesItInTenthsOfTheWindow) {
    f_.Model.SetTimeRange(1, 0);  // 10000 per screen
    f_.Sink.Take();
    EXPECT_EQ(f_.Model.MoveCursor(CURSOR_KIND_TRIGGER, CURSOR_HOW_SHOW_TRIGGER, 5), 0u);
    EXPECT_TRUE(f_.Sink.Take().empty()) << "no trigger sample: nothing happens";
    f_.Sink.SampleInfos[SAMPLE_MARKED] = SAMPLE_INFO{300, 30000, SAMPLE_FLAG_TRIGGER, 0, {0, 0}, {0, 0}};
    EXPECT_EQ(f_.Model.MoveCursor(CURSOR_KIND_TRIGGER, CURSOR_HOW_SHOW_TRIGGER, 5), 0u);
    // Five tenths of 10000 is 5000, so the window starts that far before the trigger: 30000 - 5000
    // = 25000.
    EXPECT_EQ(f_.Sink.Take(), (std::vector<std::string>{"OnCursorMoved 25000 34999 300"}));
    f_.Sink.SampleInfos[SAMPLE_MARKED].nTime = 3000;
    f_.Model.MoveCursor(CURSOR_KIND_TRIGGER, CURSOR_HOW_SHOW_TRIGGER, 5);
    // 3000 - 5000 would fall below zero, so the start is held at 0 and the trigger sits left of
    // the middle.
    EXPECT_EQ(f_.Sink.Take(), (std::vector<std::string>{"OnCursorMoved 0 9999 300"}));
}

TEST(DataGraphWidth, SumOfTheHeaderAndAfterAResize) {
    GraphFixture f;
    int width = 0;
    f.Model.GetWidth(&width);
    EXPECT_EQ(width, (150 + 28) + (80 + 12) + (50 + 12));
    f.Model.OnHeaderEndTrack(1, 200);
    f.Model.GetWidth(&width);
    EXPECT_EQ(width, (150 + 28) + 200 + (50 + 12));
    // The sink gets the width without the 12-pixel extra, 200 - 12 = 188, while GetWidth counts
    // the column with it.
    EXPECT_EQ(f.Sink.Take(), (std::vector<std::string>{"OnColumnWidth 1 188"}));
}

TEST(DataGraphSink, ReservedArgumentMustBeZero) {
    CDataGraphModel model;
    FakeSink sink;
    // A non-zero first argument is refused before the sink is stored, so Sink stays null.
    EXPECT_EQ(model.SetSink(1, &sink), win::REGDB_E_IIDNOTREG);
    EXPECT_EQ(model.Sink(), nullptr);
    sink.Sets.resize(3);
    EXPECT_EQ(model.SetSink(0, &sink), 0u);
    EXPECT_EQ(model.DataSetCount(), 3);
}

}  // namespace
