// The control bars' decisions: wheel, scroll, keys, colour captions, the
// context menu, the View-menu bits, layout arithmetic and dictionary texts.
#include "screens/datalist/data_list_bars.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(Wheel, WholeStepsAreTakenAndTheSignedRemainderKept) {
    // One step is 120. Positive turns go back and negative ones go on, by pages with Ctrl. 250
    // gives two steps and leaves 10; -130 gives one and leaves -10. Below a full step the code is
    // 0 and the whole turn is kept.
    struct Case {
        int delta;
        bool ctrl;
        std::uint32_t code;
        int count;
        int left;
    };
    const Case cases[] = {
        {250, false, NOTIFY_STEP_BACK, 2, 10},
        {-130, false, NOTIFY_STEP_ON, 1, -10},
        {120, true, NOTIFY_PAGE_BACK, 1, 0},
        {-240, true, NOTIFY_PAGE_ON, 2, 0},
        {119, false, 0, 0, 119},
        {-119, false, 0, 0, -119},
        {0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // ConsumeWheel changes the accumulator in place, so it must be a variable that lives on
        // between turns.
        int acc = c.delta;
        const WHEEL_STEPS s = ConsumeWheel(acc, c.ctrl);
        EXPECT_EQ(s.code, c.code) << c.delta;
        EXPECT_EQ(s.count, c.count) << c.delta;
        EXPECT_EQ(acc, c.left) << c.delta;
    }
    // 100 is too little for a step and stays; with 30 more it is 130, which gives one step and
    // leaves 10.
    int acc = 100;
    ConsumeWheel(acc, false);
    acc += 30;  // the kept remainder counts toward the next turn
    EXPECT_EQ(ConsumeWheel(acc, false).count, 1);
    EXPECT_EQ(acc, 10);
}

TEST(ScrollBar, EachActionSendsItsNotification) {
    const std::pair<BarScroll, std::uint32_t> cases[] = {
        {BarScroll::kTop, NOTIFY_FIRST},           {BarScroll::kBottom, NOTIFY_LAST},
        {BarScroll::kLineUp, NOTIFY_STEP_BACK},    {BarScroll::kLineDown, NOTIFY_STEP_ON},
        {BarScroll::kPageUp, NOTIFY_PAGE_BACK},    {BarScroll::kPageDown, NOTIFY_PAGE_ON},
        {BarScroll::kThumbTrack, NOTIFY_POSITION},
    };
    for (const auto& [action, code] : cases) {
        const BAR_COMMAND cmd = ScrollBarCommand(action);
        EXPECT_EQ(cmd.id, ID_CURSOR_SCROLLBAR);
        EXPECT_EQ(cmd.code, code);
    }
    // The id 0 means that there is no command to send.
    EXPECT_EQ(ScrollBarCommand(BarScroll::kOther).id, 0u);
}

TEST(BarKeys, ArrowsStepTabLeavesAtTheEnds) {
    // An arrow's command carries the id of the bar it was pressed in, and Ctrl turns steps into
    // pages. Tab leaves only from the last control and Shift+Tab only from the first; elsewhere
    // the result is {0, 0}.
    struct Case {
        std::uint32_t bar;
        BarKey key;
        bool ctrl;
        bool shift;
        bool first;
        bool last;
        BAR_COMMAND expected;
    };
    const Case cases[] = {
        {150, BarKey::kLeft, false, false, false, false, {150, NOTIFY_STEP_BACK}},
        {150, BarKey::kRight, false, false, false, false, {150, NOTIFY_STEP_ON}},
        {170, BarKey::kLeft, true, false, false, false, {170, NOTIFY_PAGE_BACK}},
        {170, BarKey::kRight, true, false, false, false, {170, NOTIFY_PAGE_ON}},
        {170, BarKey::kTab, false, true, true, false, {BAR_CMD_PREV_PANE, 0}},
        {170, BarKey::kTab, false, false, false, true, {BAR_CMD_NEXT_PANE, 0}},
        {170, BarKey::kTab, false, false, true, false, {0, 0}},
        {150, BarKey::kTab, false, true, false, true, {0, 0}},
        {150, BarKey::kOther, false, false, true, true, {0, 0}},
    };
    for (const Case& c : cases) {
        const BAR_COMMAND cmd = TranslateBarKey(c.bar, c.key, c.ctrl, c.shift, c.first, c.last);
        EXPECT_EQ(cmd.id, c.expected.id);
        EXPECT_EQ(cmd.code, c.expected.code);
    }
}

