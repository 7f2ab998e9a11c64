/*
 * Turns raw input from the control bars into command ids and notification codes, packs and unpacks
 * colour-button captions, and works out column positions and pane texts. Nothing here touches a
 * window or keeps state: texts come in through a lookup callback and widths arrive already
 * measured. Only ConsumeWheel writes back to its caller, leaving the unused part of the wheel
 * delta there for the next turn. A zero id, a zero code or an index of -1 means that nothing is to
 * be sent.
 */
#include "screens/datalist/data_list_bars.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/text/text_format.h"

// ID_VIEW_STATUS_BAR_ITEM falls to the default too, so the status bar has no bit here.
std::uint32_t ViewBarBit(std::uint32_t command) {
    switch (command) {
        case ID_VIEW_DTC_COUNT_BAR:
            return VIEWBAR_DTC_COUNT;
        case ID_VIEW_COMPARE_BAR:
            return VIEWBAR_COMPARE;
        case ID_VIEW_GRAPH_BAR:
            return VIEWBAR_GRAPH;
        default:
            return 0;
    }
}

// The actions share one id and differ in the code alone. NOTIFY_POSITION carries no position, so
// the sender has to pass the thumb position separately.
BAR_COMMAND ScrollBarCommand(BarScroll action) {
    switch (action) {
        case BarScroll::kTop:
            return {ID_CURSOR_SCROLLBAR, NOTIFY_FIRST};
        case BarScroll::kBottom:
            return {ID_CURSOR_SCROLLBAR, NOTIFY_LAST};
        case BarScroll::kLineUp:
            return {ID_CURSOR_SCROLLBAR, NOTIFY_STEP_BACK};
        case BarScroll::kLineDown:
            return {ID_CURSOR_SCROLLBAR, NOTIFY_STEP_ON};
        case BarScroll::kPageUp:
            return {ID_CURSOR_SCROLLBAR, NOTIFY_PAGE_BACK};
        case BarScroll::kPageDown:
            return {ID_CURSOR_SCROLLBAR, NOTIFY_PAGE_ON};
        case BarScroll::kThumbTrack:
            return {ID_CURSOR_SCROLLBAR, NOTIFY_POSITION};
        default:
            return {0, 0};
    }
}

// A delta of 300 gives two steps back and leaves 60; -150 gives one step on and leaves -30, which
// counts towards the next turn.
WHEEL_STEPS ConsumeWheel(int& accumulated, bool ctrl) {
    const int steps = accumulated / kWheelStep;  // truncates toward zero: the sign stays with the rest
    accumulated -= steps * kWheelStep;
    if (steps > 0) return {ctrl ? NOTIFY_PAGE_BACK : NOTIFY_STEP_BACK, steps};
    // The count is returned positive; the direction lies in the code alone.
    if (steps < 0) return {ctrl ? NOTIFY_PAGE_ON : NOTIFY_STEP_ON, -steps};
    return {0, 0};
}

BAR_COMMAND TranslateBarKey(std::uint32_t barId, BarKey key, bool ctrl, bool shift, bool focusFirst,
                            bool focusLast) {
    switch (key) {
        case BarKey::kLeft:
            return {barId, ctrl ? NOTIFY_PAGE_BACK : NOTIFY_STEP_BACK};
        case BarKey::kRight:
            return {barId, ctrl ? NOTIFY_PAGE_ON : NOTIFY_STEP_ON};
        case BarKey::kTab:
            // On a bar where one control is both first and last stop, Shift alone decides which
            // pane follows. Tab between the ends yields id 0.
            if (shift && focusFirst) return {BAR_CMD_PREV_PANE, 0};
            if (!shift && focusLast) return {BAR_CMD_NEXT_PANE, 0};
            return {0, 0};
        default:
            return {0, 0};
    }
}

std::string FormatColourCaption(std::uint32_t colour, std::uint32_t flags, std::string_view name) {
    // Two fields of eight digits, two bars and the terminator need 19 bytes. The name is appended
    // afterwards, so its length has no limit here.
    char head[20];
    std::snprintf(head, sizeof head, "%08X|%08X|", static_cast<unsigned>(colour),
                  static_cast<unsigned>(flags));
    std::string text(head);
    text.append(name);
    return text;
}

// Splits at the first two bars only, so a name may contain bars itself. "000000FF|00000001|Run"
// gives colour 255, flags 1 and the name "Run".
COLOUR_CAPTION ParseColourCaption(std::string_view text) {
    COLOUR_CAPTION out;
    auto hex = [](std::string_view field) -> std::uint32_t {
        std::uint32_t v = 0;
        for (char c : field) {
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            // One bad character voids the whole field, not just the digits after it.
            if (d < 0) return 0;
            v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        return v;
    };
    const std::size_t a = text.find('|');
    // Without a bar, the first eight characters are still read as the colour. The limit of eight
    // digits keeps the value within 32 bits.
    out.colour = hex(text.substr(0, std::min(a, std::size_t{8})));
    if (a == std::string_view::npos) {
        out.name = "***";
        return out;
    }
    const std::size_t b = text.find('|', a + 1);
    out.flags = hex(
        text.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1).substr(0, 8));
    // Only a missing second bar gives "***"; an empty name after that bar stays empty.
    out.name = b == std::string_view::npos ? "***" : std::string(text.substr(b + 1));
    return out;
}

