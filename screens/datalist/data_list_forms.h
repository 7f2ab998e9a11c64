// The data list opens its own ids, and the active-control ids when the
// screen data comes from a data file: a recording of a test is a data list.
#ifndef QUENTA_SCREENS_DATALIST_DATA_LIST_FORMS_H
#define QUENTA_SCREENS_DATALIST_DATA_LIST_FORMS_H

#include <cstdint>

constexpr std::uint32_t kTypeDataList = 3;
constexpr char kDataListScreen[] = "CCtrlDataList";

#endif
