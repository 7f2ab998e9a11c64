#include "drvinstall/interface_registration.h"

#include <cstdint>

namespace drvinstall {

namespace {

using platform::CSettingsStore;

bool AddedByPackage(const CSettingsStore& store, const std::string& key) {
    std::string by;
    return store.GetString(key, kInstalledByValue, by) && by == kInstalledByPackage;
}

// Sets the value unless it is there; `wrote` tells whether it was missing.
bool KeepOrSet(CSettingsStore& store, const std::string& key, const std::string& name, std::uint32_t value,
               bool& wrote) {
    if (store.GetType(key, name) != CSettingsStore::ValueType::kNone) return true;
    wrote = true;
    return store.SetU32(key, name, value);
}

bool KeepOrSet(CSettingsStore& store, const std::string& key, const std::string& name,
               const std::string& value, bool& wrote) {
    if (store.GetType(key, name) != CSettingsStore::ValueType::kNone) return true;
    wrote = true;
    return store.SetString(key, name, value);
}

bool IsEmptyKey(const CSettingsStore& store, const std::string& key) {
    return store.KeyExists(key) && store.EnumSubkeys(key).empty() && store.EnumValueNames(key).empty();
}

std::string Parent(const std::string& key) {
    const std::size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

RegistrationOutcome RegisterBoxLibrary(CSettingsStore& store, const std::string& library,
                                       std::string& error) {
    return RegisterLibrary(store, kBoxRegistration, library, error);
}

bool UnregisterBoxLibrary(CSettingsStore& store, std::string& error) {
    return UnregisterLibrary(store, kBoxRegistration, error);
}

RegistrationOutcome RegisterLibrary(CSettingsStore& store, const LibraryRegistration& registration,
                                    const std::string& library, std::string& error) {
    const std::string vendorKey = registration.VendorKey;
    const std::string deviceKey = registration.DeviceKey;
    if (library.empty() || library.front() != '/') {
        error = "the library must be named by an absolute path: " + library;
        return RegistrationOutcome::kFailed;
    }
    const bool newVendor = !store.KeyExists(vendorKey);
    const bool newDevice = !store.KeyExists(deviceKey);
    bool wrote = false;
    bool ok = true;
    if (newVendor) ok = store.SetString(vendorKey, kInstalledByValue, kInstalledByPackage);
    ok = ok && KeepOrSet(store, vendorKey, "Id", registration.VendorId, wrote) &&
         KeepOrSet(store, vendorKey, "Name", "KTW", wrote);
    if (ok && newDevice) ok = store.SetString(deviceKey, kInstalledByValue, kInstalledByPackage);
    ok = ok && KeepOrSet(store, deviceKey, "ConfigApplication", "", wrote) &&
         KeepOrSet(store, deviceKey, "DeviceId", registration.DeviceId, wrote) &&
         KeepOrSet(store, deviceKey, "FunctionLibrary", library, wrote) &&
         KeepOrSet(store, deviceKey, "Name", registration.Name, wrote) &&
         KeepOrSet(store, deviceKey, "ProtocolsSupported", registration.Protocols, wrote);
    if (!ok) {
        error = "cannot write the settings in " + store.Folder() + ": " + store.LastError();
        return RegistrationOutcome::kFailed;
    }
    if (newDevice) return RegistrationOutcome::kAdded;
    return wrote ? RegistrationOutcome::kCompleted : RegistrationOutcome::kKept;
}

bool UnregisterLibrary(CSettingsStore& store, const LibraryRegistration& registration, std::string& error) {
    const std::string vendorKey = registration.VendorKey;
    const std::string deviceKey = registration.DeviceKey;
    bool ok = true;
    if (AddedByPackage(store, deviceKey)) ok = store.DeleteKey(deviceKey);
    const std::string devices = Parent(deviceKey);
    if (ok && IsEmptyKey(store, devices)) ok = store.DeleteKey(devices);
    // The vendor key goes when nothing but what was added for the library is left in it.
    if (ok && AddedByPackage(store, vendorKey) && store.EnumSubkeys(vendorKey).empty())
        ok = store.DeleteKey(vendorKey);
    for (std::string key = kPassThruRoot; ok && !key.empty(); key = Parent(key)) {
        if (!IsEmptyKey(store, key)) break;
        ok = store.DeleteKey(key);
    }
    if (!ok) error = "cannot change the settings in " + store.Folder() + ": " + store.LastError();
    return ok;
}

}  // namespace drvinstall
