// The decisions of the data-list screen's three control bars (DTC count bar,
// compare bar, graph bar) without windows: which command a key, wheel turn,
// scroll action or menu item sends, the View-menu bits, the colour-button
// caption, the layout arithmetic and the texts built from dictionary formats.
#ifndef QUENTA_SCREENS_DATALIST_DATA_LIST_BARS_H
#define QUENTA_SCREENS_DATALIST_DATA_LIST_BARS_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Bar templates and frame bar ids.
constexpr std::uint32_t IDD_DTC_COUNT_BAR = 133;
constexpr std::uint32_t IDD_COMPARE_BAR = 150;
constexpr std::uint32_t IDD_GRAPH_BAR = 170;
constexpr std::uint32_t ID_BAR_GRAPH = 59398;
constexpr std::uint32_t ID_BAR_COMPARE = 59397;
constexpr std::uint32_t ID_BAR_DTC_COUNT = 59397;

// View-menu items and the ViewBarFlags bits they toggle.
constexpr std::uint32_t ID_VIEW_STATUS_BAR_ITEM = 32786;
constexpr std::uint32_t ID_VIEW_DTC_COUNT_BAR = 32787;
constexpr std::uint32_t ID_VIEW_COMPARE_BAR = 32791;
constexpr std::uint32_t ID_VIEW_GRAPH_BAR = 32812;
constexpr std::uint32_t VIEWBAR_DTC_COUNT = 0x02;
constexpr std::uint32_t VIEWBAR_COMPARE = 0x08;
constexpr std::uint32_t VIEWBAR_GRAPH = 0x10;

// Notifications: a command id with a code.
constexpr std::uint32_t ID_CURSOR_SCROLLBAR = 1046;
constexpr std::uint32_t ID_COMPARE_BAR_KEYS = 150;
constexpr std::uint32_t ID_GRAPH_BAR_KEYS = 170;
constexpr std::uint32_t NOTIFY_FIRST = 256;
constexpr std::uint32_t NOTIFY_LAST = 257;
constexpr std::uint32_t NOTIFY_STEP_BACK = 258;
constexpr std::uint32_t NOTIFY_STEP_ON = 259;
constexpr std::uint32_t NOTIFY_PAGE_BACK = 260;
constexpr std::uint32_t NOTIFY_PAGE_ON = 261;
constexpr std::uint32_t NOTIFY_POSITION = 262;
constexpr std::uint32_t BAR_CMD_NEXT_PANE = 57680;
constexpr std::uint32_t BAR_CMD_PREV_PANE = 57681;

// Compare bar controls.
constexpr std::uint32_t IDC_TRIGGER_TYPE = 1050;
constexpr std::uint32_t IDC_TRIGGER_STATE = 1051;
constexpr std::uint32_t IDC_SAMPLE_POSITION = 1053;
constexpr std::uint32_t IDC_TIME_DISTANCE = 1054;
constexpr std::uint32_t IDC_COMPARE = 1132;
constexpr std::uint32_t IDC_TRIGGER_INFO = 32788;
constexpr std::uint32_t IDC_MINMAX_LINE = 1162;

// Graph bar controls and commands.
constexpr std::uint32_t IDC_SELECT_DATA_LABEL = 1057;
constexpr std::uint32_t IDC_DATA_SET_COMBO = 1129;
constexpr std::uint32_t IDC_CURSOR_SCROLL = 1130;
constexpr std::uint32_t IDC_GRAPH_SCROLL = 1131;
constexpr std::uint32_t IDC_COLOUR_BUTTON0 = 1159;
constexpr std::uint32_t ID_SELECT_DATA_SET0 = 32800;
constexpr std::uint32_t ID_CHANGE_COLOUR0 = 32803;
constexpr std::uint32_t ID_LOAD_COMPARE0 = 32806;
constexpr std::uint32_t ID_REMOVE_COMPARE0 = 32809;
constexpr std::uint32_t ID_REMOVE_ALL_COMPARE = 32813;
constexpr std::uint32_t ID_MENU_CHANGE_COLOUR = 32794;
constexpr std::uint32_t ID_MENU_LOAD_COMPARE = 32795;
constexpr std::uint32_t ID_MENU_REMOVE_COMPARE = 32796;
constexpr std::uint32_t ID_CONTEXT_MENU_PROBE = 32815;
constexpr int kWheelStep = 120;