TEST(ColourCaption, FormatAndParse) {
    // The caption is colour, flags and name, separated by bars; both numbers have eight hex
    // digits.
    EXPECT_EQ(FormatColourCaption(0x0000FF, 1, "run.pds"), "000000FF|00000001|run.pds");
    const COLOUR_CAPTION c = ParseColourCaption("00008000|00000001|Live data");
    EXPECT_EQ(c.colour, 0x8000u);
    EXPECT_EQ(c.flags, 1u);
    EXPECT_EQ(c.name, "Live data");

    // A missing name is replaced by "***", while the colour that was read is kept.
    const COLOUR_CAPTION noName = ParseColourCaption("00800080|00000000");
    EXPECT_EQ(noName.colour, 0x800080u);
    EXPECT_EQ(noName.name, "***");
    EXPECT_EQ(ParseColourCaption("").name, "***");
    // Numbers that cannot be read become 0. Only the first two bars separate fields, so a name may
    // contain bars itself: "a|b" here, and "|" from "|||" below.
    const COLOUR_CAPTION bad = ParseColourCaption("xyz|zz|a|b");
    EXPECT_EQ(bad.colour, 0u);
    EXPECT_EQ(bad.flags, 0u);
    EXPECT_EQ(bad.name, "a|b");
    EXPECT_EQ(ParseColourCaption("|||").name, "|");
}

