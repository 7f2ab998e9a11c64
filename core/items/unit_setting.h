#ifndef QUENTA_CORE_ITEMS_UNIT_SETTING_H
#define QUENTA_CORE_ITEMS_UNIT_SETTING_H

#include <cstdint>

// One row of the manager's unit settings table: which unit an item of a
// category is shown in.
struct UNIT_SETTING {
    std::uint32_t nCategory;  // 1 speed, 2 temperature, 3 pressure, 4 mass flow
    std::uint32_t nChoice;    // index of the unit within the category, 0 = SI
    std::uint32_t bSI;        // non-zero: the SI unit whatever the choice
};

#endif
