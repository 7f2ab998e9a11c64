#include "controls/textlist/text_list_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/datagraph/recording_graph_canvas.h"
#include "tests/controls_textlist/measuring_text_host.h"

using namespace win;

namespace {

using Strings = std::vector<std::string>;

class RecordingSink : public ITextListSink {
public:
    int OnChildFocus(unsigned id) override {
        Log.push_back("focus " + std::to_string(id));
        return 0;
    }
    int OnColumnWidth(int column, int width) override {
        Log.push_back("width " + std::to_string(column) + " " + std::to_string(width));
        return 0;
    }
    Strings Log;
};

// Code column 80 + 12 wide; a word-wrapped description column 160 + 12 wide,
// so 160 pixels (20 characters) of text per line.
const COLUMN_DEF kColumns[] = {{"Code", 0, 80, LIST_CONTENT_TEXT0},
                               {"Description", COLUMN_WORDWRAP, 160, LIST_CONTENT_TEXT1}};

// `count` words of nine characters: two make a 19-character line.
std::string Words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text.append(9, 'x');
    }
    return text;
}

LIST_ROW_DEF Row(const char* t0, const char* t1) {
    LIST_ROW_DEF row{};
    row.texts[0] = t0;
    row.texts[1] = t1;
    return row;
}

class TextList : public ::testing::Test {
protected:
    void SetUp() override {
        model_.SetHost(&host_);
        model_.SetMetrics(8, 16);
        model_.SetScrollBarMetrics(10, 10);
        model_.Init(2, kColumns);
        model_.SetSink(0, &sink_);
    }
    // A window of cx x cy with `count` single-line rows in one group.
    void Fill(int count, std::int32_t cx = 400, std::int32_t cy = 200) {
        texts_.clear();
        for (int i = 0; i < count; ++i) texts_.push_back("P0" + std::to_string(100 + i));
        rows_.clear();
        for (const std::string& t : texts_) rows_.push_back(Row(t.c_str(), "short"));
        const LIST_GROUP group{1, "Current", count, rows_.data()};
        model_.WindowCreated(cx, cy);
        model_.SetRows(1, &group);
    }

    MeasuringHost host_;
    RecordingSink sink_;
    CTextListModel model_;
    std::vector<std::string> texts_;
    std::vector<LIST_ROW_DEF> rows_;
};

TEST_F(TextList, GroupsGiveAHeaderRowThenTheirItemRows) {
    const LIST_ROW_DEF first[] = {Row("P0105", "MAP sensor"), Row(nullptr, nullptr)};
    const LIST_GROUP groups[] = {{1, "Current", 2, first}, {2, "Past", 0, nullptr}};
    model_.WindowCreated(400, 300);
    model_.SetRows(2, groups);
    const std::vector<CListRow>& rows = model_.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].m_nKind, TL_ROW_GROUP);
    EXPECT_EQ(rows[0].m_Cells[0], "Current");
    EXPECT_EQ(rows[1].m_nKind, TL_ROW_ITEM);
    EXPECT_EQ(rows[1].m_nId, 1u);
    EXPECT_EQ(rows[1].m_Cells, (Strings{"P0105", "MAP sensor"}));
    EXPECT_EQ(rows[2].m_Cells, (Strings{"", ""})) << "null texts are empty cells";
    EXPECT_EQ(rows[3].m_nKind, TL_ROW_GROUP);
    EXPECT_EQ(rows[3].m_nId, 2u);

    model_.SetRows(0, groups);
    EXPECT_TRUE(model_.Rows().empty()) << "a group count below 1 leaves no rows";
}

TEST_F(TextList, ContentFlagsChooseTheCellText) {
    const COLUMN_DEF columns[] = {
        {"a", 0, 10, 0x0001 | 0x0002}, {"b", 0, 10, 0x0004}, {"c", 0, 10, 0x0280}, {"d", 0, 10, 0x0000}};
    model_.Init(4, columns);
    LIST_ROW_DEF row{};
    const char* names[kListRowTexts] = {"t0", "t1", "t2", "t3", "t4", "t5"};
    for (int i = 0; i < 6; ++i) row.texts[i] = names[i];
    const LIST_GROUP group{7, "g", 1, &row};
    model_.WindowCreated(400, 300);
    model_.SetRows(1, &group);
    EXPECT_EQ(model_.Rows()[1].m_Cells, (Strings{"t0", "t2", "t5", ""}));
}

