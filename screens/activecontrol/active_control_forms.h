// The active-control screen opens its ids live; from a data file the data
// list opens them.
#ifndef QUENTA_SCREENS_ACTIVECONTROL_ACTIVE_CONTROL_FORMS_H
#define QUENTA_SCREENS_ACTIVECONTROL_ACTIVE_CONTROL_FORMS_H

#include <cstdint>

constexpr std::uint32_t kTypeActiveControl = 7;
constexpr char kActiveControlScreen[] = "CCtrlAc";

#endif
