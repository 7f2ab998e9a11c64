#include "controls/button_menu_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/recording_canvas.h"
#include "tests/controls/recording_menu_sink.h"

using namespace win;

namespace {

class CFakeView : public IButtonMenuPanelView {
public:
    void RedrawButton(int index) override { Events.push_back("redraw " + std::to_string(index)); }
    void FocusButton(int index) override { Events.push_back("focus " + std::to_string(index)); }
    void InvalidatePanel() override { Events.push_back("invalidate"); }
    std::vector<std::string> Events;
};

std::vector<CTRL_SIZE> SameExtents(int n, CTRL_SIZE extent = {80, 16}) {
    return std::vector<CTRL_SIZE>(static_cast<std::size_t>(n), extent);
}

class ButtonMenuModel : public ::testing::Test {
protected:
    // Builds and "creates" a menu with the given flags per button.
    void Make(const std::vector<std::uint32_t>& flags) {
        std::vector<MENU_BUTTON> items;
        for (std::size_t i = 0; i < flags.size(); ++i) items.push_back({names[i % 4], flags[i]});
        model.Init("Menu", static_cast<int>(items.size()), items.data());
        ASSERT_EQ(model.SetSink(0, &sink), CTRL_OK);
        model.SetView(&view);
        model.SetControlId(7);
        model.CreatePanel({32, 16}, SameExtents(static_cast<int>(items.size())));
        model.StartSelection();
        view.Events.clear();
    }
    std::vector<bool> SelectedFlags() const {
        std::vector<bool> marks;
        for (int i = 0; i < model.GetCount(); ++i)
            marks.push_back(model.GetButton(i).GetFlags() & PBF_SELECTED);
        return marks;
    }

    const char* names[4] = {"One", "Two", "Three", "Four"};
    CButtonMenuModel model;
    CRecordingMenuSink sink;
    CFakeView view;
};

TEST_F(ButtonMenuModel, DownAndUpWrapAround) {
    Make({0, 0, 0});
    model.OnKeyDown(VK_DOWN, false);
    model.OnKeyDown(VK_DOWN, false);
    EXPECT_EQ(model.GetSelected(), 2);
    model.OnKeyDown(VK_DOWN, false);
    EXPECT_EQ(model.GetSelected(), 0);
    model.OnKeyDown(VK_UP, false);
    EXPECT_EQ(model.GetSelected(), 2);
    model.OnKeyDown(VK_TAB, false);
    EXPECT_EQ(model.GetSelected(), 0);
    model.OnKeyDown(VK_TAB, true);
    EXPECT_EQ(model.GetSelected(), 2);
}

TEST_F(ButtonMenuModel, SelectionSkipsDisabledButtons) {
    Make({0, MENU_BUTTON_DISABLED, MENU_BUTTON_DISABLED, 0});
    model.OnKeyDown(VK_DOWN, false);
    EXPECT_EQ(model.GetSelected(), 3);
    model.OnKeyDown(VK_UP, false);
    EXPECT_EQ(model.GetSelected(), 0);
}

TEST_F(ButtonMenuModel, InitialSelectionStepsBackwardsFromADisabledFirstButton) {
    Make({MENU_BUTTON_DISABLED, MENU_BUTTON_DISABLED, 0});
    EXPECT_EQ(model.GetSelected(), 2);
    EXPECT_EQ(SelectedFlags(), (std::vector<bool>{false, false, true}));
}

TEST_F(ButtonMenuModel, AllDisabledKeepsTheSelectionAndReportsNothing) {
    Make({MENU_BUTTON_DISABLED, MENU_BUTTON_DISABLED, MENU_BUTTON_DISABLED});
    EXPECT_EQ(model.GetSelected(), 0);
    model.OnKeyDown(VK_DOWN, false);
    model.OnKeyDown(VK_UP, false);
    EXPECT_EQ(model.GetSelected(), 0);
    model.OnKeyDown(VK_RETURN, false);
    EXPECT_FALSE(model.OnButtonClicked(0));
    EXPECT_TRUE(sink.Events.empty());
}

TEST_F(ButtonMenuModel, SelectionUpdateMarksRedrawsEveryButtonThenFocuses) {
    Make({0, 0, 0});
    model.OnKeyDown(VK_DOWN, false);
    EXPECT_EQ(SelectedFlags(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(view.Events, (std::vector<std::string>{"redraw 0", "redraw 1", "redraw 2", "focus 1"}));
    // the item flags stay beside the selection mark
    EXPECT_EQ(model.GetButton(1).GetFlags(), PBF_SELECTED);
}

TEST_F(ButtonMenuModel, EnterReportsTheSelectedEnabledButton) {
    Make({0, 0});
    model.OnKeyDown(VK_DOWN, false);
    EXPECT_TRUE(model.OnKeyDown(VK_RETURN, false));
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"chosen 1"}));
    EXPECT_FALSE(model.OnKeyDown(VK_LEFT, false));
}

