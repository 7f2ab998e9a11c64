// One interface registration in a machine store, as an installation writes it.
#ifndef QUENTA_TESTS_CORE_SESSION_REGISTRATION_H
#define QUENTA_TESTS_CORE_SESSION_REGISTRATION_H

#include <string>

#include "core/comm/pass_thru_library.h"
#include "platform/settings_store.h"

// Registers `device` of `vendor` (names below the registry root) with its library; `complete`
// false leaves out its ConfigApplication. False when a value cannot be written.
inline bool WriteRegistration(platform::CSettingsStore& machine, const std::string& vendor,
                              const std::string& device, const std::string& library, bool complete = true) {
    const std::string v = std::string(PASSTHRU_REGISTRY_ROOT) + "\\" + vendor;
    const std::string d = v + "\\Devices\\" + device;
    return machine.SetU32(v, "Id", 1) && machine.SetString(v, "Name", vendor) &&
           machine.SetU32(d, "DeviceId", 2) && machine.SetString(d, "Name", device) &&
           machine.SetString(d, "ProtocolsSupported", "ISO14230") &&
           (!complete || machine.SetString(d, "ConfigApplication", "")) &&
           machine.SetString(d, "FunctionLibrary", library);
}

#endif
