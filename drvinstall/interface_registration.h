// The registration of the interface box's J2534 library in the machine root,
// as a package's install script makes and removes it: the vendor key
// SOFTWARE\KTW\Quenta\PassThruDevice\KTW and its device key Devices\Zeph32
// with the values the program reads (Id, Name; DeviceId, Name,
// ProtocolsSupported, ConfigApplication, FunctionLibrary).
//
// A key that this code creates carries the value InstalledBy = "quenta";
// removal deletes only such keys, so a registration made by hand (or by
// another package) and every other vendor's registration stay as they were.
// Keys left empty by a removal go as well.
//
// Error rule: bool plus an error text, as out of platform/.
#ifndef QUENTA_DRVINSTALL_INTERFACE_REGISTRATION_H
#define QUENTA_DRVINSTALL_INTERFACE_REGISTRATION_H

#include <string>

#include "platform/settings_store.h"

namespace drvinstall {

inline constexpr char kPassThruRoot[] = "SOFTWARE\\KTW\\Quenta\\PassThruDevice";
inline constexpr char kBoxVendorKey[] = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\KTW";
inline constexpr char kBoxDeviceKey[] = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\KTW\\Devices\\Zeph32";
inline constexpr char kInstalledByValue[] = "InstalledBy";
inline constexpr char kInstalledByPackage[] = "quenta";

enum class RegistrationOutcome { kAdded, kCompleted, kKept, kFailed };

// Registers `library` (an absolute path) as the box's interface. An existing
// device key keeps its values; only missing ones are added.
RegistrationOutcome RegisterBoxLibrary(platform::CSettingsStore& store, const std::string& library,
                                       std::string& error);

// Removes what RegisterBoxLibrary added; false with `error` when the store
// cannot be changed.
bool UnregisterBoxLibrary(platform::CSettingsStore& store, std::string& error);

}  // namespace drvinstall

#endif
