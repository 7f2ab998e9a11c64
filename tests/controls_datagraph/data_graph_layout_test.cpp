/*
 * Checks the geometry that the graph model works out: the rows items fall on, column widths, pane
 * heights, scroll bar ranges and the places of the range edits. Apart from the header tests, which
 * drive a bare CDataGraphModel, the tests build a GraphFixture of a given client size, hand it
 * items, set a mode where needed and read the numbers back from its Model. Order matters, since an
 * expected value rests on the state left by the calls before it. The sums share a 20-pixel header,
 * 20-pixel table rows, 16-pixel scroll bars and a 28-pixel time axis.
 */
#include <gtest/gtest.h>

#include "tests/controls_datagraph/graph_test_support.h"

using namespace win;

namespace {

// Ids start at 1 while item indexes start at 0, so the item at index 2 has id 3. Names repeat
// after eight items, but ids stay unique for the tests that ask for 30 or 50.
std::vector<GRAPH_ITEM_DEF> Numeric(int count, std::uint32_t flags = 0) {
    static const char* const names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    std::vector<GRAPH_ITEM_DEF> items;
    for (int i = 0; i < count; ++i)
        items.push_back(NumericItem(static_cast<std::uint32_t>(i + 1), names[i % 8], flags, 0, 100, 0, 100));
    return items;
}

TEST(DataGraphRows, MappingSkipsHiddenItems) {
    GraphFixture f;
    auto items = Numeric(5, 1);
    // At level 1 an item with flags 0 is below the level and gets no row, so indexes 0, 2 and 4
    // fill rows 0, 1 and 2.
    items[1].nFlags = 0;
    items[3].nFlags = 0;
    f.SetItems(1, items);
    std::vector<int> rows;
    for (int i = 0; i < 5; ++i) rows.push_back(f.Model.ItemToRow(i));
    // A hidden item answers with the row of the nearest shown item before it: index 1 gives row 0
    // and index 3 gives row 1.
    EXPECT_EQ(rows, (std::vector<int>{0, 0, 1, 1, 2}));
    EXPECT_EQ(f.Model.RowToItem(0), 0);
    EXPECT_EQ(f.Model.RowToItem(1), 2);
    EXPECT_EQ(f.Model.RowToItem(2), 4);
    // Rows outside 0 to 2 are held to the nearer end: row 7 gives the last shown item and row -1
    // the first.
    EXPECT_EQ(f.Model.RowToItem(7), 4);
    EXPECT_EQ(f.Model.RowToItem(-1), 0);
    EXPECT_EQ(f.Model.RowsHeight(0, 5), 3 * 20);
    EXPECT_EQ(f.Model.RowsHeight(-5, 99), 3 * 20);
}

TEST(DataGraphRows, HiddenFirstItemMapsToTheNextShownRow) {
    GraphFixture f;
    auto items = Numeric(3, 1);
    items[0].nFlags = 0;
    f.SetItems(1, items);
    // Index 0 has no shown item before it, so the lookup falls forward to row 0, which index 1
    // holds.
    EXPECT_EQ(f.Model.ItemToRow(0), 0);
    EXPECT_EQ(f.Model.ItemToRow(2), 1);
}

TEST(DataGraphRows, NothingShownGivesMinusOne) {
    GraphFixture f;
    f.SetItems(2, Numeric(3, 0));
    EXPECT_EQ(f.Model.ShownCount(), 0);
    // With no rows at all there is no end to hold the result to, so both lookups give -1. A caller
    // must test for it before using the result as an index.
    EXPECT_EQ(f.Model.ItemToRow(1), -1);
    EXPECT_EQ(f.Model.RowToItem(0), -1);
}

TEST(DataGraphHeader, CharacterWidthsAndExtras) {
    CDataGraphModel model;
    model.SetMetrics(7, 16);
    // A negative width counts characters and a positive one counts pixels; either way an extra is
    // added on top.
    const COLUMN_DEF narrow[] = {{"Item", 0, -10, COLUMN_CONTENT_NAME | COLUMN_CONTENT_NARROW},
                                 {"V", 0, 30, 2}};
    const COLUMN_DEF wide[] = {{"Item", 0, -10, COLUMN_CONTENT_NAME}, {"V", 0, -2, 2}};
    model.Init(2, wide, nullptr, 0, nullptr);
    // With characters 7 wide, the name column is 10 * 7 + 28 = 98 and the value column 2 * 7 + 12
    // = 26.
    EXPECT_EQ(model.HeaderWidths(), (std::vector<std::int32_t>{98, 26}));
    model.Init(2, narrow, nullptr, 0, nullptr);
    // The narrow flag cuts the name column's extra from 28 to 8, giving 70 + 8 = 78. The pixel
    // width gives 30 + 12 = 42.
    EXPECT_EQ(model.HeaderWidths(), (std::vector<std::int32_t>{78, 42}));
}

TEST(DataGraphHeader, GraphColumnsAreRaisedToTheirMinimum) {
    CDataGraphModel model;
    FakeSink sink;
    model.SetMetrics(8, 16);
    const COLUMN_DEF table[] = {{"Item", 0, 10, 1}};
    const COLUMN_DEF graph[] = {{"Item", 0, 10, 1}, {"S", 0, 1, 0}, {"G", 0, 50, 0}};
    const TIME_RANGE_DEF ranges[] = {{5000, 1000, "%.1f", "%.1f"}};
    model.Init(1, table, graph, 1, ranges);
    model.SetSink(0, &sink);
    ASSERT_EQ(model.SetMode(DGM_GRAPH | 1), 0u);
    // With their extras the columns would be 38, 13 and 62 pixels wide; the graph view's minimums
    // of 80, 40 and 200 replace all three.
    EXPECT_EQ(model.HeaderWidths(), (std::vector<std::int32_t>{80, 40, 200}));
    // A dragged divider is raised the same way and stored without the extra.
    model.OnHeaderEndTrack(2, 120);
    EXPECT_EQ(model.HeaderWidths()[2], 200);
    model.SetMode(0);
    // The table view lacks the 80-pixel minimum, so a drag to 3 stops at the name column's extra
    // of 28.
    model.OnHeaderEndTrack(0, 3);
    EXPECT_EQ(model.HeaderWidths()[0], 28) << "at least the extra";
}

struct PaneCase {
    std::int32_t available;
    int visible;
    std::int32_t height;
};

class DataGraphPanes : public ::testing::TestWithParam<PaneCase> {};

TEST_P(DataGraphPanes, FewerPanesWhenTheWindowIsLow) {
    const PaneCase c = GetParam();
    // Available height = client - header 20 - time axis 28 - horizontal bar 16.
    GraphFixture f(800, c.available + 64);
    f.SetItems(0, Numeric(4));
    // The low bits of the mode ask for four panes; the model may show fewer, but it still accepts
    // the mode.
    ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | 4), 0u);
    EXPECT_EQ(f.Model.VisiblePaneCount(), c.visible);
    EXPECT_EQ(f.Model.RowHeight(), c.height);
    EXPECT_GE(f.Model.RowHeight(), f.Model.MinPaneHeight());
}

