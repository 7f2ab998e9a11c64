// The program's keys in the settings stores. Constants only, so that tests which run the
// program from outside name the same keys without linking the session code.
#ifndef QUENTA_CORE_SESSION_SETTINGS_KEYS_H
#define QUENTA_CORE_SESSION_SETTINGS_KEYS_H

// Per-user values under the user root.
inline constexpr const char* kSettingsKey = "SOFTWARE\\KTW\\Quenta\\Settings";
// The installation's feature bits under the machine root.
inline constexpr const char* kInstallKey = "SOFTWARE\\KTW\\Quenta";

#endif  // QUENTA_CORE_SESSION_SETTINGS_KEYS_H
