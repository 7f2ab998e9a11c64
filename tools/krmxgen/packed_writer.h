// The packed form of a vehicle description: the part of its tables that the
// packed format can carry, as the C++ source of a packed test module.
// Error rule: what the packed format cannot carry is listed, not thrown; krmxgen prints errors on
// stderr and exits 1.
#pragma once

#include <string>
#include <vector>

#include "tools/vehdesc/vehicle_description.h"

namespace krmxgen {

struct PackedResult {
    std::string source;
    // One line per record that the packed format cannot carry and was left out.
    std::vector<std::string> skipped;
};

PackedResult WritePackedModule(const vehdesc::VehicleDescription& d);

}  // namespace krmxgen