// Heights are whole-number divisions of the available height. 500 / 4 = 125 keeps four panes,
// while 400 / 4 = 100 is already too low and gives three of 133. 350 also gives three, 350 / 3 =
// 116, but 250 / 3 = 83 drops to two. The last case shows the floor: one pane stays 100 high
// although only 80 pixels are available.
INSTANTIATE_TEST_SUITE_P(Heights, DataGraphPanes,
                         ::testing::Values(PaneCase{500, 4, 125}, PaneCase{400, 3, 133},
                                           PaneCase{350, 3, 116}, PaneCase{250, 2, 125},
                                           PaneCase{150, 1, 150}, PaneCase{80, 1, 100}));

struct BarCase {
    std::int32_t cx;
    std::int32_t cy;
    int items;
    bool vertical;
    bool horizontal;
};

class DataGraphBars : public ::testing::TestWithParam<BarCase> {};

// One bar can bring on the other by taking 16 pixels. At 332 x 140, six rows need exactly 20 + 120
// = 140 and no bar shows; a seventh needs 160, and the vertical bar then leaves 316 of the 332
// pixels. At 300 x 130 it runs the other way: five rows need 120, but the horizontal bar leaves
// only 114.
TEST_P(DataGraphBars, ScrollBarsShowWhenContentDoesNotFit) {
    const BarCase c = GetParam();
    GraphFixture f(c.cx, c.cy);
    f.SetItems(0, Numeric(c.items));
    EXPECT_EQ(f.Model.VScroll().visible, c.vertical);
    EXPECT_EQ(f.Model.HScroll().visible, c.horizontal);
    if (c.vertical && c.horizontal) {
        EXPECT_EQ(f.Model.HScroll().rect.right, c.cx - 16) << "the horizontal bar ends at the vertical one";
        EXPECT_EQ(f.Model.VScroll().rect.bottom, c.cy - 16);
    }
}