TEST_F(ButtonMenuModel, ClickOnAnotherButtonSelectsItFirstAndReportsItOnce) {
    Make({0, 0, 0});
    // a mouse press gives the button the focus before the click arrives
    model.OnButtonSetFocus(2);
    EXPECT_TRUE(model.OnButtonClicked(2));
    EXPECT_EQ(model.GetSelected(), 2);
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"focus 7", "chosen 2"}));
    EXPECT_EQ(view.Events,
              (std::vector<std::string>{"redraw 0", "redraw 1", "redraw 2", "focus 2", "invalidate"}));
}

TEST_F(ButtonMenuModel, ClickReportsTheSelectedIndexNotTheSender) {
    Make({0, 0});
    EXPECT_TRUE(model.OnButtonClicked(1));
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"chosen 0"}));
    EXPECT_FALSE(model.OnButtonClicked(2));  // not a button
    EXPECT_FALSE(model.OnButtonClicked(-1));
}

TEST_F(ButtonMenuModel, NoSinkMeansNoReportAndDefaultHandling) {
    Make({0});
    ASSERT_EQ(model.SetSink(0, nullptr), CTRL_OK);
    EXPECT_FALSE(model.OnButtonClicked(0));
    EXPECT_TRUE(model.OnKeyDown(VK_RETURN, false));
    model.OnPanelSetFocus();
    EXPECT_TRUE(sink.Events.empty());
}

TEST_F(ButtonMenuModel, PanelFocusGoesToTheSelectedButtonAndIsReported) {
    Make({0, 0});
    model.OnKeyDown(VK_DOWN, false);
    view.Events.clear();
    model.OnPanelSetFocus();
    EXPECT_EQ(view.Events, (std::vector<std::string>{"focus 1"}));
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"focus 7"}));
}

TEST_F(ButtonMenuModel, WhileClosingFocusChangesReachNoSinkAndRepaintNothing) {
    Make({0, 0});
    model.SetClosing();
    model.OnPanelSetFocus();
    model.OnButtonSetFocus(1);
    model.OnButtonKillFocus(1);
    EXPECT_TRUE(sink.Events.empty());
    EXPECT_TRUE(view.Events.empty());
    EXPECT_EQ(model.GetSelected(), 0);
}

TEST_F(ButtonMenuModel, KillFocusOnlyRepaintsThePanel) {
    Make({0, 0});
    model.OnButtonKillFocus(0);
    EXPECT_EQ(view.Events, (std::vector<std::string>{"invalidate"}));
    EXPECT_TRUE(sink.Events.empty());
}

TEST(ButtonMenuModelEmpty, NoButtonsChangeNothingAndFocusNobody) {
    CButtonMenuModel model;
    CFakeView view;
    CRecordingMenuSink sink;
    const MENU_BUTTON item{"X", 0};
    model.Init("Title", 0, &item);
    model.SetSink(0, &sink);
    model.SetView(&view);
    model.CreatePanel({40, 16}, {});
    model.StartSelection();
    EXPECT_EQ(model.GetCount(), 0);
    model.OnKeyDown(VK_DOWN, false);
    model.OnKeyDown(VK_RETURN, false);
    model.SelectionUpdate();
    model.OnPanelSetFocus();
    EXPECT_TRUE(view.Events.empty());
    EXPECT_EQ(sink.Events, (std::vector<std::string>{"focus 0"}));
    EXPECT_EQ(model.GetLayout().client, (CTRL_SIZE{80, 26 + 40}));
}

