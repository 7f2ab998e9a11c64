#include "controls/datagraph/data_graph_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "controls/datagraph/recording_graph_canvas.h"
#include "tests/controls_datagraph/graph_test_support.h"

namespace {

using Strings = std::vector<std::string>;

TEST(PatternLine, TwoOnTwoOffFromTheStart) {
    const auto runs = PatternRuns(10, 0, 0xCCCC);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].begin, 0);
    EXPECT_EQ(runs[0].end, 2);
    EXPECT_EQ(runs[1].begin, 4);
    EXPECT_EQ(runs[1].end, 6);
    EXPECT_EQ(runs[2].begin, 8);
    EXPECT_EQ(runs[2].end, 9);
    const auto solid = PatternRuns(0, 40, 0xFFFF);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(solid[0].end, 39);
    EXPECT_TRUE(PatternRuns(5, 6, 0xFFFF).empty());
}

struct YCase {
    std::uint32_t bottom;
    std::uint32_t top;
    std::int64_t value;
    std::int32_t y;
};

class GraphValueY : public ::testing::TestWithParam<YCase> {};

TEST_P(GraphValueY, ScaleMapsIntoThePlot) {
    const YCase c = GetParam();
    CValueFormat format;
    format.m_nBottom = c.bottom;
    format.m_nTop = c.top;
    EXPECT_EQ(CDataGraphPainter::ValueY({0, 10, 50, 111}, format, c.value), c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Values, GraphValueY,
    ::testing::Values(YCase{0, 100, 100, 10}, YCase{0, 100, 0, 110}, YCase{0, 100, 50, 60},
                      YCase{0, 100, 200, -90},
                      // Four-byte items do not overflow; an empty scale does not divide by zero.
                      YCase{0, 0xFFFFFFFF, 0xFFFFFFFF, 10}, YCase{0, 0xFFFFFFFF, 0, 110},
                      YCase{0, 0xFFFFFFFF, 0x80000000, 60}, YCase{0xFFFFFFFF, 0, 0xFFFFFFFF, 110},
                      YCase{7, 7, 7, 60}, YCase{7, 7, 0xFFFFFFFF, 60}));

// A model whose window is 0 .. 100, so that x = plot left + time in a
// 101-pixel-wide plot, with one live recording of channel 1.
class GraphPane : public ::testing::Test {
protected:
    GraphPane() : live_({1}) {
        const COLUMN_DEF table[] = {{"Item", 0, 100, COLUMN_CONTENT_NAME}};
        const COLUMN_DEF graph[] = {{"Item", 0, 100, 1}, {"Scale", 0, 60, 0}, {"Graph", 0, 300, 0}};
        const TIME_RANGE_DEF ranges[] = {
            {101, 1000, "%.1f s", "%.1f"}, {10000, 1000, "%.3f s", "%.1f"}, {1, 1000, "%.1f s", "%.1f"}};
        model_.SetMetrics(8, 16);
        model_.Init(1, table, graph, 3, ranges);
        live_.Cursor.m_crColour = 0x0000FF;
        sink_.Sets = {&live_.Cursor};
        sink_.Current = 0;
        model_.SetSink(0, &sink_);
        model_.SetTimeRange(0, 0);
    }
    void SetItem(const GRAPH_ITEM_DEF& def) { model_.SetItems(0, 1, &def); }
    Strings Draw(const CTRL_RECT& plot, GraphLabels* labelsOut = nullptr,
                 std::int32_t* triggerOut = nullptr) {
        CRecordingGraphCanvas canvas({-1000, -1000, 5000, 5000});
        CDataGraphPainter painter(model_, canvas, {16, 120, 28}, false);
        GraphLabels labels;
        std::int32_t trigger = 0;
        painter.DrawGraphPane(plot, model_.Items()[0], labels, &trigger);
        if (labelsOut) *labelsOut = labels;
        if (triggerOut) *triggerOut = trigger;
        return canvas.Calls();
    }
    static Strings Only(const Strings& calls, std::initializer_list<const char*> prefixes) {
        Strings out;
        for (const std::string& call : calls)
            for (const char* prefix : prefixes)
                if (call.rfind(prefix, 0) == 0) out.push_back(call);
        return out;
    }
    CDataGraphModel model_;
    FakeSink sink_;
    FakeRecording live_;
};

TEST_F(GraphPane, TracePointsFollowTimeAndValue) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 0, 100));
    for (std::uint32_t t = 0; t <= 40; t += 10) live_.Append(t, t * 2);
    const Strings calls = Only(Draw({0, 0, 101, 101}), {"MoveTo", "LineTo", "Pen"});
    EXPECT_EQ(calls, (Strings{"Pen #0000FF w1 solid", "MoveTo 0,100", "LineTo 10,80", "LineTo 20,60",
                              "LineTo 30,40", "LineTo 40,20"}));
}