TEST_F(TextList, HeaderWidthsCountCharactersAndAddTwelve) {
    const COLUMN_DEF columns[] = {{"a", 0, -10, 1}, {"b", 0, 30, 2}};
    model_.Init(2, columns);
    model_.WindowCreated(400, 300);
    EXPECT_EQ(model_.HeaderWidths(), (std::vector<std::int32_t>{12 + 80, 12 + 30}));
    int width = 0;
    model_.GetWidth(&width);
    EXPECT_EQ(width, 134);
}

TEST_F(TextList, WrappedCellMakesItsRowTallerAndMovesTheRowsBelow) {
    // Five words at two a line: three lines.
    const std::string longText = Words(5);
    const LIST_ROW_DEF rows[] = {Row("P0100", longText.c_str()), Row("P0101", "short")};
    const LIST_GROUP group{1, "Current", 2, rows};
    model_.WindowCreated(400, 300);
    model_.SetRows(1, &group);
    EXPECT_EQ(model_.RowHeight(0), 20);
    EXPECT_EQ(model_.RowHeight(1), 3 * 16 + 4);
    EXPECT_EQ(model_.RowHeight(2), 20);

    CRecordingGraphCanvas canvas({0, 0, 400, 300});
    model_.Paint(canvas);
    const Strings texts = canvas.CallsStartingWith("DrawText");
    ASSERT_EQ(texts.size(), 7u);
    // Body starts below the 20-pixel header; the wrapped cell is drawn line by
    // line as it was laid out; the third row starts at 20 + 20 + 52.
    EXPECT_EQ(texts[0], "DrawText 'Current' 6,22,394,38 0x8820");
    EXPECT_EQ(texts[2], "DrawText '" + Words(2) + "' 98,42,258,58 0x920");
    EXPECT_EQ(texts[3], "DrawText '" + Words(2) + "' 98,58,258,74 0x920");
    EXPECT_EQ(texts[4], "DrawText '" + Words(1) + "' 98,74,258,90 0x920");
    EXPECT_EQ(texts[5], "DrawText 'P0101' 6,94,86,110 0x920");
}

TEST_F(TextList, OnlyTextsThatDoNotFitAreCutWithAnEllipsis) {
    const std::string longCode(12, 'C');  // 96 pixels in an 80-pixel cell
    const std::string longWord(25, 'w');  // one word wider than the 160-pixel line
    const LIST_ROW_DEF rows[] = {Row(longCode.c_str(), longWord.c_str())};
    const LIST_GROUP group{1, "Current", 1, rows};
    model_.WindowCreated(400, 300);
    model_.SetRows(1, &group);
    CRecordingGraphCanvas canvas({0, 0, 400, 300});
    model_.Paint(canvas);
    const Strings texts = canvas.CallsStartingWith("DrawText");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "DrawText '" + longCode + "' 6,42,86,58 0x8820");
    EXPECT_EQ(texts[2], "DrawText '" + longWord + "' 98,42,258,58 0x8820");
}