// Content: 332 pixels wide, 20 per row below a 20-pixel header.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DataGraphBars,
    ::testing::Values(BarCase{800, 600, 5, false, false}, BarCase{800, 600, 30, true, false},
                      BarCase{300, 600, 5, false, true}, BarCase{340, 600, 5, false, false},
                      BarCase{340, 600, 40, true, true}, BarCase{300, 130, 5, true, true},
                      BarCase{332, 140, 6, false, false}, BarCase{332, 140, 7, true, true}));

class DataGraphScrolling : public ::testing::Test {
protected:
    DataGraphScrolling() : f_(800, 600) { f_.SetItems(0, Numeric(50)); }
    GraphFixture f_;  // 50 rows of 20: 1000 pixels in a page of 600 - 20 - 16
};

TEST_F(DataGraphScrolling, VerticalRequests) {
    // The range is the last pixel, 1000 - 1, as Win32 scroll bars count it, not the content
    // height.
    EXPECT_EQ(f_.Model.VScroll().range, 999);
    EXPECT_EQ(f_.Model.VScroll().page, 564);
    f_.Model.OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(f_.Model.FirstRow(), 1);
    EXPECT_EQ(f_.Model.VScroll().pos, 20);
    f_.Model.OnVScroll(SB_LINEUP, 0);
    f_.Model.OnVScroll(SB_LINEUP, 0);
    EXPECT_EQ(f_.Model.FirstRow(), 0);
    f_.Model.OnVScroll(SB_PAGEDOWN, 0);
    // The bottom position counts a row that is partly in view: 564 / 20 rounds up to 29 rows, so
    // the first is 50 - 29 = 21.
    EXPECT_EQ(f_.Model.FirstRow(), 21) << "past the end goes to the bottom";
    f_.Model.OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(f_.Model.FirstRow(), 21) << "no line down once the last row shows";
    f_.Model.OnVScroll(SB_PAGEUP, 0);
    EXPECT_EQ(f_.Model.FirstRow(), 0);
    f_.Model.OnVScroll(SB_THUMBPOSITION, 205);
    // A thumb position is in pixels and is cut down to a whole row: 205 / 20 = 10.
    EXPECT_EQ(f_.Model.FirstRow(), 10);
    f_.Model.OnVScroll(SB_THUMBTRACK, 400);
    EXPECT_EQ(f_.Model.FirstRow(), 10) << "tracking is ignored";
    f_.Model.OnVScroll(SB_BOTTOM, 0);
    EXPECT_EQ(f_.Model.FirstRow(), 21);
    f_.Model.OnVScroll(SB_TOP, 0);
    EXPECT_EQ(f_.Model.FirstRow(), 0);
}

TEST_F(DataGraphScrolling, GrowingTheWindowPullsTheFirstRowBack) {
    f_.Model.OnVScroll(SB_BOTTOM, 0);
    f_.Model.Resize(800, 900);
    EXPECT_EQ(f_.Model.FirstRow(), 6);  // 864 pixels of rows: 44 rows from row 6 on
}

TEST_F(DataGraphScrolling, CursorInSightBottomAndTopAligned) {
    f_.Model.SetCursorRow(40);
    f_.Model.KeepCursorInSight(true);
    // Bottom alignment counts whole rows only, 564 / 20 = 28, so rows 13 to 40 are in view with
    // the cursor on the last.
    EXPECT_EQ(f_.Model.FirstRow(), 40 - 28 + 1);
    f_.Model.SetCursorRow(45);
    f_.Model.KeepCursorInSight(false);
    // With false the cursor row goes to the top, even past row 21, where the scroll requests stop.
    EXPECT_EQ(f_.Model.FirstRow(), 45);
    f_.Model.SetCursorRow(3);
    f_.Model.KeepCursorInSight(true);
    // Row 3 is above the view, so it is aligned to the top although bottom alignment was asked
    // for.
    EXPECT_EQ(f_.Model.FirstRow(), 3);
    f_.Model.SetCursorRow(-4);
    f_.Model.KeepCursorInSight(true);
    EXPECT_EQ(f_.Model.CursorRow(), 0);
}