TEST(ButtonMenuModelSink, ReservedArgumentMustBeZero) {
    CButtonMenuModel model;
    CRecordingMenuSink sink;
    EXPECT_EQ(model.SetSink(1, &sink), REGDB_E_IIDNOTREG);
    EXPECT_EQ(model.GetSink(), nullptr);
    EXPECT_EQ(model.SetSink(0, &sink), CTRL_OK);
    EXPECT_EQ(model.GetSink(), &sink);
}

TEST(ButtonMenuModelInit, NegativeCountBuildsNoButtonsAndNullTextsAreEmpty) {
    CButtonMenuModel model;
    const MENU_BUTTON items[2] = {{nullptr, 1}, {"B", 2}};
    model.Init(nullptr, -3, items);
    EXPECT_EQ(model.GetCount(), 0);
    EXPECT_EQ(model.GetTitle(), "");
    model.Init("T", 2, items);
    ASSERT_EQ(model.GetCount(), 2);
    EXPECT_EQ(model.GetButton(0).GetCaption(), "");
    EXPECT_EQ(model.GetButton(0).GetFlags(), 1u);
    EXPECT_TRUE(model.IsButtonEnabled(0));
    EXPECT_FALSE(model.IsButtonEnabled(1));
    EXPECT_FALSE(model.IsButtonEnabled(2));
}

// Geometry: title (tw, th), captions, gap flags -> panel size and button rectangles.
struct LayoutCase {
    const char* name;
    CTRL_SIZE title;
    std::vector<CTRL_SIZE> captions;
    std::vector<std::uint32_t> flags;
    CTRL_SIZE client;
    std::vector<CTRL_RECT> buttons;
};

class ButtonMenuLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ButtonMenuLayout, Table) {
    const LayoutCase& c = GetParam();
    const BUTTON_MENU_LAYOUT layout = CButtonMenuModel::ComputeLayout(c.title, c.captions, c.flags);
    EXPECT_EQ(layout.client, c.client) << c.name;
    EXPECT_EQ(layout.captionHeight, c.title.cy + 10) << c.name;
    EXPECT_EQ(layout.buttons, c.buttons) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonMenuLayout,
                         ::testing::Values(
                             // W = max(tw + 40, mw + 80) = 180; BW = 140; H = 36; T = 26
                             LayoutCase{"title narrower than the captions",
                                        {60, 16},
                                        {{100, 16}, {80, 16}},
                                        {0, 0},
                                        {180, 26 + 2 * 36 + 40},
                                        {{20, 46, 160, 82}, {20, 82, 160, 118}}},
                             // W = tw + 40 = 341; left = (341 - 100) / 2 = 120 (rounded toward zero)
                             LayoutCase{"wide title centres the buttons",
                                        {301, 20},
                                        {{60, 16}},
                                        {0},
                                        {341, 30 + 36 + 40},
                                        {{120, 50, 220, 86}}},
                             LayoutCase{"a gap moves this and every later button down",
                                        {10, 16},
                                        {{40, 16}, {40, 16}, {40, 16}},
                                        {0, MENU_BUTTON_GAP, 0},
                                        {120, 26 + 3 * 36 + 10 + 40},
                                        {{20, 46, 100, 82}, {20, 92, 100, 128}, {20, 128, 100, 164}}},
                             LayoutCase{"two gaps and the tallest caption sets the height",
                                        {10, 16},
                                        {{40, 20}, {40, 12}},
                                        {MENU_BUTTON_GAP, MENU_BUTTON_GAP | MENU_BUTTON_DISABLED},
                                        {120, 26 + 2 * 40 + 20 + 40},
                                        {{20, 56, 100, 96}, {20, 106, 100, 146}}}));