// Long DTC lists: an answer that repeats the last one measures no cell
// again, at any length, and the kept cells follow the latest answer.
TEST_F(TextList, RepeatedAnswerMeasuresNothingAgainAtAnyLength) {
    model_.WindowCreated(400, 200);
    for (const int count : {100, 2040, 2060, 5000}) {
        SCOPED_TRACE(count);
        std::vector<std::string> codes;
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            codes.push_back("P" + std::to_string(10000 + i));
            texts.push_back("sensor " + std::to_string(i) + " " + Words(3));
        }
        std::vector<LIST_ROW_DEF> rows;
        for (int i = 0; i < count; ++i) rows.push_back(Row(codes[i].c_str(), texts[i].c_str()));
        const LIST_GROUP group{1, "Current", count, rows.data()};
        model_.SetRows(1, &group);
        const std::vector<std::int32_t> heights{model_.RowHeight(1), model_.RowHeight(count)};
        host_.Measured = 0;
        model_.SetRows(1, &group);
        EXPECT_EQ(host_.Measured, 0);
        EXPECT_EQ((std::vector<std::int32_t>{model_.RowHeight(1), model_.RowHeight(count)}), heights);
        EXPECT_EQ(model_.Rows()[static_cast<std::size_t>(count)].m_Cells[0], codes.back());
        // Cells of earlier answers go once the cache is past its limit; this answer's stay.
        EXPECT_LE(model_.CachedCells(), std::max<std::size_t>(4096 + 2, 2 * static_cast<std::size_t>(count)));
    }
}

TEST_F(TextList, DividerNeverNarrowerThanTwelveAndTheOwnerIsTold) {
    model_.WindowCreated(400, 300);
    model_.OnHeaderEndTrack(1, 5);
    EXPECT_EQ(model_.HeaderWidths()[1], 12);
    model_.OnHeaderEndTrack(0, 50);
    EXPECT_EQ(model_.HeaderWidths()[0], 50);
    EXPECT_EQ(sink_.Log, (Strings{"width 1 0", "width 0 38"}));
    EXPECT_EQ(model_.Columns()[0].GetWidth(), 80) << "the column keeps the width it was built with";
}

TEST_F(TextList, NarrowerDividerRewrapsTheRows) {
    const std::string longText = Words(5);
    const LIST_ROW_DEF rows[] = {Row("P0100", longText.c_str())};
    const LIST_GROUP group{1, "Current", 1, rows};
    model_.WindowCreated(400, 300);
    model_.SetRows(1, &group);
    ASSERT_EQ(model_.RowHeight(1), 52);
    model_.OnHeaderEndTrack(1, 12 + 8 * 10);  // one word a line
    EXPECT_EQ(model_.RowHeight(1), 5 * 16 + 4);
}

TEST_F(TextList, FocusReachesTheSinkUntilClosing) {
    model_.SetControlId(3);
    model_.OnSetFocus();
    model_.SetClosing();
    model_.OnSetFocus();
    EXPECT_EQ(sink_.Log, (Strings{"focus 3"}));
    EXPECT_EQ(model_.SetSink(1, &sink_), REGDB_E_IIDNOTREG);
}

TEST_F(TextList, BarsAppearOnlyWhenTheContentDoesNotFit) {
    Fill(3);  // 4 rows of 20 under a 20-pixel header in 200
    EXPECT_FALSE(model_.VScroll().visible);
    EXPECT_FALSE(model_.HScroll().visible);
    Fill(20);
    EXPECT_TRUE(model_.VScroll().visible);
    EXPECT_FALSE(model_.HScroll().visible);
    EXPECT_EQ(model_.VScroll().range, 21 * 20 - 1);
    EXPECT_EQ(model_.VScroll().page, 180);
    // 264 wide content beside a 10-pixel bar in 270: the bar forces the horizontal one.
    Fill(20, 270, 200);
    EXPECT_TRUE(model_.HScroll().visible);
    EXPECT_EQ(model_.VScroll().page, 170);
}

TEST_F(TextList, LineScrollingStopsWhenTheLastRowShows) {
    Fill(20);  // 21 rows, 9 fit in the 180-pixel page
    model_.OnKeyDown(VK_DOWN);
    EXPECT_EQ(model_.FirstRow(), 1);
    EXPECT_EQ(model_.VScroll().pos, 20);
    for (int i = 0; i < 30; ++i) model_.OnKeyDown(VK_DOWN);
    EXPECT_EQ(model_.FirstRow(), 12);
    model_.OnKeyDown(VK_UP);
    EXPECT_EQ(model_.FirstRow(), 11);
    model_.OnVScroll(SB_TOP, 0);
    EXPECT_EQ(model_.FirstRow(), 0);
    model_.OnVScroll(SB_BOTTOM, 0);
    EXPECT_EQ(model_.FirstRow(), 12);
    model_.OnVScroll(SB_THUMBPOSITION, 45);
    EXPECT_EQ(model_.FirstRow(), 2);
    model_.OnVScroll(SB_THUMBTRACK, 100);
    EXPECT_EQ(model_.FirstRow(), 2) << "tracking is ignored";
}

