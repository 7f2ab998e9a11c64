// The OBD-II lines of a simulator block: obd, obdpid, obdcodes, obdfreeze (their syntax is
// written with the description format in vehicle_description.h). The 'value' lines under an
// obdpid are read by the description parser like a record's.
#pragma once

#include <string>

#include "tools/vehdesc/description_parser.h"
#include "tools/vehdesc/vehicle_description.h"

namespace vehdesc {

// Reads the line into `sim` when keyword is one of the OBD-II lines (handled = true); false
// after a failure recorded through `f`.
bool ParseObdLine(FieldReader& f, const std::string& keyword, int line, SimBlock& sim, bool& handled);

}  // namespace vehdesc
