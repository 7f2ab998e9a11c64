#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "tests/controls_datagraph/graph_test_support.h"

using namespace win;

namespace {

using Strings = std::vector<std::string>;

std::vector<GRAPH_ITEM_DEF> Items(std::vector<std::uint32_t> flags) {
    static const char* const names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    std::vector<GRAPH_ITEM_DEF> items;
    for (std::size_t i = 0; i < flags.size(); ++i)
        items.push_back(
            NumericItem(static_cast<std::uint32_t>(i + 1), names[i % 8], flags[i], 0, 100, 0, 100));
    return items;
}

class DataGraphKeys : public ::testing::Test {
protected:
    DataGraphKeys() {
        f_.SetItems(0, Items({0, 0, 0x100, 0, 0x400}));
        f_.Sink.Take();
        f_.Host.Take();
    }
    GraphFixture f_;
};

TEST_F(DataGraphKeys, ClickOnTheIconTogglesElsewhereMovesTheCursorRow) {
    // Rows start below the 20-pixel header, 20 pixels each.
    f_.Model.OnLButtonDown(30, 45);
    EXPECT_EQ(f_.Model.CursorRow(), 1);
    EXPECT_TRUE(f_.Sink.Take().empty());
    f_.Model.OnLButtonDown(10, 45);
    EXPECT_EQ(f_.Sink.Take(), (Strings{"OnItemFlags 2 0x1"}));
    f_.Model.OnLButtonDown(10, 45);
    EXPECT_EQ(f_.Sink.Take(), (Strings{"OnItemFlags 2 0x0"}));
    // Fixed items do not toggle; an item without icon column has no icon area.
    f_.Model.OnLButtonDown(10, 65);
    EXPECT_TRUE(f_.Sink.Take().empty());
    f_.Model.OnLButtonDown(10, 105);
    EXPECT_EQ(f_.Model.CursorRow(), 4);
    EXPECT_TRUE(f_.Sink.Take().empty());
    // Below the rows and on the header nothing happens.
    f_.Model.OnLButtonDown(30, 300);
    f_.Model.OnLButtonDown(30, 5);
    EXPECT_EQ(f_.Model.CursorRow(), 4);
}

TEST_F(DataGraphKeys, SpaceMarksTheCursorRowsItem) {
    f_.Model.SetCursorRow(3);
    EXPECT_TRUE(f_.Model.OnKeyDown(VK_SPACE, false, false, 0));
    EXPECT_EQ(f_.Sink.Take(), (Strings{"OnItemFlags 4 0x1"}));
    f_.Model.SetCursorRow(2);
    f_.Model.OnKeyDown(VK_SPACE, false, false, 0);
    EXPECT_TRUE(f_.Sink.Take().empty());
}

TEST_F(DataGraphKeys, UpAndDownStopAtTheEnds) {
    f_.Model.OnKeyDown(VK_UP, false, false, 0);
    EXPECT_EQ(f_.Model.CursorRow(), 0);
    for (int i = 0; i < 9; ++i) f_.Model.OnKeyDown(VK_DOWN, false, false, 0);
    EXPECT_EQ(f_.Model.CursorRow(), 4);
    f_.Model.OnKeyDown(VK_UP, false, false, 0);
    EXPECT_EQ(f_.Model.CursorRow(), 3);
    EXPECT_TRUE(f_.Sink.Take().empty()) << "the cursor row is the control's own";
}

TEST_F(DataGraphKeys, CtrlShiftMovesAnItemWhenTheOwnerAgrees) {
    f_.Model.OnKeyDown(VK_UP, true, true, 0);
    EXPECT_TRUE(f_.Sink.Take().empty()) << "nothing above the first row";
    f_.Model.SetCursorRow(2);
    f_.Sink.SwapAnswer = 1;
    f_.Model.OnKeyDown(VK_UP, true, true, 0);
    EXPECT_EQ(f_.Sink.Take(), (Strings{"SwapItems 3 2"}));
    EXPECT_EQ(f_.Model.Items()[2].m_nId, 3u);
    EXPECT_EQ(f_.Model.CursorRow(), 2);
    f_.Sink.SwapAnswer = 0;
    f_.Model.OnKeyDown(VK_UP, true, true, 0);
    EXPECT_EQ(f_.Sink.Take(), (Strings{"SwapItems 3 2"}));
    EXPECT_EQ(f_.Model.Items()[1].m_nId, 3u);
    EXPECT_EQ(f_.Model.Items()[2].m_nId, 2u);
    EXPECT_EQ(f_.Model.CursorRow(), 1) << "the highlight moves with the item";
    f_.Model.OnKeyDown(VK_DOWN, true, true, 0);
    EXPECT_EQ(f_.Sink.Take(), (Strings{"SwapItems 3 2"}));
    EXPECT_EQ(f_.Model.CursorRow(), 2);
}

TEST_F(DataGraphKeys, HiddenItemsAreSkippedWhenMoving) {
    f_.SetItems(1, Items({1, 0, 1, 1}));
    f_.Sink.Take();
    f_.Model.SetCursorRow(1);  // item 3
    f_.Model.OnKeyDown(VK_UP, true, true, 0);
    EXPECT_EQ(f_.Sink.Take(), (Strings{"SwapItems 3 1"}));
}

TEST_F(DataGraphKeys, ContextMenuOffersTheDirectionsThatExist) {
    f_.Model.OnRButtonUp(50, 25);
    EXPECT_EQ(f_.Host.Take(), (Strings{"Menu 50,25 down"}));
    f_.Model.OnRButtonUp(50, 65);
    EXPECT_EQ(f_.Host.Take(), (Strings{"Menu 50,65 up down"}));
    EXPECT_EQ(f_.Model.CursorRow(), 2);
    EXPECT_TRUE(f_.Model.OnCommand(DG_CMD_MOVE_DOWN, 0));
    EXPECT_EQ(f_.Sink.Take(), (Strings{"SwapItems 3 4"}));
    EXPECT_EQ(f_.Model.CursorRow(), 3);
    f_.SetItems(0, Items({0}));
    f_.Host.Take();
    f_.Model.OnRButtonUp(50, 25);
    EXPECT_TRUE(f_.Host.Take().empty()) << "a single item has nowhere to go";
}

TEST_F(DataGraphKeys, TabLeavesThePaneWithoutEdits) {
    EXPECT_TRUE(f_.Model.OnKeyDown(VK_TAB, false, false, 0));
    EXPECT_TRUE(f_.Model.OnKeyDown(VK_TAB, true, false, 0));
    EXPECT_EQ(f_.Host.Take(), (Strings{"NextPane", "PrevPane"}));
}

TEST_F(DataGraphKeys, MinMaxCommandOnlyInTheGraphView) {
    EXPECT_FALSE(f_.Model.IsMinMaxEnabled());
    EXPECT_FALSE(f_.Model.OnCommand(DG_CMD_MINMAX, 0));
    EXPECT_FALSE(f_.Model.IsMinMaxChecked());
    f_.Model.SetMode(DGM_GRAPH | 1);
    EXPECT_TRUE(f_.Model.IsMinMaxEnabled());
    EXPECT_TRUE(f_.Model.OnCommand(DG_CMD_MINMAX, 0));
    EXPECT_TRUE(f_.Model.IsMinMaxChecked());
}

class DataGraphTabRing : public ::testing::Test {
protected:
    DataGraphTabRing() {
        const char* const states[] = {"Off", "On"};
        f_.SetItems(0, {NumericItem(1, "A", 0, 0, 100, 0, 100), StateItem(2, "B", 0, {0, 1}, states),
                        NumericItem(3, "C", 0, 0, 100, 0, 100), NumericItem(4, "D", 0, 0, 100, 0, 100)});
        f_.Model.SetMode(DGM_GRAPH | DGM_RANGE | 4);
        f_.Host.Take();
    }
    GraphFixture f_;
};

TEST_F(DataGraphTabRing, WalksTheVisibleEditsTheBoxAndLeaves) {
    ASSERT_EQ(f_.Model.VisiblePaneCount(), 4);
    f_.Model.OnKeyDown(VK_TAB, false, false, 0);
    f_.Model.OnKeyDown(VK_TAB, false, false, 51);
    f_.Model.OnKeyDown(VK_TAB, false, false, 57);
    f_.Model.OnKeyDown(VK_TAB, false, false, 3);
    f_.Model.OnKeyDown(VK_TAB, true, false, 3);
    f_.Model.OnKeyDown(VK_TAB, true, false, 54);
    f_.Model.OnKeyDown(VK_TAB, true, false, 50);
    EXPECT_EQ(f_.Host.Take(), (Strings{"Focus 50 selectall", "Focus 54 selectall", "Focus 3", "NextPane",
                                       "Focus 57 selectall", "Focus 51 selectall", "Focus 0"}));
}

TEST_F(DataGraphTabRing, EnterCommitsOtherKeysAreLeftAlone) {
    f_.Model.OnEditChanged(50, "42");
    EXPECT_TRUE(f_.Model.OnKeyDown(VK_RETURN, false, false, 50));
    EXPECT_EQ(f_.Model.Items()[0].m_Format.m_nTop, 42u);
    EXPECT_FALSE(f_.Model.OnKeyDown(VK_LEFT, false, false, 50));
    EXPECT_FALSE(f_.Model.OnKeyDown(VK_RETURN, false, false, 3));
}

class DataGraphHoldKeys : public ::testing::Test {
protected:
    DataGraphHoldKeys() : live_({1}), other_({1}) {
        for (std::uint32_t i = 0; i < 100; ++i) live_.Append(i * 100, i);
        for (std::uint32_t i = 0; i < 30; ++i) other_.Append(i * 100, i);
        live_.Cursor.SetIndex(98);
        f_.Sink.Sets = {&live_.Cursor, &other_.Cursor};
        f_.Sink.Current = 0;
        f_.Model.SetSink(0, &f_.Sink);
        f_.SetItems(0, Items({0, 0}));
        f_.Model.SetMode(DGM_HOLD);
        f_.Model.SetTimeRange(0, 5000);
        f_.Sink.Take();
    }
    GraphFixture f_;
    FakeRecording live_;
    FakeRecording other_;
};

TEST_F(DataGraphHoldKeys, LeftAndRightMoveTheCursorOfTheLiveSet) {
    f_.Model.OnKeyDown(VK_RIGHT, false, false, 0);
    f_.Model.OnKeyDown(VK_RIGHT, false, true, 0);
    f_.Model.OnKeyDown(VK_LEFT, false, true, 0);
    EXPECT_EQ(f_.Sink.Take(),
              (Strings{"OnCursorMoved 5000 9999 99", "UpdateStatus", "OnCursorMoved 5000 9999 99",
                       "UpdateStatus", "OnCursorMoved 5000 9999 88", "UpdateStatus"}));
}

TEST_F(DataGraphHoldKeys, WithAComparisonSetTheKeysShiftItInTime) {
    f_.Sink.Current = 1;
    f_.Sink.CurrentIndexAnswer = 1;
    f_.Model.OnKeyDown(VK_RIGHT, false, false, 0);
    EXPECT_EQ(other_.Cursor.GetTimeOffset(), 100);
    f_.Model.OnKeyDown(VK_RIGHT, false, true, 0);
    EXPECT_EQ(other_.Cursor.GetTimeOffset(), 1100);
    for (int i = 0; i < 20; ++i) f_.Model.OnKeyDown(VK_RIGHT, false, true, 0);
    EXPECT_EQ(other_.Cursor.GetTimeOffset(), 9900) << "never beyond the newest sample of all sets";
    f_.Model.OnKeyDown(VK_LEFT, false, false, 0);
    EXPECT_EQ(other_.Cursor.GetTimeOffset(), 9800);
    for (int i = 0; i < 20; ++i) f_.Model.OnKeyDown(VK_LEFT, false, true, 0);
    EXPECT_EQ(other_.Cursor.GetTimeOffset(), 0);
    EXPECT_EQ(f_.Sink.Take().back(), "UpdateStatus");
}

TEST_F(DataGraphHoldKeys, OutsideHoldTheKeysDoNothing) {
    f_.Model.SetMode(DGM_LIVE);
    f_.Sink.Take();
    EXPECT_FALSE(f_.Model.OnKeyDown(VK_RIGHT, false, false, 0));
    EXPECT_TRUE(f_.Sink.Take().empty());
}

TEST_F(DataGraphHoldKeys, AHorizontalBarTakesTheKeysFirst) {
    f_.Model.Resize(200, 600);
    ASSERT_TRUE(f_.Model.HScroll().visible);
    f_.Sink.Take();
    f_.Model.OnKeyDown(VK_RIGHT, false, false, 0);
    EXPECT_EQ(f_.Model.HScroll().pos, 8);
    EXPECT_TRUE(f_.Sink.Take().empty());
    f_.Model.OnKeyDown(VK_LEFT, false, false, 0);
    EXPECT_EQ(f_.Model.HScroll().pos, 0);
    f_.Model.OnKeyDown(VK_LEFT, false, false, 0);
    EXPECT_EQ(f_.Sink.Take().front(), "OnCursorMoved 5000 9999 97") << "at its start the cursor moves";
}

TEST_F(DataGraphHoldKeys, BarNotificationsScrollOrGoToTheCursorBar) {
    EXPECT_TRUE(f_.Model.OnCommand(DG_BAR_ID_A, DG_NOTIFY_LINE_RIGHT));
    EXPECT_EQ(f_.Host.Take(), (Strings{"CursorBar 259"}));
    f_.Model.Resize(200, 600);
    f_.Host.Take();
    EXPECT_TRUE(f_.Model.OnCommand(DG_BAR_ID_B, DG_NOTIFY_PAGE_RIGHT));
    EXPECT_EQ(f_.Model.HScroll().pos, 132);
    EXPECT_TRUE(f_.Host.Take().empty());
    EXPECT_TRUE(f_.Model.OnCommand(DG_BAR_ID_B, DG_NOTIFY_LINE_RIGHT));
    EXPECT_EQ(f_.Host.Take(), (Strings{"CursorBar 259"}));
    EXPECT_FALSE(f_.Model.OnCommand(999, DG_NOTIFY_LINE_RIGHT));
}

TEST_F(DataGraphHoldKeys, ChoosingATimeRangeKeepsTheCursorsPlace) {
    f_.Model.SetTimeRange(0, 4000);
    live_.Cursor.SetIndex(65);  // time 6500, half-way into 4000 .. 8999
    f_.Sink.Take();
    f_.Model.OnTimeRangeSelected(1);
    EXPECT_EQ(f_.Sink.Take(), (Strings{"OnTimeRange 1", "OnCursorMoved 1500 11499 -1"}));
    f_.Model.OnTimeRangeSelected(6);
    EXPECT_EQ(f_.Model.FirstTime(), 0u) << "the window does not start before 0";
    f_.Model.OnTimeRangeSelected(7);
    f_.Model.OnTimeRangeSelected(-1);
    EXPECT_EQ(f_.Model.RangeIndex(), 6);
}

class DataGraphRangeEdit : public ::testing::Test {
protected:
    DataGraphRangeEdit() {
        f_.SetItems(0, {NumericItem(1, "Normal", 0, 0, 0xFFFFFFFF, 20, 100),
                        NumericItem(2, "Reversed", 0, 100, 0, 100, 0)});
        f_.Model.SetMode(DGM_GRAPH | DGM_RANGE | 2);
        f_.Sink.Take();
    }
    void Type(int edit, const std::string& text) {
        f_.Model.OnEditChanged(edit, text);
        f_.Model.CommitEdit(edit);
    }
    const CValueFormat& Format(int item) const {
        return f_.Model.Items()[static_cast<std::size_t>(item)].m_Format;
    }
    GraphFixture f_;
};

struct TypedCase {
    int edit;
    const char* text;
    std::uint32_t bottom;
    std::uint32_t top;
};

class DataGraphTyped : public DataGraphRangeEdit, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(DataGraphTyped, TypedBoundsAreKeptValid) {
    const TypedCase c = GetParam();
    Type(c.edit, c.text);
    const int item = c.edit < 52 ? 0 : 1;
    EXPECT_EQ(Format(item).m_nBottom, c.bottom);
    EXPECT_EQ(Format(item).m_nTop, c.top);
    EXPECT_EQ(f_.Sink.Take(), (Strings{"OnItemRange " + std::to_string(item + 1) + " " +
                                       std::to_string(c.bottom) + " " + std::to_string(c.top)}));
    EXPECT_EQ(f_.Model.Edit(c.edit - 50).text, c.edit % 2 ? std::to_string(c.bottom) : std::to_string(c.top));
}

INSTANTIATE_TEST_SUITE_P(
    Values, DataGraphTyped,
    ::testing::Values(
        TypedCase{51, "-5", 0, 100}, TypedCase{51, "500", 99, 100}, TypedCase{51, "30.4", 30, 100},
        TypedCase{51, "abc", 0, 100}, TypedCase{51, "  42xyz", 42, 100}, TypedCase{50, "10", 20, 21},
        TypedCase{50, "1e12", 20, 0xFFFFFFFF}, TypedCase{50, "55,5", 20, 55},
        // Reversed scale: the bottom stays in [top + 1, lowest], the top in [highest, bottom - 1].
        TypedCase{53, "50", 50, 0}, TypedCase{53, "0", 1, 0}, TypedCase{53, "900", 100, 0},
        TypedCase{52, "100", 100, 99}, TypedCase{52, "-3", 100, 0}));

TEST_F(DataGraphRangeEdit, TypedNumbersIgnoreTheLocale) {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = saved ? saved : "C";
    // Where a comma locale exists, a '.' must still be the decimal point.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C");
    f_.Sink.Scale = 10;
    Type(51, "3.5");
    std::setlocale(LC_NUMERIC, restore.c_str());
    EXPECT_EQ(Format(0).m_nBottom, 35u);
}

TEST_F(DataGraphRangeEdit, SpinStepsUntilTheShownTextChanges) {
    f_.Sink.ValueOf = [](std::uint32_t raw) { return std::floor(raw / 4.0); };
    f_.Model.OnSpin(100, 1);  // top 100 shows 25; 104 is the first raw that shows 26
    EXPECT_EQ(Format(0).m_nTop, 104u);
    EXPECT_EQ(f_.Model.Edit(0).text, "26");
    f_.Model.OnSpin(100, -1);  // 103 shows 25 already
    EXPECT_EQ(Format(0).m_nTop, 103u);
    f_.Model.OnSpin(101, -1);  // bottom 20 shows 5: 19 shows 4
    EXPECT_EQ(Format(0).m_nBottom, 19u);
}

TEST_F(DataGraphRangeEdit, SpinsNeverWrapAround) {
    Type(51, "0");
    f_.Model.OnSpin(101, -1);
    EXPECT_EQ(Format(0).m_nBottom, 0u) << "a step down at the minimum stays";
    Type(50, "4294967295");
    f_.Model.OnSpin(100, 1);
    EXPECT_EQ(Format(0).m_nTop, 0xFFFFFFFFu);
    f_.Model.OnSpin(100, -1);
    EXPECT_EQ(Format(0).m_nTop, 0xFFFFFFFEu);
    // Reversed: the top spin down at the highest raw (0) stays at 0.
    f_.Model.OnSpin(102, -1);
    EXPECT_EQ(Format(1).m_nTop, 0u);
    f_.Model.OnSpin(102, 1);
    EXPECT_EQ(Format(1).m_nTop, 1u);
    f_.Model.OnSpin(103, 1);
    EXPECT_EQ(Format(1).m_nBottom, 100u);
}

TEST_F(DataGraphRangeEdit, ASinkWhoseTextNeverChangesDoesNotHangASpin) {
    f_.Sink.ValueOf = [](std::uint32_t) { return 1.0; };
    f_.Model.OnSpin(100, 1);
    EXPECT_EQ(Format(0).m_nTop, 101u);
}

TEST_F(DataGraphRangeEdit, ASpinCommitsItsEditFirstAndLayoutCommitsPendingEdits) {
    f_.Model.OnEditChanged(50, "60");
    f_.Model.OnSpin(100, 1);
    EXPECT_EQ(Format(0).m_nTop, 61u);
    f_.Model.OnEditChanged(51, "33");
    f_.Model.Resize(800, 620);
    EXPECT_EQ(Format(0).m_nBottom, 33u);
    EXPECT_FALSE(f_.Model.Edit(1).modified);
}

TEST_F(DataGraphRangeEdit, FocusWithShiftLandsOnTheTimeRangeBox) {
    f_.Host.Take();
    f_.Model.OnSetFocus(true, false);
    EXPECT_EQ(f_.Host.Take(), (Strings{"Focus 3"}));
    EXPECT_EQ(f_.Sink.Take(), (Strings{"OnChildFocus 7"}));
    f_.Model.OnSetFocus(true, true);
    EXPECT_TRUE(f_.Host.Take().empty());
    f_.Model.SetClosing();
    f_.Sink.Take();
    f_.Model.OnSetFocus(false, false);
    EXPECT_TRUE(f_.Sink.Take().empty()) << "no sink call while closing";
}

}  // namespace
