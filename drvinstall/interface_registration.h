// The registration of the package's J2534 libraries in the machine root, as
// its install script makes and removes it: for the interface box the vendor
// key SOFTWARE\KTW\Quenta\PassThruDevice\KTW and its device key
// Devices\Zeph32, for ELM327-family adapters the vendor key "KTW ELM327" and
// Devices\ELM327, each with the values the program reads (Id, Name; DeviceId,
// Name, ProtocolsSupported, ConfigApplication, FunctionLibrary).
//
// A key that this code creates carries the value InstalledBy = "quenta";
// removal deletes only such keys, so a registration made by hand (or by
// another package) and every other vendor's registration stay as they were.
// Keys left empty by a removal go as well.
//
// Error rule: bool plus an error text, as out of platform/.
#ifndef QUENTA_DRVINSTALL_INTERFACE_REGISTRATION_H
#define QUENTA_DRVINSTALL_INTERFACE_REGISTRATION_H

#include <cstdint>
#include <string>

#include "platform/settings_store.h"

namespace drvinstall {

inline constexpr char kPassThruRoot[] = "SOFTWARE\\KTW\\Quenta\\PassThruDevice";
inline constexpr char kBoxVendorKey[] = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\KTW";
inline constexpr char kBoxDeviceKey[] = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\KTW\\Devices\\Zeph32";
inline constexpr char kInstalledByValue[] = "InstalledBy";
inline constexpr char kInstalledByPackage[] = "quenta";

enum class RegistrationOutcome { kAdded, kCompleted, kKept, kFailed };

// The keys and values of one library's registration.
struct LibraryRegistration {
    const char* VendorKey;
    std::uint32_t VendorId;
    const char* DeviceKey;
    std::uint32_t DeviceId;
    const char* Name;
    const char* Protocols;
};
inline constexpr LibraryRegistration kBoxRegistration = {kBoxVendorKey, 1,         kBoxDeviceKey, 1,
                                                         "Zeph32",      "ISO14230"};
inline constexpr LibraryRegistration kElmRegistration = {
    "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\KTW ELM327",
    2,
    "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\KTW ELM327\\Devices\\ELM327",
    2,
    "ELM327 / STN adapter",
    "ISO14230,ISO9141,ISO15765"};

// Registers `library` (an absolute path) under `registration`'s keys. An
// existing device key keeps its values; only missing ones are added.
RegistrationOutcome RegisterLibrary(platform::CSettingsStore& store, const LibraryRegistration& registration,
                                    const std::string& library, std::string& error);
// Removes what RegisterLibrary added for `registration`; false with `error`
// when the store cannot be changed.
bool UnregisterLibrary(platform::CSettingsStore& store, const LibraryRegistration& registration,
                       std::string& error);

// Registers `library` (an absolute path) as the box's interface. An existing
// device key keeps its values; only missing ones are added.
RegistrationOutcome RegisterBoxLibrary(platform::CSettingsStore& store, const std::string& library,
                                       std::string& error);

// Removes what RegisterBoxLibrary added; false with `error` when the store
// cannot be changed.
bool UnregisterBoxLibrary(platform::CSettingsStore& store, std::string& error);

}  // namespace drvinstall

#endif
