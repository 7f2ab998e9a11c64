// The actuator panel's description of one control, shared by the control
// items that fill it and the panel that shows it.
#ifndef QUENTA_CORE_ITEMS_PANEL_ITEM_H
#define QUENTA_CORE_ITEMS_PANEL_ITEM_H

#include <cstdint>

// PANEL_ITEM kinds.
constexpr std::uint32_t PANEL_KIND_NUMERIC = 0;
constexpr std::uint32_t PANEL_KIND_CHOICE = 1;
// PANEL_ITEM flags bit 2: options are highlighted with the arrows and executed with Enter or a click.
constexpr std::uint32_t PANEL_FLAG_FACE = 0x4;

struct PANEL_ITEM {
    std::uint32_t nId;
    std::uint32_t nKind;  // 0 numeric, 1 choice of states
    std::uint32_t nFlags;
    const char* pszName;
    std::uint32_t nInitial;  // numeric: raw value; choice: option index
    std::uint32_t nMin;
    std::uint32_t nMax;
    std::uint32_t nStep;
};

#endif