TEST_F(TextList, PageScrollingMovesByTheVisibleHeightInWholeRows) {
    Fill(20);
    model_.OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(model_.FirstRow(), 9);
    model_.OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(model_.FirstRow(), 12) << "the bottom when the page would pass the end";
    model_.OnVScroll(SB_PAGEUP, 0);
    EXPECT_EQ(model_.FirstRow(), 3);
    model_.OnVScroll(SB_PAGEUP, 0);
    EXPECT_EQ(model_.FirstRow(), 0);
}

TEST_F(TextList, PagingMovesAtLeastOneRowPastARowTallerThanThePage) {
    const std::string huge = Words(36);  // 18 lines: 292 pixels
    const LIST_ROW_DEF rows[] = {Row("a", "b"), Row("P1", huge.c_str()), Row("c", "d"), Row("e", "f")};
    const LIST_GROUP group{1, "Current", 4, rows};
    model_.WindowCreated(400, 200);
    model_.SetRows(1, &group);
    ASSERT_GT(model_.RowHeight(2), model_.PageHeight());
    model_.OnVScroll(SB_LINEDOWN, 0);
    model_.OnVScroll(SB_LINEDOWN, 0);
    ASSERT_EQ(model_.FirstRow(), 2);
    model_.OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(model_.FirstRow(), 3);
    model_.OnVScroll(SB_PAGEUP, 0);
    EXPECT_EQ(model_.FirstRow(), 2) << "page up over the tall row still moves one row";
    model_.OnVScroll(SB_PAGEUP, 0);
    EXPECT_EQ(model_.FirstRow(), 0);
}

TEST_F(TextList, HorizontalScrollingStaysInRangeAndMovesTheHeader) {
    Fill(3, 150, 300);  // 264 wide in 150
    ASSERT_TRUE(model_.HScroll().visible);
    model_.OnKeyDown(VK_RIGHT);
    EXPECT_EQ(model_.HScroll().pos, 8);
    EXPECT_EQ(model_.HeaderChild().rect.left, -8);
    EXPECT_EQ(model_.HeaderChild().rect.Width(), 158);
    model_.OnHScroll(SB_BOTTOM, 0);
    EXPECT_EQ(model_.HScroll().pos, 264 - 150);
    model_.OnHScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(model_.HScroll().pos, 264 - 150);
    model_.OnKeyDown(VK_LEFT);
    EXPECT_EQ(model_.HScroll().pos, 264 - 150 - 8);
    model_.OnHScroll(SB_TOP, 0);
    EXPECT_EQ(model_.HScroll().pos, 0);
    EXPECT_FALSE(model_.OnKeyDown(VK_RETURN));
}

TEST_F(TextList, PaintDrawsGroupAndItemRowsWithGridLines) {
    const LIST_ROW_DEF rows[] = {Row("P0105", "MAP")};
    const LIST_GROUP group{1, "Current (1)", 1, rows};
    model_.WindowCreated(300, 100);
    model_.SetRows(1, &group);
    CRecordingGraphCanvas canvas({0, 0, 300, 100});
    model_.Paint(canvas);
    const Strings expected = {
        "FillRect 0,20,300,100 sys5",
        "PushClip 0,20,300,100",
        "SetTextColor sys18",
        "SetBkColor sys15",
        "FillRect 0,20,300,40 sys15",
        "DrawEdge 0,20,300,40 0x4 0xF",
        "DrawText 'Current (1)' 6,22,294,38 0x8820",
        "SetTextColor sys8",
        "SetBkColor sys5",
        "Pen #808080 w1 solid",
        "DrawText 'P0105' 6,42,86,58 0x920",
        "MoveTo 91,40",
        "LineTo 91,60",
        "DrawText 'MAP' 98,42,258,58 0x920",
        "MoveTo 263,40",
        "LineTo 263,60",
        "MoveTo 0,59",
        "LineTo 300,59",
        "PopClip",
    };
    EXPECT_EQ(canvas.Calls(), expected);
}

