// The data-dump screens, and their entries in the diagnosis menu of a
// maker's ECU when the installation offers them (generic OBD-II ECUs know no
// maker's data dump).
#ifndef QUENTA_SCREENS_DATADUMP_DATA_DUMP_FORMS_H
#define QUENTA_SCREENS_DATADUMP_DATA_DUMP_FORMS_H

#include <cstdint>

constexpr std::uint32_t kTypeDataDump = 9;
constexpr std::uint32_t kTypeDataDumpAc = 10;
constexpr char kDataDumpScreen[] = "CCtrlDataDump";
constexpr char kDataDumpAcScreen[] = "CCtrlDataDumpAc";

#endif
