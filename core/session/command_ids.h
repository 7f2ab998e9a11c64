// Command ids of the frame's menu, accelerators and bars. The system's
// command numbers (0x8004, 0xE107, ...) lie above the toolkit's range of
// item ids, so each is used with bit 15 cleared; CommandNumber() restores it.
#ifndef QUENTA_CORE_SESSION_COMMAND_IDS_H
#define QUENTA_CORE_SESSION_COMMAND_IDS_H

enum QuentaCommand : int {
    ID_FUNCKEY_F1_CMD = 0x8004 & 0x7FFF,  // to 0x800F: F1..F12
    ID_FUNCKEY_F12_CMD = 0x800F & 0x7FFF,
    ID_TOOL_OPTION = 0x8011 & 0x7FFF,
    ID_VIEW_FUNCBAR = 0x8012 & 0x7FFF,
    ID_VIEW_DL_STATUS = 0x8013 & 0x7FFF,
    ID_VIEW_DL_HOLD = 0x8017 & 0x7FFF,
    ID_TOOL_FRAMENO = 0x8018 & 0x7FFF,
    ID_MOUSEWHEEL = 0x802E & 0x7FFF,
    ID_FILE_PRINT_SETUP = 0xE106 & 0x7FFF,
    ID_FILE_PRINT = 0xE107 & 0x7FFF,
    ID_FILE_PRINT_PREVIEW = 0xE109 & 0x7FFF,
    ID_APP_ABOUT = 0xE140 & 0x7FFF,
    ID_APP_EXIT = 0xE141 & 0x7FFF,
    ID_HELP_FINDER = 0xE146 & 0x7FFF,
    ID_NEXT_PANE = 0xE150 & 0x7FFF,
    ID_PREV_PANE = 0xE151 & 0x7FFF,
    ID_VIEW_TOOLBAR = 0xE800 & 0x7FFF,
    ID_VIEW_STATUS_BAR = 0xE801 & 0x7FFF,
    ID_EDIT_COPY = 0xE122 & 0x7FFF,
    ID_EDIT_CUT = 0xE123 & 0x7FFF,
    ID_EDIT_PASTE = 0xE125 & 0x7FFF,
    ID_EDIT_UNDO = 0xE12B & 0x7FFF,
    ID_FUNCKEY_BAR = 0xE805 & 0x7FFF,
};

constexpr unsigned CommandNumber(int wxId) {
    return static_cast<unsigned>(wxId) | 0x8000u;
}

#endif