TEST_F(GraphPane, GridFrameAndNoTriggerWithoutTheFlag) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 0, 100));
    std::int32_t trigger = 0;
    const Strings calls = Draw({0, 0, 101, 101}, nullptr, &trigger);
    EXPECT_EQ(trigger, static_cast<std::int32_t>(DG_NO_TRIGGER_Y));
    const Strings h = Only(calls, {"HPattern"});
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0], "HPattern 0..101 @20 0xcccc #808080 sys5");
    EXPECT_EQ(Only(calls, {"VPattern"}).size(), 9u);
    EXPECT_EQ(Only(calls, {"VPattern"})[4], "VPattern 0..101 @50 0xcccc #808080 sys5");
    EXPECT_EQ(Only(calls, {"FrameRect"}), (Strings{"FrameRect 0,0,101,101 #808080"}));
}

TEST_F(GraphPane, ManySamplesDrawAtMostFourPointsPerPixelColumn) {
    SetItem(NumericItem(1, "A", 0, 0, 1000, 0, 1000));
    model_.SetTimeRange(1, 0);  // 10000 per screen over 101 pixels
    for (std::uint32_t t = 0; t < 10000; ++t) live_.Append(t, t % 2 ? 1000 : 0);
    const Strings calls = Only(Draw({0, 0, 101, 101}), {"MoveTo", "LineTo"});
    EXPECT_LE(calls.size(), 4u * 101u);
    EXPECT_GE(calls.size(), 101u);
    // Every column spans the full range of its values.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "LineTo 50,0"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "LineTo 50,100"), calls.end());
}

TEST_F(GraphPane, ComparisonTracesFollowTheirTimeOffsetAndTheCurrentSetIsLastAndWide) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 0, 100));
    FakeRecording other({1});
    other.Cursor.m_crColour = 0x00FF00;
    for (std::uint32_t t = 0; t <= 20; t += 10) {
        live_.Append(t, 0);
        other.Append(t, 100);
    }
    other.Cursor.SetTimeOffset(50);
    sink_.Sets = {&live_.Cursor, &other.Cursor};
    sink_.Current = 1;
    sink_.CurrentIndexAnswer = 1;
    model_.SetSink(0, &sink_);
    const Strings calls = Only(Draw({0, 0, 101, 101}), {"MoveTo", "LineTo", "Pen"});
    EXPECT_EQ(calls, (Strings{"Pen #0000FF w1 solid", "MoveTo 0,100", "LineTo 10,100", "LineTo 20,100",
                              "Pen #00FF00 w2 solid", "MoveTo 50,0", "LineTo 60,0", "LineTo 70,0"}));
}

TEST_F(GraphPane, TracesStartBeforeTheWindowAndStopAfterIt) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 0, 100));
    for (std::uint32_t t = 0; t <= 300; t += 40) live_.Append(t, 50);
    model_.SetTimeRange(0, 100);  // 100 .. 200
    const Strings calls = Only(Draw({0, 0, 101, 101}), {"MoveTo", "LineTo"});
    // The sample at 80 before the window, the ones inside, and the first one after it.
    EXPECT_EQ(calls,
              (Strings{"MoveTo -20,50", "LineTo 20,50", "LineTo 60,50", "LineTo 100,50", "LineTo 140,50"}));
}

