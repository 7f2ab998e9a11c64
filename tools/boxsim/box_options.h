// Command line of the simulated box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/boxsim/fault_plan.h"
#include "tools/ecusim/vehicle_sim.h"

namespace boxsim {

struct BoxOptions {
    std::string vehicleFile = "data/vehicles/demo.vehicle";
    std::string descriptionsDir = "data/vehicles";
    std::string socketPath;  // empty: serve a pseudo-terminal
    std::string logFile;
    bool klineTiming = false;
    bool p3max = true;  // ECU sessions end after P3max without a request
    uint32_t resendMs = 200;
    std::vector<FaultRule> faults;
    std::vector<ecusim::ScriptRule> ecuRules;  // in the order given: the first that matches wins
    bool help = false;
};

// False with a message for an unknown option or a bad value.
bool ParseBoxOptions(const std::vector<std::string>& args, BoxOptions& options, std::string& error);
const char* BoxUsage();

}  // namespace boxsim