// The ViewBarFlags bit a View-menu command toggles; 0 for any other command.
std::uint32_t ViewBarBit(std::uint32_t command);

// A command with its notification code; id 0 sends nothing.
struct BAR_COMMAND {
    std::uint32_t id;
    std::uint32_t code;
};

enum class BarScroll { kTop, kBottom, kLineUp, kLineDown, kPageUp, kPageDown, kThumbTrack, kOther };
// What a scroll action of the cursor scroll bar sends.
BAR_COMMAND ScrollBarCommand(BarScroll action);

// Takes whole wheel steps from the accumulated delta (the remainder, with its
// sign, stays). Positive deltas step back, negative ones step on; Ctrl pages.
struct WHEEL_STEPS {
    std::uint32_t code;  // 0 when no whole step was there
    int count;
};
WHEEL_STEPS ConsumeWheel(int& accumulated, bool ctrl);

enum class BarKey { kLeft, kRight, kTab, kOther };
// A key down in a top bar (barId 150 or 170). focusFirst/focusLast: the focus
// is on the first or last tab stop of the bar. Id 0: dialog processing as usual.
BAR_COMMAND TranslateBarKey(std::uint32_t barId, BarKey key, bool ctrl, bool shift, bool focusFirst,
                            bool focusLast);

// The colour-button caption "%08X|%08X|%s": colour, flags (bit 0 current set), name.
struct COLOUR_CAPTION {
    std::uint32_t colour = 0;
    std::uint32_t flags = 0;
    std::string name;
};
constexpr std::uint32_t COLOUR_FLAG_CURRENT = 0x1;
std::string FormatColourCaption(std::uint32_t colour, std::uint32_t flags, std::string_view name);
// A missing name reads as "***"; missing or bad numbers as 0.
COLOUR_CAPTION ParseColourCaption(std::string_view text);

// Colour button i (0-2): click and double-click commands.
std::uint32_t ColourButtonClick(int button);
std::uint32_t ColourButtonDoubleClick(int button);
// The window id of a command or control id: the system's command numbers
// above 0x7FFF travel with bit 15 cleared.
int WindowId(std::uint32_t command);
// The colour button (0-2) of a control id, -1 for another control.
int ColourButtonIndex(std::uint32_t controlId);
// What a context-menu item sends for the focused colour button (0-2); 0 for none.
std::uint32_t ContextMenuCommand(std::uint32_t menuCommand, int focusedButton);
// Dictionary key of a context-menu item's text; nullptr for another command.
const char* ContextMenuTextKey(std::uint32_t menuCommand);

// DTC count bar columns, from measured text widths.
struct DTC_BAR_METRICS {
    int gap;           // one blank
    int numOfDtc;      // "IDL_RES_DL_NUMOFDTC"
    int countNonZero;  // the non-zero count text with the widest digit, plus two widest digits
    int countZero;     // "IDL_RES_DTC_NUM_ZERO"
    int category;      // the widest category text
    int letter;        // widest of P, C, B, U
    int hexDigit;      // widest hexadecimal digit
    int suffix;        // wider of "-H" and "-L"
};
struct DTC_BAR_COLUMNS {
    int x1;  // end of the count column
    int x2;  // end of the category column
    int x3;  // end of the code column
    int descriptionLeft;
};
DTC_BAR_COLUMNS LayoutDtcBar(int x0, const DTC_BAR_METRICS& m);

// Compare bar: the scroll bar keeps its width, right-aligned with the margin,
// but never closer than the margin to the trigger-info button.
struct COMPARE_BAR_LAYOUT {
    int scrollLeft;
    int positionLeft;  // pane 1053
    int distanceLeft;  // pane 1054
};
COMPARE_BAR_LAYOUT LayoutCompareBar(int barWidth, int margin, int buttonRight, int scrollWidth,
                                    int distanceWidth);

// Texts from dictionary formats, each through the checked formatter.
using BarLookup = std::function<std::string(const char* key)>;
// Static 1010: empty without a count position; else the label and the count.
std::string DtcCountText(const BarLookup& lookup, bool hasCountPosition, bool hasSample, std::uint32_t count);
std::string PostTriggerText(const BarLookup& lookup, int secondsLeft);
std::string SampleCountText(const BarLookup& lookup, std::uint32_t count);
std::string CursorPositionText(const BarLookup& lookup, std::uint32_t position, std::uint32_t retained);
std::string TimeDistanceText(const BarLookup& lookup, bool fromTrigger, double seconds);

#endif