TEST_F(GraphPane, ADataSetAfterTheWindowDrawsNoLine) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 0, 100));
    live_.Append(0, 10);
    live_.Append(500, 10);
    live_.Cursor.SetTimeOffset(1000);
    const Strings calls = Only(Draw({0, 0, 101, 101}), {"LineTo"});
    EXPECT_TRUE(calls.empty());
}

TEST_F(GraphPane, TriggerMarksLevelLineAndCursorLine) {
    GRAPH_ITEM_DEF def = NumericItem(1, "A", GRAPH_FLAG_TRIGGER, 0, 100, 0, 100);
    SetItem(def);
    model_.SetItemTrigger(1, {1, 25, 0, 0});
    live_.Append(0, 1);
    live_.Append(30, 2, SAMPLE_FLAG_TRIGGER);
    live_.Append(60, 3);
    live_.Cursor.SetIndex(2);
    model_.SetMode(DGM_GRAPH | DGM_HOLD | 1);
    std::int32_t trigger = 0;
    const Strings calls = Draw({0, 0, 101, 101}, nullptr, &trigger);
    EXPECT_EQ(trigger, 75);
    EXPECT_EQ(Only(calls, {"HPattern 0..101 @75"}), (Strings{"HPattern 0..101 @75 0xcccc #008000 sys5"}));
    EXPECT_EQ(Only(calls, {"VPattern 0..101 @30 0xcccc #008000"}),
              (Strings{"VPattern 0..101 @30 0xcccc #008000 sys5"}));
    EXPECT_EQ(Only(calls, {"VPattern 0..101 @0 0xcccc #008000", "VPattern 0..101 @60 0xcccc #008000"}),
              Strings{})
        << "only the marked sample";
    const Strings tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail, (Strings{"Pen #FF0000 w1 solid", "MoveTo 60,0", "LineTo 60,101", "PopClip"}));
}

TEST_F(GraphPane, MinAndMaxLinesInTheCurrentSetsColour) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 0, 100));
    live_.Append(0, 20);
    live_.Append(10, 80);
    model_.SetMode(DGM_GRAPH | 1);
    model_.OnCommand(DG_CMD_MINMAX, 0);
    const Strings calls = Draw({0, 0, 101, 101});
    const auto pen = std::find(calls.begin(), calls.end(), "Pen #0000FF w1 dash");
    ASSERT_NE(pen, calls.end());
    EXPECT_EQ(Strings(pen + 1, pen + 5),
              (Strings{"MoveTo 0,80", "LineTo 101,80", "MoveTo 0,20", "LineTo 101,20"}));
}

TEST_F(GraphPane, NumericLabelsAreTheBoundsTexts) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 5, 95));
    GraphLabels labels;
    Draw({0, 10, 101, 111}, &labels);
    EXPECT_EQ(labels[0].y, 10);
    EXPECT_EQ(labels[0].text, "95");
    EXPECT_EQ(labels[1].y, 111 - 16);
    EXPECT_EQ(labels[1].text, "5");
    EXPECT_EQ(labels[2].y, -1);
}

TEST_F(GraphPane, StateLabelsDropTheMiddleOnesWhenTheyOverlap) {
    const char* const texts[] = {"S0", "S1", "S2", "S3"};
    SetItem(StateItem(1, "St", 0, {0, 1, 2, 3}, texts));
    GraphLabels labels;
    Draw({0, 0, 101, 40}, &labels);
    EXPECT_EQ(labels[0].text, "S0");
    EXPECT_EQ(labels[0].y, 40 - 16);
    EXPECT_EQ(labels[1].y, -1);
    EXPECT_EQ(labels[2].y, -1);
    EXPECT_EQ(labels[3].text, "S3");
    EXPECT_EQ(labels[3].y, 0);
    Draw({0, 0, 101, 301}, &labels);
    EXPECT_EQ(labels[1].y, 200 - 8);
    EXPECT_EQ(labels[2].y, 100 - 8);
}

TEST_F(GraphPane, StateTracesUseTheConvertedValue) {
    const char* const texts[] = {"Off", "On"};
    SetItem(StateItem(1, "St", 0, {0, 1}, texts));
    sink_.ValueOf = [](std::uint32_t raw) { return raw == 0x55 ? 1.9 : 0.0; };
    live_.Append(0, 0);
    live_.Append(10, 0x55);
    const Strings calls = Only(Draw({0, 0, 101, 101}), {"MoveTo", "LineTo"});
    EXPECT_EQ(calls, (Strings{"MoveTo 0,100", "LineTo 10,0"}));
}