TEST(ButtonMenuLayoutRules, NeverNarrowerThanCaptionPlus80OrTitlePlus40) {
    for (int tw = 0; tw < 300; tw += 37) {
        for (int mw = 0; mw < 300; mw += 41) {
            const auto layout = CButtonMenuModel::ComputeLayout({tw, 10}, {{mw, 10}}, {0});
            EXPECT_GE(layout.client.cx, mw + 80);
            EXPECT_GE(layout.client.cx, tw + 40);
            EXPECT_TRUE(layout.client.cx == mw + 80 || layout.client.cx == tw + 40);
        }
    }
}

TEST(ButtonMenuLayoutRules, PanelIsCentredAndNeverLeavesItsOwner) {
    struct Case {
        CTRL_SIZE area;
        CTRL_SIZE size;
        CTRL_RECT want;
    } cases[] = {
        {{101, 51}, {20, 10}, {40, 20, 60, 30}},  // halves toward zero
        {{500, 300}, {200, 100}, {150, 100, 350, 200}},
        {{100, 100}, {203, 101}, {0, 0, 100, 100}},   // larger both ways: cut to the owner
        {{300, 100}, {200, 400}, {50, 0, 250, 100}},  // taller only
        {{0, 0}, {200, 100}, {0, 0, 200, 100}},       // owner not laid out yet
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CButtonMenuModel::PlaceIn(c.area, c.size), c.want)
            << c.area.cx << "x" << c.area.cy << " " << c.size.cx << "x" << c.size.cy;
    }
}

TEST_F(ButtonMenuModel, APanelTallerThanItsOwnerScrollsTheSelectionIntoView) {
    Make({0, 0, 0, 0, 0, 0});
    const BUTTON_MENU_LAYOUT& layout = model.GetLayout();
    const std::int32_t full = layout.client.cy;
    EXPECT_EQ(model.ScrollFor(full, 0), 0);
    EXPECT_EQ(model.ScrollFor(full + 50, 30), 0);
    const std::int32_t visible = full / 2;
    EXPECT_EQ(model.ScrollFor(visible, 0), 0);  // the first button is in view
    for (int i = 0; i < 5; ++i) model.OnKeyDown(VK_DOWN, false);
    ASSERT_EQ(model.GetSelected(), 5);
    const std::int32_t s = model.ScrollFor(visible, 0);
    const CTRL_RECT& last = layout.buttons[5];
    EXPECT_GE(s, 0);
    EXPECT_LE(s, full - visible);
    EXPECT_GE(last.top, s);
    EXPECT_LE(last.bottom, s + visible);
    model.OnKeyDown(VK_DOWN, false);  // wraps to the first
    EXPECT_EQ(model.ScrollFor(visible, s), 0);
}

TEST_F(ButtonMenuModel, CreatePanelSetsTextMarginsOnEveryButton) {
    Make({0, MENU_BUTTON_GAP});
    for (int i = 0; i < model.GetCount(); ++i) {
        EXPECT_EQ(model.GetButton(i).GetMarginX(), 20);
        EXPECT_EQ(model.GetButton(i).GetMarginY(), 10);
    }
    EXPECT_EQ(model.GetLayout().client, (CTRL_SIZE{160, 26 + 2 * 36 + 10 + 40}));
}

TEST_F(ButtonMenuModel, CaptionBarColoursFollowTheFocus) {
    Make({0});
    CRecordingCanvas canvas;
    model.DrawCaption(canvas, 160, true);
    model.DrawCaption(canvas, 160, false);
    EXPECT_EQ(canvas.Calls(), (std::vector<std::string>{
                                  "FillRect 0,0,160,26 sys2",
                                  "SetTextColor sys9",
                                  "DrawText 'Menu' 0,0,160,26 0x825",
                                  "FillRect 0,0,160,26 sys3",
                                  "SetTextColor sys19",
                                  "DrawText 'Menu' 0,0,160,26 0x825",
                              }));
}

}  // namespace
