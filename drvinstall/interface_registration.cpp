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
    if (library.empty() || library.front() != '/') {
        error = "the library must be named by an absolute path: " + library;
        return RegistrationOutcome::kFailed;
    }
    const bool newVendor = !store.KeyExists(kBoxVendorKey);
    const bool newDevice = !store.KeyExists(kBoxDeviceKey);
    bool wrote = false;
    bool ok = true;
    if (newVendor) ok = store.SetString(kBoxVendorKey, kInstalledByValue, kInstalledByPackage);
    ok = ok && KeepOrSet(store, kBoxVendorKey, "Id", 1, wrote) &&
         KeepOrSet(store, kBoxVendorKey, "Name", "KTW", wrote);
    if (ok && newDevice) ok = store.SetString(kBoxDeviceKey, kInstalledByValue, kInstalledByPackage);
    ok = ok && KeepOrSet(store, kBoxDeviceKey, "ConfigApplication", "", wrote) &&
         KeepOrSet(store, kBoxDeviceKey, "DeviceId", 1, wrote) &&
         KeepOrSet(store, kBoxDeviceKey, "FunctionLibrary", library, wrote) &&
         KeepOrSet(store, kBoxDeviceKey, "Name", "Zeph32", wrote) &&
         KeepOrSet(store, kBoxDeviceKey, "ProtocolsSupported", "ISO14230", wrote);
    if (!ok) {
        error = "cannot write the settings in " + store.Folder() + ": " + store.LastError();
        return RegistrationOutcome::kFailed;
    }
    if (newDevice) return RegistrationOutcome::kAdded;
    return wrote ? RegistrationOutcome::kCompleted : RegistrationOutcome::kKept;
}

bool UnregisterBoxLibrary(CSettingsStore& store, std::string& error) {
    bool ok = true;
    if (AddedByPackage(store, kBoxDeviceKey)) ok = store.DeleteKey(kBoxDeviceKey);
    const std::string devices = Parent(kBoxDeviceKey);
    if (ok && IsEmptyKey(store, devices)) ok = store.DeleteKey(devices);
    // The vendor key goes when nothing but what was added for the box is left in it.
    if (ok && AddedByPackage(store, kBoxVendorKey) && store.EnumSubkeys(kBoxVendorKey).empty())
        ok = store.DeleteKey(kBoxVendorKey);
    for (std::string key = kPassThruRoot; ok && !key.empty(); key = Parent(key)) {
        if (!IsEmptyKey(store, key)) break;
        ok = store.DeleteKey(key);
    }
    if (!ok) error = "cannot change the settings in " + store.Folder() + ": " + store.LastError();
    return ok;
}

}  // namespace drvinstall