TEST(DataGraphHScroll, MovesTheHeaderWithTheColumnsAndStaysInRange) {
    GraphFixture f(200, 600);
    f.SetItems(0, Numeric(3));
    ASSERT_TRUE(f.Model.HScroll().visible);
    EXPECT_EQ(f.Model.HScroll().page, 200);
    f.Model.OnHScroll(SB_LINEDOWN, 0);
    // A line is 8 pixels here, not a row or a column. The header child moves left by the same
    // amount, which keeps the headings over their columns.
    EXPECT_EQ(f.Model.HScroll().pos, 8);
    EXPECT_EQ(f.Model.HeaderChild().rect.left, -8);
    f.Model.OnHScroll(SB_PAGEDOWN, 0);
    // The content is 332 wide and the page 200, so the last position is 132; 8 + 200 is held to
    // it.
    EXPECT_EQ(f.Model.HScroll().pos, 132) << "end = range - page + 1";
    f.Model.OnHScroll(SB_THUMBPOSITION, 5000);
    EXPECT_EQ(f.Model.HScroll().pos, 132);
    f.Model.OnHScroll(SB_PAGEUP, 0);
    EXPECT_EQ(f.Model.HScroll().pos, 0);
    f.Model.OnHScroll(SB_BOTTOM, 0);
    EXPECT_EQ(f.Model.HScroll().pos, 132);
    f.Model.Resize(800, 600);
    EXPECT_FALSE(f.Model.HScroll().visible);
    // The position must return to 0 when the bar goes, or the columns would stay shifted with no
    // bar to bring them back.
    EXPECT_EQ(f.Model.HScroll().pos, 0);
}

struct PlotFitCase {
    std::int32_t cx;
    std::int32_t plot;  // the plot column's width; 0: what is left beside the other columns
    bool horizontal;
};

class DataGraphPlotFit : public ::testing::TestWithParam<PlotFitCase> {};

// A wide scale column takes its room from the plot column, not from the
// window: the graph view gets no horizontal bar while the plot keeps its minimum.
TEST_P(DataGraphPlotFit, PlotColumnGivesWayToAWideScaleColumn) {
    const PlotFitCase c = GetParam();
    GraphFixture f(800, 600);
    f.SetItems(0, Numeric(30));
    ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_LIVE | 4), 0u);
    f.Model.OnHeaderEndTrack(1, 300);
    f.Model.Resize(c.cx, 600);
    // The vertical bar must be there, because the widths below are worked out with its 16 pixels
    // taken off.
    ASSERT_TRUE(f.Model.VScroll().visible);
    const std::vector<std::int32_t>& widths = f.Model.HeaderWidths();
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[1], 300);
    // At 800 this leaves 800 - 16 - 178 - 300 = 306 for the plot. At 906 it leaves exactly 412,
    // the full width, which 1200 does not exceed. At 600 only 106 would be left, so the plot stops
    // at 200 and the horizontal bar appears.
    const std::int32_t left = c.cx - 16 - widths[0] - widths[1];
    EXPECT_EQ(widths[2], c.plot != 0 ? c.plot : left);
    EXPECT_EQ(f.Model.HScroll().visible, c.horizontal);
}

// Fixture columns: item 150 + 28, scale dragged to 300, plot 400 + 12 (at least 200).
INSTANTIATE_TEST_SUITE_P(Widths, DataGraphPlotFit,
                         ::testing::Values(PlotFitCase{800, 0, false}, PlotFitCase{906, 412, false},
                                           PlotFitCase{1200, 412, false}, PlotFitCase{600, 200, true}));

