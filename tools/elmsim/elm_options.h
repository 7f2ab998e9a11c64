// Command line of the simulated adapter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/ecusim/vehicle_sim.h"
#include "tools/elmsim/elm_sim.h"

namespace elmsim {

struct ElmOptions {
    std::string vehicleFile = "data/vehicles/demo.vehicle";
    std::string descriptionsDir = "data/vehicles";
    std::optional<uint16_t> tcpPort;  // unset: serve a pseudo-terminal
    std::string logFile;
    SimSettings settings;
    std::vector<FaultRule> faults;
    std::vector<ecusim::ScriptRule> ecuRules;
    bool help = false;
};

bool ParseElmOptions(const std::vector<std::string>& args, ElmOptions& options, std::string& error);
std::string ElmUsage();

}  // namespace elmsim