// The range check matters because the id blocks adjoin: index 3 would give 32803, which is
// ID_CHANGE_COLOUR0.
std::uint32_t ColourButtonClick(int button) {
    return button >= 0 && button < 3 ? ID_SELECT_DATA_SET0 + static_cast<std::uint32_t>(button) : 0;
}

std::uint32_t ColourButtonDoubleClick(int button) {
    return button >= 0 && button < 3 ? ID_CHANGE_COLOUR0 + static_cast<std::uint32_t>(button) : 0;
}

// For example, 32800 (0x8020) becomes 32, while 1046 passes unchanged.
int WindowId(std::uint32_t command) {
    return static_cast<int>(command >= 0x8000 ? command & 0x7FFF : command);
}

int ColourButtonIndex(std::uint32_t controlId) {
    return controlId >= IDC_COLOUR_BUTTON0 && controlId < IDC_COLOUR_BUTTON0 + 3
               ? static_cast<int>(controlId - IDC_COLOUR_BUTTON0)
               : -1;
}

std::uint32_t ContextMenuCommand(std::uint32_t menuCommand, int focusedButton) {
    // Tested before the button index, because removing all comparisons needs no focused button.
    if (menuCommand == ID_REMOVE_ALL_COMPARE) return ID_REMOVE_ALL_COMPARE;
    if (focusedButton < 0 || focusedButton > 2) return 0;
    const auto i = static_cast<std::uint32_t>(focusedButton);
    switch (menuCommand) {
        case ID_MENU_CHANGE_COLOUR:
            return ID_CHANGE_COLOUR0 + i;
        case ID_MENU_LOAD_COMPARE:
            return ID_LOAD_COMPARE0 + i;
        case ID_MENU_REMOVE_COMPARE:
            return ID_REMOVE_COMPARE0 + i;
        default:
            return 0;
    }
}

const char* ContextMenuTextKey(std::uint32_t menuCommand) {
    switch (menuCommand) {
        case ID_MENU_CHANGE_COLOUR:
            return "IDL_CHANGE_GRAPH_COLOR";
        case ID_MENU_LOAD_COMPARE:
            return "IDL_LOAD_COMPDATA";
        case ID_MENU_REMOVE_COMPARE:
            return "IDL_REMOVE_COMPDATA";
        case ID_REMOVE_ALL_COMPARE:
            return "IDL_REMOVE_ALLCOMPDATA";
        default:
            return nullptr;
    }
}

DTC_BAR_COLUMNS LayoutDtcBar(int x0, const DTC_BAR_METRICS& m) {
    DTC_BAR_COLUMNS c;
    // Taking the wider count text keeps the later columns in place when the count changes between
    // zero and non-zero.
    c.x1 = x0 + m.gap + m.numOfDtc + std::max(m.countNonZero, m.countZero);
    c.x2 = c.x1 + m.gap + m.category;
    c.x3 = c.x2 + m.gap + m.letter + 4 * m.hexDigit + m.suffix;
    c.descriptionLeft = c.x3 + m.gap;
    return c;
}

COMPARE_BAR_LAYOUT LayoutCompareBar(int barWidth, int margin, int buttonRight, int scrollWidth,
                                    int distanceWidth) {
    COMPARE_BAR_LAYOUT l;
    // With margin 10, button end 200 and scroll width 300, a bar 800 wide puts the scroll bar at
    // 490; one 400 wide puts it at 210.
    l.scrollLeft = std::max(barWidth - margin - scrollWidth, buttonRight + margin);
    l.positionLeft = l.scrollLeft;
    // Aligns the right edge of the distance pane with that of the scroll bar.
    l.distanceLeft = l.scrollLeft + scrollWidth - distanceWidth;
    return l;
}

std::string DtcCountText(const BarLookup& lookup, bool hasCountPosition, bool hasSample,
                         std::uint32_t count) {
    if (!hasCountPosition) return {};
    std::string text = lookup("IDL_RES_DL_NUMOFDTC");
    // A missing sample and a count of zero give the same text.
    if (hasSample && count > 0) {
        text += FormatText(lookup("IDL_RES_DTC_NUM_NONEZERO"), "%d", {static_cast<int>(count)});
    } else {
        text += lookup("IDL_RES_DTC_NUM_ZERO");
    }
    return text;
}

std::string PostTriggerText(const BarLookup& lookup, int secondsLeft) {
    return FormatText(lookup("IDL_RES_TRG_STAT_POSTTRG_SEC"), "%d", {secondsLeft});
}

std::string SampleCountText(const BarLookup& lookup, std::uint32_t count) {
    return FormatText(lookup("IDL_RES_FRM_SAMPLINGCOUNT"), "%d", {static_cast<int>(count)});
}

std::string CursorPositionText(const BarLookup& lookup, std::uint32_t position, std::uint32_t retained) {
    return FormatText(lookup("IDL_RES_FRM_CURSORPOS"), "%d / %d",
                      {static_cast<int>(position), static_cast<int>(retained)});
}

std::string TimeDistanceText(const BarLookup& lookup, bool fromTrigger, double seconds) {
    if (fromTrigger) return FormatText(lookup("IDL_RES_FRM_TIMEDISTANCE_TRIGGER"), "%+.3f", {seconds});
    return FormatText(lookup("IDL_RES_FRM_TIMEDISTANCE_HEAD"), "%.3f", {seconds});
}