TEST(DataGraphRangeSetUp, EditsSpinsAndTheTimeRangeBoxArePlaced) {
    GraphFixture f(800, 600);
    const char* const states[] = {"Off", "On"};
    f.SetItems(0, {NumericItem(1, "Speed", 0, 0, 255, 10, 100), StateItem(2, "Switch", 0, {0, 1}, states),
                   NumericItem(3, "Load", 0, 0, 100, 0, 100)});
    ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_RANGE | 2), 0u);
    // Two panes of (600 - 64) / 2 = 268.
    ASSERT_EQ(f.Model.RowHeight(), 268);
    // Edits and spins come in pairs for each pane: 2 * pane is the upper limit and 2 * pane + 1
    // the lower.
    const DG_EDIT& top = f.Model.Edit(0);
    const DG_EDIT& bottom = f.Model.Edit(1);
    EXPECT_TRUE(top.visible);
    EXPECT_EQ(top.itemId, 1u);
    EXPECT_EQ(top.text, "100");
    EXPECT_EQ(bottom.text, "10");
    // The edit takes 56 pixels and its spin the next 16. Both edits are 20 high and keep 4 pixels
    // from the pane's upper or lower edge.
    EXPECT_EQ(top.rect, (CTRL_RECT{178, 24, 178 + 72 - 16, 44}));
    EXPECT_EQ(bottom.rect, (CTRL_RECT{178, 20 + 268 - 24, 178 + 72 - 16, 20 + 268 - 4}));
    EXPECT_EQ(f.Model.Spin(0).rect, (CTRL_RECT{234, 24, 250, 44}));
    // Each spin is bounded by the other limit, so the two cannot cross: the upper runs from 10 to
    // the item's highest 255, the lower from its lowest 0 up to 100.
    EXPECT_EQ(f.Model.Spin(0).min, 10);
    EXPECT_EQ(f.Model.Spin(0).max, 255);
    EXPECT_EQ(f.Model.Spin(1).min, 0);
    EXPECT_EQ(f.Model.Spin(1).max, 100);
    // The state item's pane has no edits.
    EXPECT_EQ(f.Model.Edit(2).itemId, 2u);
    EXPECT_FALSE(f.Model.Edit(2).visible);
    EXPECT_FALSE(f.Model.Spin(3).visible);
    for (int n = 4; n < 8; ++n) EXPECT_FALSE(f.Model.Edit(n).visible) << n;
    const DG_COMBO& box = f.Model.TimeRangeBox();
    EXPECT_TRUE(box.visible);
    EXPECT_EQ(box.selection, 0);
    // The box sits in the 28-pixel time axis below the panes, from 558 to 582, with 2 pixels free
    // above and below.
    EXPECT_EQ(box.rect, (CTRL_RECT{0, 20 + 2 * 268 + 2, 160, 20 + 2 * 268 + 26}));

    // Scrolling one pane down brings the third item into the second pane.
    f.Model.OnVScroll(SB_LINEDOWN, 0);
    // Edits belong to panes, not to items, so after a scroll the same edit number stands for
    // another item.
    EXPECT_EQ(f.Model.Edit(0).itemId, 2u);
    EXPECT_EQ(f.Model.Edit(2).itemId, 3u);
    EXPECT_TRUE(f.Model.Edit(2).visible);

    f.Model.SetMode(DGM_GRAPH | DGM_HOLD | 2);
    EXPECT_FALSE(f.Model.Edit(2).visible);
    EXPECT_FALSE(f.Model.TimeRangeBox().visible);
}

// A range edit is sized from the widest limit its item can show, so a wide
// value is never cut: the value column widens to hold the edit and its spin.
TEST(DataGraphRangeSetUp, EditsAreAsWideAsTheWidestLimitText) {
    GraphFixture f(800, 600);
    f.Host.EditCharWidth = 9;
    f.SetItems(
        0, {NumericItem(1, "Code", 0, 0, 4000000000u, 0, 100), NumericItem(2, "Load", 0, 0, 100, 0, 100)});
    ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | DGM_RANGE | 2), 0u);
    // The texts on show are short, such as 100, so an edit sized from its current text would be
    // too narrow once the limit is raised. The larger item sets the width for the edits of both
    // panes.
    const std::int32_t widest = f.Host.EditWidthFor(f.Model.ValueText(1, 4000000000u));
    for (int n = 0; n < 4; ++n) {
        const DG_EDIT& edit = f.Model.Edit(n);
        ASSERT_TRUE(edit.visible) << n;
        EXPECT_GE(edit.rect.Width(), widest) << n;
        EXPECT_GE(edit.rect.Width(), f.Host.EditWidthFor(edit.text)) << n;
        // The spin button stays inside the value column.
        EXPECT_EQ(f.Model.Spin(n).rect.right, f.Model.HeaderWidths()[0] + f.Model.HeaderWidths()[1]) << n;
    }
}

}  // namespace