TEST_F(TextList, PaintSkipsRowsBelowTheBodyAndFillsTheCorner) {
    Fill(20, 270, 200);
    model_.OnVScroll(SB_LINEDOWN, 0);
    CRecordingGraphCanvas canvas({0, 0, 270, 200});
    model_.Paint(canvas);
    const Strings codes = canvas.CallsStartingWith("DrawText 'P0");
    // Body 20 .. 190: rows 1 .. 9 start inside it.
    ASSERT_EQ(codes.size(), 9u);
    EXPECT_EQ(codes.front().substr(0, 16), "DrawText 'P0100'");
    EXPECT_EQ(canvas.Calls().back(), "FillRect 260,190,270,200 sys15");
}

class TextListPrint : public TextList {
protected:
    // Rows of 20 under a 20-pixel header line on a page of 100: header + 3 rows.
    const CTRL_RECT pages_[2] = {{0, 0, 400, 100}, {0, 0, 400, 100}};
};

TEST_F(TextListPrint, MeasureCountsPagesAndAnEmptyListIsOnePage) {
    model_.WindowCreated(400, 300);
    PRINT_STATE state{};
    model_.Measure(nullptr, &state, pages_);
    EXPECT_EQ(state.lastPage, 1u);
    Fill(6);  // 7 rows: 3 + 3 + 1
    model_.Measure(nullptr, &state, pages_);
    EXPECT_EQ(state.lastPage, 3u);
    EXPECT_EQ(model_.PageStarts(pages_), (std::vector<int>{0, 3, 6}));
}

TEST_F(TextListPrint, RowTallerThanAPageStillTakesOnePageOfItsOwn) {
    const std::string huge = Words(36);
    const LIST_ROW_DEF rows[] = {Row("a", "b"), Row("P1", huge.c_str()), Row("c", "d")};
    const LIST_GROUP group{1, "Current", 3, rows};
    model_.WindowCreated(400, 300);
    model_.SetRows(1, &group);
    EXPECT_EQ(model_.PageStarts(pages_), (std::vector<int>{0, 2, 3}));
    PRINT_STATE state{};
    model_.Measure(nullptr, &state, pages_);
    EXPECT_EQ(state.lastPage, 3u);
}

TEST_F(TextListPrint, DrawToDcPrintsThePageWithItsHeaderAndSaysWhetherMoreFollow) {
    Fill(4);  // 5 rows: pages 0..2 and 3..4
    PRINT_STATE state{};
    state.currentPage = 2;
    CRecordingGraphCanvas canvas({0, 0, 400, 100});
    model_.DrawToDC(&canvas, &state, pages_);
    EXPECT_EQ(state.continuePrinting, 0u);
    const Strings texts = canvas.CallsStartingWith("DrawText");
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], "DrawText 'Code' 6,2,86,18 0x8820");
    EXPECT_EQ(texts[1], "DrawText 'Description' 98,2,258,18 0x8830");
    EXPECT_EQ(texts[2], "DrawText 'P0102' 6,22,86,38 0x920");
    // Printing fills each row and adds its left grid line.
    EXPECT_EQ(canvas.CallsStartingWith("MoveTo 0,20").size(), 1u);
    EXPECT_EQ(canvas.CallsStartingWith("FillRect 0,20,264,40 sys5").size(), 1u);

    canvas.Clear();
    state.currentPage = 1;
    model_.DrawToDC(&canvas, &state, pages_);
    EXPECT_EQ(state.continuePrinting, 1u);
}

}  // namespace
