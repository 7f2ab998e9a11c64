#include "controls/actuator_panel_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/recording_canvas.h"

using namespace win;

namespace {

// A sink with a linear scale (value = raw x scale + offset), one decimal in
// its texts, and a recording of every request; Execute answers `answer`.
class CRecordingSink : public IActuatorPanelSink {
public:
    int OnChildFocus(unsigned) override { return 0; }
    int OnPanelEvent(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return 0; }
    int GetItemInfo(std::uint32_t, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info) override {
        info->value = raw * scale + offset;
        if (mask & ITEM_INFO_VALUE_TEXT) {
            std::snprintf(text, sizeof text, decimals ? "%.1f" : "%.0f", info->value);
            info->valueText = text;
        }
        if (mask & ITEM_INFO_UNIT_TEXT) info->unitText = "rpm";
        return 0;
    }
    int ValueToRaw(std::uint32_t, double value, std::uint32_t* raw) override {
        const double r = std::round((value - offset) / scale);
        *raw = r < 0 ? 0u : static_cast<std::uint32_t>(r);
        return 0;
    }
    int Execute(std::uint32_t itemId, std::uint32_t value) override {
        executed.push_back(value);
        lastId = itemId;
        return answer;
    }
    double scale = 1;
    double offset = 0;
    bool decimals = false;
    int answer = 0;
    std::vector<std::uint32_t> executed;
    std::uint32_t lastId = 0;
    char text[32] = {};
};

class CRecordingView : public IActuatorPanelView {
public:
    void ShowEditText(const std::string& text) override { shown = text; }
    void RedrawButtons() override {}
    void FocusButton(int index) override { focused = index; }
    void InvalidatePanel() override {}
    void PaneCommand(bool previous) override { panes.push_back(previous); }
    std::string shown;
    int focused = -1;
    std::vector<bool> panes;
};

class ActuatorPanelModel : public ::testing::Test {
protected:
    void Numeric(std::uint32_t initial, std::uint32_t min, std::uint32_t max, std::uint32_t step) {
        model.SetSink(0, &sink);
        model.SetView(&view);
        model.SetItem({0x130004, PANEL_KIND_NUMERIC, 0, "Idle speed", initial, min, max, step});
    }
    void Choice(std::uint32_t flags, int count, std::uint32_t initial = 0) {
        for (int i = 0; i < count; ++i) model.AddOption(("Option " + std::to_string(i)).c_str());
        model.SetSink(0, &sink);
        model.SetView(&view);
        model.SetItem({0x130001, PANEL_KIND_CHOICE, flags, "Fuel pump", initial, 0, 1, 1});
    }
    CRecordingSink sink;
    CRecordingView view;
    CActuatorPanelModel model;
};

TEST_F(ActuatorPanelModel, SpinStepsStopAtBothEndsWithoutWrapping) {
    struct Case {
        std::uint32_t min;
        std::uint32_t current;
        int delta;
        std::vector<std::uint32_t> sent;
        std::uint32_t after;
    };
    const Case cases[] = {
        {40, 50, +1, {58}, 58},     // one step
        {40, 116, +1, {120}, 120},  // clamped to the maximum
        {40, 120, +1, {}, 120},     // at the maximum nothing is requested
        {40, 44, -1, {40}, 40},     // clamped to the minimum
        {40, 40, -1, {}, 40},       // at the minimum nothing is requested
        {3, 3, -1, {}, 3},          // 3 - 8 must not wrap round to the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        CActuatorPanelModel m;
        CRecordingSink s;
        CRecordingView v;
        m.SetSink(0, &s);
        m.SetView(&v);
        m.SetItem({1, PANEL_KIND_NUMERIC, 0, "x", c.current, c.min, 120, 8});
        m.OnSpin(c.delta, nullptr);
        EXPECT_EQ(s.executed, c.sent);
        EXPECT_EQ(m.GetCurrent(), c.after);
    }
}

TEST_F(ActuatorPanelModel, SpinMovesOnUntilTheShownTextChanges) {
    sink.scale = 0.25;  // four raw units per shown unit
    Numeric(8, 0, 40, 1);
    model.OnSpin(+1, nullptr);
    ASSERT_EQ(sink.executed.size(), 1u);
    EXPECT_EQ(sink.executed[0], 11u);  // 2.25 and 2.5 still show "2"; 2.75 shows "3"
    EXPECT_EQ(view.shown, "3");
}

TEST_F(ActuatorPanelModel, TypedValuesAreClampedToTheRange) {
    sink.scale = 12.5;
    struct Case {
        const char* text;
        std::uint32_t sent;
    };
    const Case cases[] = {{"5000", 120}, {"-20", 40}, {"1000", 80}, {" 750 ", 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CActuatorPanelModel m;
        CRecordingSink s;
        s.scale = 12.5;
        m.SetSink(0, &s);
        m.SetView(&view);
        m.SetItem({1, PANEL_KIND_NUMERIC, 0, "x", 50, 40, 120, 1});
        m.CommitEdit(c.text);
        ASSERT_EQ(s.executed.size(), 1u);
        EXPECT_EQ(s.executed[0], c.sent);
        EXPECT_EQ(m.GetCurrent(), c.sent);
    }
}

TEST_F(ActuatorPanelModel, TypedTextThatIsNoPlainNumberIsRefusedAndTheValueRestored) {
    sink.scale = 12.5;
    Numeric(50, 40, 120, 1);
    for (const char* text : {"nan", "inf", "-inf", "1,5", "12abc", "", "  ", "0x20", "1e400"}) {
        SCOPED_TRACE(text);
        view.shown.clear();
        model.CommitEdit(text);
        EXPECT_TRUE(sink.executed.empty());
        EXPECT_EQ(view.shown, "625");
        EXPECT_EQ(model.GetCurrent(), 50u);
    }
}

TEST_F(ActuatorPanelModel, DecreasingScaleClampsToTheRightEnds) {
    sink.scale = -1;
    sink.offset = 100;  // raw 10 -> 90, raw 90 -> 10
    Numeric(50, 10, 90, 1);
    model.CommitEdit("95");  // above the largest value (raw 10's 90)
    ASSERT_EQ(sink.executed.size(), 1u);
    EXPECT_EQ(sink.executed[0], 10u);
    model.EndEdit(true);
    model.CommitEdit("0");  // below the smallest value (raw 90's 10)
    ASSERT_EQ(sink.executed.size(), 2u);
    EXPECT_EQ(sink.executed[1], 90u);
}

TEST_F(ActuatorPanelModel, ARefusalRestoresTheShownValue) {
    sink.answer = 1;
    Numeric(50, 40, 120, 8);
    model.OnSpin(+1, nullptr);
    EXPECT_EQ(sink.executed, std::vector<std::uint32_t>{58});
    EXPECT_FALSE(model.IsPending());
    EXPECT_EQ(model.GetCurrent(), 50u);
    EXPECT_EQ(view.shown, "50");
}

TEST_F(ActuatorPanelModel, PendingRequestEndsWithCommitOrRestore) {
    Numeric(50, 40, 120, 8);
    model.OnSpin(+1, nullptr);
    EXPECT_TRUE(model.IsPending());
    // A further value while pending is not sent and not left on show.
    model.CommitEdit("100");
    EXPECT_EQ(sink.executed.size(), 1u);
    EXPECT_EQ(view.shown, "58");
    model.EndEdit(false);
    EXPECT_EQ(model.GetCurrent(), 50u);
    EXPECT_EQ(view.shown, "50");
    model.OnSpin(+1, nullptr);
    model.EndEdit(true);
    EXPECT_EQ(model.GetCurrent(), 58u);
    EXPECT_EQ(view.shown, "58");
}

TEST_F(ActuatorPanelModel, DisabledOrClosingPanelSendsNothing) {
    Numeric(50, 40, 120, 8);
    model.Enable(false);
    model.OnSpin(+1, nullptr);
    model.CommitEdit("100");
    EXPECT_TRUE(sink.executed.empty());
    model.Enable(true);
    model.SetClosing();
    model.CommitEdit("100");  // the edit box losing the focus while the window goes
    EXPECT_TRUE(sink.executed.empty());
}

TEST_F(ActuatorPanelModel, SpinStartsFromATypedValueButAsksFromTheConfirmedOne) {
    Numeric(50, 40, 120, 8);
    const std::string typed = "100";
    model.OnSpin(+1, &typed);
    EXPECT_EQ(sink.executed, std::vector<std::uint32_t>{108});
    sink.answer = 1;
    model.EndEdit(true);
    model.OnSpin(+1, &typed);  // refused: back to the confirmed 108, not the typed 100
    EXPECT_EQ(model.GetCurrent(), 108u);
    EXPECT_EQ(view.shown, "108");
}

TEST_F(ActuatorPanelModel, ChoiceWithoutFaceStyleRequestsEveryMove) {
    Choice(0, 3, 2);
    EXPECT_TRUE(model.OnKeyDown(VK_DOWN, false));  // last -> first, wraps
    EXPECT_EQ(sink.executed, std::vector<std::uint32_t>{0});
    EXPECT_EQ(model.GetSelected(), 0);
    EXPECT_TRUE(model.OnKeyDown(VK_DOWN, false));  // pending: nothing moves
    EXPECT_EQ(model.GetSelected(), 0);
    EXPECT_EQ(sink.executed.size(), 1u);
    model.EndEdit(false);
    EXPECT_EQ(model.GetSelected(), 2);
    EXPECT_EQ(view.focused, 2);
    model.OnKeyDown(VK_UP, false);
    model.EndEdit(true);
    EXPECT_EQ(model.GetSelected(), 1);
    EXPECT_TRUE(model.GetOption(1).GetFlags() & PBF_SELECTED);
    EXPECT_TRUE(model.GetOption(1).GetFlags() & PBF_NEVER_PRESSED);
}

TEST_F(ActuatorPanelModel, ChoiceInFaceStyleMovesTheHighlightAndExecutesWithEnter) {
    Choice(PANEL_FLAG_FACE, 3, 0);
    model.OnKeyDown(VK_DOWN, false);
    model.OnKeyDown(VK_DOWN, false);
    EXPECT_TRUE(sink.executed.empty());
    EXPECT_EQ(model.GetSelected(), 2);
    model.OnKeyDown(VK_RETURN, false);
    EXPECT_EQ(sink.executed, std::vector<std::uint32_t>{2});
    model.EndEdit(true);
    model.OnKeyDown(VK_UP, false);
    model.OnKeyDown(VK_RETURN, false);
    model.EndEdit(false);
    EXPECT_EQ(model.GetSelected(), 2);
    EXPECT_TRUE(model.GetOption(2).GetFlags() & PBF_FACE_STYLE);
    model.OnButtonClicked(0);
    EXPECT_EQ(sink.executed.back(), 0u);
}

TEST_F(ActuatorPanelModel, AnInitialOptionOutsideTheOptionsStartsOnTheFirst) {
    Choice(0, 2, 0x100004);
    EXPECT_EQ(model.GetSelected(), 0);
    model.OnButtonSetFocus(1);
    EXPECT_EQ(sink.executed, std::vector<std::uint32_t>{1});
}

TEST_F(ActuatorPanelModel, TabAsksForTheNextOrPreviousPane) {
    Choice(0, 2);
    model.OnKeyDown(VK_TAB, false);
    model.OnKeyDown(VK_TAB, true);
    EXPECT_EQ(view.panes, (std::vector<bool>{false, true}));
}

TEST_F(ActuatorPanelModel, LayoutAndCaptionBar) {
    Choice(0, 2);
    const ACTUATOR_PANEL_LAYOUT layout = model.ComputeLayout({60, 16}, 8, 16, {{40, 16}, {72, 16}});
    EXPECT_EQ(layout.x0, 76);
    EXPECT_EQ(layout.y0, 44);
    ASSERT_EQ(layout.buttons.size(), 2u);
    EXPECT_EQ(layout.buttons[0], (CTRL_RECT{76, 44, 188, 80}));
    EXPECT_EQ(layout.buttons[1], (CTRL_RECT{76, 80, 188, 116}));
    CRecordingCanvas canvas;
    model.Draw(canvas, {300, 200}, true, "Control", {60, 16}, 8, 16, {});
    const auto fills = canvas.CallsStartingWith("FillRect");
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1], "FillRect 2,2,298,28 sys2");
}

}  // namespace