TEST_F(GraphPane, AnEmptyWindowFillsThePlotOnly) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 0, 100));
    live_.Append(0, 10);
    model_.SetTimeRange(2, 50);  // one time unit: first = last
    GraphLabels labels;
    const Strings calls = Draw({0, 0, 101, 101}, &labels);
    EXPECT_EQ(calls, (Strings{"FillRect 0,0,101,101 sys5"}));
    EXPECT_EQ(labels[0].y, -1);
}

TEST_F(GraphPane, AClippedPlotStillLabelsItsScale) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 0, 100));
    CRecordingGraphCanvas canvas({0, 0, 50, 50});
    CDataGraphPainter painter(model_, canvas, {16, 120, 28}, false);
    GraphLabels labels;
    std::int32_t trigger = 0;
    painter.DrawGraphPane({0, 200, 101, 301}, model_.Items()[0], labels, &trigger);
    EXPECT_TRUE(canvas.Calls().empty());
    EXPECT_EQ(labels[0].text, "100");
}

Strings Texts(const Strings& calls) {
    Strings out;
    for (const std::string& call : calls) {
        if (call.rfind("DrawText '", 0) != 0) continue;
        out.push_back(call.substr(10, call.find('\'', 10) - 10));
    }
    return out;
}

TEST_F(GraphPane, TimeAxisLabelsAndTheirOverlap) {
    SetItem(NumericItem(1, "A", 0, 0, 100, 0, 100));
    ASSERT_EQ(model_.SetMode(DGM_GRAPH | 1), 0u);
    model_.SetTimeRange(1, 0);
    CRecordingGraphCanvas narrow({0, 0, 2000, 100});
    CDataGraphPainter(model_, narrow, {16, 120, 28}, false).DrawTimeAxis({0, 0, 512, 28});
    EXPECT_EQ(Texts(narrow.Calls()), (Strings{"1.000 s", "0.0", "10.0"}));
    model_.OnHeaderEndTrack(2, 812);
    CRecordingGraphCanvas wide({0, 0, 2000, 100});
    CDataGraphPainter(model_, wide, {16, 120, 28}, false).DrawTimeAxis({0, 0, 1012, 28});
    EXPECT_EQ(Texts(wide.Calls()), (Strings{"1.000 s", "0.0", "10.0", "1.0", "2.0", "3.0", "4.0", "5.0",
                                            "6.0", "7.0", "8.0", "9.0"}));
    // Label 5 is centred on its division in a box as wide as the scale column.
    EXPECT_EQ(wide.CallsStartingWith("DrawText '5.0'"), (Strings{"DrawText '5.0' 569,0,641,28 0x825"}));
}

TEST(TimeRangeText, DictionaryFormatsGoThroughTheCheckedFormatter) {
    EXPECT_EQ(CTimeRange({10000, 1000, "%.2f sec", "%.0f"}).Title(), "1.00 sec");
    EXPECT_EQ(CTimeRange({10000, 1000, "%.2f sec", "%.0f"}).Division(10), "10");
    EXPECT_EQ(CTimeRange({10000, 1000, "%s sec", "%n"}).Title(), "1.0");
    EXPECT_EQ(CTimeRange({10000, 1000, "%s sec", "%n"}).Division(3), "3.0");
    EXPECT_EQ(CTimeRange({10000, 1000, nullptr, nullptr}).Division(3), "3.0");
    EXPECT_EQ(CTimeRange({10000, 0, "%.1f", "%.1f"}).Title(), "1000.0");
}