TEST(GraphBar, ButtonsAndContextMenuCommands) {
    // A click gives 32800 plus the button index and a double click 32803 plus the index. An index
    // past the third button gives 0, which is no command.
    EXPECT_EQ(ColourButtonClick(0), 32800u);
    EXPECT_EQ(ColourButtonClick(2), 32802u);
    EXPECT_EQ(ColourButtonClick(3), 0u);
    EXPECT_EQ(ColourButtonDoubleClick(1), 32804u);
    // The control ids 1159 to 1161 belong to the buttons 0 to 2; others give -1.
    EXPECT_EQ(ColourButtonIndex(1159), 0);
    EXPECT_EQ(ColourButtonIndex(1161), 2);
    EXPECT_EQ(ColourButtonIndex(1162), -1);

    // Menu items 32794 to 32796 each have three commands in a row, one for each button: item 32796
    // on button 2 gives 32803 + 2 * 3 + 2 = 32811. They need a button, so -1 gives 0. Item 32813
    // concerns no single button and passes through unchanged.
    const struct {
        std::uint32_t menu;
        int button;
        std::uint32_t expected;
    } cases[] = {
        {32794, 0, 32803},  {32794, 2, 32805}, {32795, 1, 32807}, {32796, 2, 32811},
        {32813, -1, 32813}, {32813, 1, 32813}, {32794, -1, 0},    {32999, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ContextMenuCommand(c.menu, c.button), c.expected) << c.menu;
    EXPECT_STREQ(ContextMenuTextKey(32794), "IDL_CHANGE_GRAPH_COLOR");
    EXPECT_STREQ(ContextMenuTextKey(32813), "IDL_REMOVE_ALLCOMPDATA");
    EXPECT_EQ(ContextMenuTextKey(1), nullptr);
}

TEST(ViewMenu, EachItemTogglesItsBit) {
    EXPECT_EQ(ViewBarBit(32787), 0x02u);
    EXPECT_EQ(ViewBarBit(32791), 0x08u);
    EXPECT_EQ(ViewBarBit(32812), 0x10u);
    // An id that stands for no bar has no bit.
    EXPECT_EQ(ViewBarBit(32786), 0u);
}

TEST(CompareBarLayout, ScrollBarKeepsItsWidthAndNeverCoversTheButton) {
    // Wide bar: right-aligned with the margin.
    COMPARE_BAR_LAYOUT l = LayoutCompareBar(1000, 4, 300, 400, 200);
    // Right-aligned, the scroll bar starts at 1000 - 4 - 400 = 596; the distance text follows the
    // 200 wide position text at 796.
    EXPECT_EQ(l.scrollLeft, 596);
    EXPECT_EQ(l.positionLeft, 596);
    EXPECT_EQ(l.distanceLeft, 796);
    // Narrow bar: full width, just right of the button.
    l = LayoutCompareBar(500, 4, 300, 400, 200);
    // Right-aligned it would start at 500 - 4 - 400 = 96, under the button that ends at 300. It is
    // moved to 300 + 4 = 304 and keeps its width, even though it then runs past the edge of the
    // bar.
    EXPECT_EQ(l.scrollLeft, 304);
    EXPECT_EQ(l.distanceLeft, 504);
}

TEST(DtcBarLayout, ColumnsFromTheMeasuredTexts) {
    DTC_BAR_METRICS m{4, 40, 30, 50, 60, 8, 7, 14};
    // The columns build on each other: x1 is 104, x2 is 168, x3 is 222 and the description starts
    // at 226. The measured 30 enters none of these sums.
    const DTC_BAR_COLUMNS c = LayoutDtcBar(10, m);
    EXPECT_EQ(c.x1, 10 + 4 + 40 + 50);
    EXPECT_EQ(c.x2, c.x1 + 4 + 60);
    EXPECT_EQ(c.x3, c.x2 + 4 + 8 + 28 + 14);
    EXPECT_EQ(c.descriptionLeft, c.x3 + 4);
}

BarLookup Dictionary(std::map<std::string, std::string> texts) {
    // The map is captured by value, so the lookup stays valid after the argument is gone. A
    // missing key gives an empty text.
    return [texts](const char* key) {
        auto it = texts.find(key);
        return it == texts.end() ? std::string() : it->second;
    };
}

TEST(BarTexts, DictionaryFormatsAreChecked) {
    const BarLookup good = Dictionary({{"IDL_RES_DL_NUMOFDTC", "DTCs:"},
                                       {"IDL_RES_DTC_NUM_NONEZERO", " (%d)"},
                                       {"IDL_RES_DTC_NUM_ZERO", " (none)"},
                                       {"IDL_RES_TRG_STAT_POSTTRG_SEC", "Triggered: %d s left"},
                                       {"IDL_RES_FRM_SAMPLINGCOUNT", "Samples: %d"},
                                       {"IDL_RES_FRM_CURSORPOS", "Sample %d / %d"},
                                       {"IDL_RES_FRM_TIMEDISTANCE_HEAD", "%.3f s"},
                                       {"IDL_RES_FRM_TIMEDISTANCE_TRIGGER", "Trigger %+.3f s"}});
    // The first flag decides whether there is any text at all. With the second one false the count
    // 3 is ignored and the text for zero is used.
    EXPECT_EQ(DtcCountText(good, true, true, 3), "DTCs: (3)");
    EXPECT_EQ(DtcCountText(good, true, true, 0), "DTCs: (none)");
    EXPECT_EQ(DtcCountText(good, true, false, 3), "DTCs: (none)");
    EXPECT_EQ(DtcCountText(good, false, true, 3), "");
    EXPECT_EQ(PostTriggerText(good, 12), "Triggered: 12 s left");
    EXPECT_EQ(SampleCountText(good, 30000), "Samples: 30000");
    EXPECT_EQ(CursorPositionText(good, 1, 20), "Sample 1 / 20");
    EXPECT_EQ(TimeDistanceText(good, false, 1.5), "1.500 s");
    // The trigger format forces a sign, so that times before and after the trigger can be told
    // apart.
    EXPECT_EQ(TimeDistanceText(good, true, -0.25), "Trigger -0.250 s");

    // A dictionary whose formats ask for other arguments never reaches printf.
    const BarLookup hostile = Dictionary({{"IDL_RES_DL_NUMOFDTC", "DTCs:"},
                                          {"IDL_RES_DTC_NUM_NONEZERO", "%s%s%s%n"},
                                          {"IDL_RES_TRG_STAT_POSTTRG_SEC", "%s left"},
                                          {"IDL_RES_FRM_SAMPLINGCOUNT", "%d %d"},
                                          {"IDL_RES_FRM_CURSORPOS", "%d"},
                                          {"IDL_RES_FRM_TIMEDISTANCE_HEAD", "%d s"},
                                          {"IDL_RES_FRM_TIMEDISTANCE_TRIGGER", "%s"}});
    // If a format is refused, the label stays and the bare number is appended without the blank
    // and brackets.
    EXPECT_EQ(DtcCountText(hostile, true, true, 3), "DTCs:3");
    EXPECT_EQ(PostTriggerText(hostile, 12), "12");
    EXPECT_EQ(SampleCountText(hostile, 7), "7");
    // Too few placeholders are refused just like too many: "%d" cannot take both position and
    // total, so the plain "1 / 20" is used.
    EXPECT_EQ(CursorPositionText(hostile, 1, 20), "1 / 20");
    EXPECT_EQ(TimeDistanceText(hostile, false, 1.5), "1.500");
    // The replacement text for the trigger keeps the sign.
    EXPECT_EQ(TimeDistanceText(hostile, true, 1.5), "+1.500");
}

}  // namespace
