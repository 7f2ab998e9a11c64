// The ABS hydraulic-unit screen.
#ifndef QUENTA_SCREENS_ABS_ABS_HU_FORMS_H
#define QUENTA_SCREENS_ABS_ABS_HU_FORMS_H

#include <cstdint>

constexpr std::uint32_t kTypeAbsHu = 8;
constexpr char kAbsHuScreen[] = "CCtrlABSHU";

#endif
