// The menu screen's form ids: 1 the main menu, 2 the select-system menu,
// 0x8000 upward the database's menus.
#ifndef QUENTA_SCREENS_MENU_MENU_FORMS_H
#define QUENTA_SCREENS_MENU_MENU_FORMS_H

#include <cstdint>

constexpr std::uint32_t kTypeMenu = 1;
constexpr char kMenuScreen[] = "CCtrlMenu";

#endif
