// Values of a ValueModel over the simulation clock, written into answer bytes; shared by the
// maker's records and the OBD-II PIDs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/ecusim/vehicle_model.h"

namespace ecusim {

// The raw value at simulation time `now` (kDtcCount and kDtc give `low`: they need the ECU).
int64_t ValueAt(const ValueModel& v, uint64_t now);

// Writes the value into bytes[base + v.offset ...] as the model says (big-endian, two's
// complement, masked and shifted); a field that does not fit is left alone.
void WriteValue(std::vector<uint8_t>& bytes, size_t base, const ValueModel& v, int64_t value);

}  // namespace ecusim