TEST(TablePaint, RowsShowNameValueAndUnitOrOnlyTheName) {
    GraphFixture f;
    f.Sink.Values[1] = 42;
    f.SetItems(
        0, {NumericItem(1, "A", 0, 0, 100, 0, 100), NumericItem(2, "B", GRAPH_FLAG_CHECKED, 0, 100, 0, 100)});
    CRecordingGraphCanvas canvas({0, 0, 800, 600});
    f.Model.Paint(canvas);
    EXPECT_EQ(Texts(canvas.Calls()), (Strings{"A", "42", "rpm", "B"}));
    const Strings& calls = canvas.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FillRect 0,20,332,40 sys4"), calls.end())
        << "the cursor row without the focus";
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawText 'A' 28,22,174,38 0x8824"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawText '42' 184,22,264,38 0x8826"), calls.end());
    EXPECT_EQ(canvas.CallsStartingWith("Icon"), (Strings{"Icon 0 4,22 blended", "Icon 3 4,42"}));
}

// A live sample repaints what it changes: in the table the values and units;
// in the graph view the value lines and the plots, and the whole name and
// value cell only while the name was not painted at its place yet. Names
// outside the repainted parts, icons, scales and the time axis are not drawn again.
TEST(LivePaint, ASampleRedrawsOnlyWhatItChanges) {
    GraphFixture f;
    f.Sink.Values[1] = 42;
    f.SetItems(0, {NumericItem(1, "Speed", 0, 0, 100, 0, 100)});
    struct Case {
        std::uint32_t mode;
        bool paintedBefore;
        Strings drawn;
    };
    for (const Case& c : {Case{0, false, {"42", "rpm"}}, Case{DGM_GRAPH | 1, false, {"Speed", "42 rpm"}},
                          Case{DGM_GRAPH | 1, true, {"42 rpm"}}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(f.Model.SetMode(c.mode), 0u);
        if (c.paintedBefore) {
            CRecordingGraphCanvas whole({0, 0, 800, 600});
            f.Model.Paint(whole);
        }
        Strings texts;
        for (const CTRL_RECT& part : f.Model.LiveParts()) {
            CRecordingGraphCanvas canvas(part);
            f.Model.Paint(canvas);
            for (const std::string& t : Texts(canvas.Calls())) texts.push_back(t);
        }
        EXPECT_EQ(texts, c.drawn);
    }
}

TEST(TablePaint, NoItemsPaintNothing) {
    GraphFixture f;
    CRecordingGraphCanvas canvas({0, 0, 800, 600});
    f.Model.Paint(canvas);
    EXPECT_TRUE(canvas.Calls().empty());
}

TEST(GraphPaint, ValueLinesShowTheValueOrStars) {
    GraphFixture f;
    f.Host.Focus = true;
    f.Sink.Values[1] = 42;
    f.SetItems(0, {NumericItem(1, "Speed", 0, 0, 100, 0, 100), NumericItem(2, "Load", 0, 0, 100, 0, 100)});
    ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | 2), 0u);
    CRecordingGraphCanvas canvas({0, 0, 800, 600});
    f.Model.Paint(canvas);
    const Strings texts = Texts(canvas.Calls());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "42 rpm"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "***"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "5.0"), texts.end()) << "the time axis is drawn";
    const Strings& calls = canvas.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetTextColor sys14"), calls.end()) << "highlighted name";
}

TEST(Pagination, PagesTakeRowsThatStayBelowTheirHeight) {
    using Pages = std::vector<std::pair<int, int>>;
    EXPECT_EQ(PaginateRows(10, 20, 20, 100, 100), (Pages{{0, 3}, {3, 6}, {6, 9}, {9, 10}}));
    EXPECT_EQ(PaginateRows(10, 20, 20, 100, 200), (Pages{{0, 3}, {3, 10}}));
    EXPECT_EQ(PaginateRows(0, 20, 20, 100, 100), (Pages{}));
    // A row taller than a page still makes progress: one row per page.
    EXPECT_EQ(PaginateRows(3, 500, 28, 100, 100), (Pages{{0, 1}, {1, 2}, {2, 3}}));
}

TEST(Printing, MeasureAndDrawPagesOfTheTable) {
    GraphFixture f;
    std::vector<GRAPH_ITEM_DEF> items;
    static const char* const names[] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"};
    for (std::uint32_t i = 0; i < 3; ++i) items.push_back(NumericItem(i + 1, names[i], 0, 0, 1, 0, 1));
    f.SetItems(0, items);
    const CTRL_RECT pages[2] = {{10, 10, 500, 210}, {10, 10, 500, 210}};
    PRINT_STATE state{0, 0, 1, 1, 1, 0};
    CRecordingGraphCanvas dc({0, 0, 1000, 1000});
    EXPECT_EQ(f.Model.Measure(&dc, &state, pages), 0u);
    EXPECT_EQ(state.lastPage, 1u);
    EXPECT_EQ(f.Model.DrawToDC(&dc, &state, pages), 0u);
    EXPECT_EQ(state.continuePrinting, 0u);
    EXPECT_EQ(dc.CallsStartingWith("DrawEdge").size(), 3u) << "the header cells";

    items.clear();
    for (std::uint32_t i = 0; i < 10; ++i) items.push_back(NumericItem(i + 1, names[i], 0, 0, 1, 0, 1));
    f.SetItems(0, items);
    f.Model.Measure(&dc, &state, pages);
    EXPECT_EQ(state.lastPage, 2u);  // eight rows below a 20-pixel header in 200 pixels
    state.currentPage = 2;
    dc.Clear();
    f.Model.DrawToDC(&dc, &state, pages);
    EXPECT_EQ(state.continuePrinting, 0u);
    EXPECT_EQ(Texts(dc.Calls()), (Strings{"Item", "Value", "Unit", "R8", "R9"}));
    EXPECT_TRUE(dc.CallsStartingWith("Icon 0 14,32 blended").empty()) << "nothing is highlighted on paper";
    state.currentPage = 1;
    f.Model.DrawToDC(&dc, &state, pages);
    EXPECT_EQ(state.continuePrinting, 1u);
}

// A printed cell is as wide as its text in the printer's font: a long value
// or name is never cut, whatever the column's width on the screen.
TEST(Printing, TableColumnsHoldTheirWidestTextWhole) {
    GraphFixture f;
    f.Sink.Values[1] = 4000000000u;
    f.Sink.Values[2] = 7;
    f.Sink.Decimals = 3;
    f.SetItems(0, {NumericItem(1, "Open loop (driving, with a long name)", 0, 0, 100, 0, 100),
                   NumericItem(2, "B", 0, 0, 100, 0, 100)});
    const CTRL_RECT pages[2] = {{10, 10, 1500, 810}, {10, 10, 1500, 810}};
    PRINT_STATE state{0, 0, 1, 1, 1, 0};
    CRecordingGraphCanvas dc({0, 0, 2000, 1000});
    ASSERT_EQ(f.Model.DrawToDC(&dc, &state, pages), 0u);
    const Strings texts = dc.CallsStartingWith("DrawText ");
    ASSERT_FALSE(texts.empty());
    for (const std::string& call : texts) {
        const std::size_t open = call.find('\'');
        const std::size_t close = call.rfind('\'');
        const std::string text = call.substr(open + 1, close - open - 1);
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_EQ(std::sscanf(call.c_str() + close + 1, " %d,%d,%d,%d", &left, &top, &right, &bottom), 4)
            << call;
        EXPECT_GE(right - left, dc.GetTextExtent(text).cx) << call;
    }
    EXPECT_EQ(Texts(dc.Calls()), (Strings{"Item", "Value", "Unit", "Open loop (driving, with a long name)",
                                          "4000000000.000", "rpm", "B", "7.000", "rpm"}));
}

TEST(Printing, GraphPanesTallerThanThePageStillPrintOnePerPage) {
    GraphFixture f;
    f.SetItems(0, {NumericItem(1, "A", 0, 0, 1, 0, 1), NumericItem(2, "B", 0, 0, 1, 0, 1)});
    ASSERT_EQ(f.Model.SetMode(DGM_GRAPH | 1), 0u);
    const CTRL_RECT pages[2] = {{0, 0, 800, 60}, {0, 0, 800, 60}};
    PRINT_STATE state{0, 0, 1, 1, 1, 0};
    CRecordingGraphCanvas dc({0, 0, 1000, 1000});
    f.Model.Measure(&dc, &state, pages);
    EXPECT_EQ(state.lastPage, 2u);
}

}  // namespace
