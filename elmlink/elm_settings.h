// The library's user settings: the port (a tty path, or host:port for a WiFi adapter) and the serial
// rate (0: found by trying).
#ifndef QUENTA_ELMLINK_ELM_SETTINGS_H
#define QUENTA_ELMLINK_ELM_SETTINGS_H

#include <cstdint>
#include <string>

namespace elm {

inline constexpr const char* kSettingsKey = "Software\\KTW\\Pass-Thru ELM327\\Setting";
inline constexpr const char* kValuePort = "Port";
inline constexpr const char* kValueBaudRate = "BaudRate";
inline constexpr const char* kDefaultPort = "/dev/ttyUSB0";
inline constexpr std::uint32_t kAutoBaud = 0;
inline constexpr std::uint32_t kBaudChoices[] = {38400, 115200, kAutoBaud};

struct ElmSettings {
    std::string Port = kDefaultPort;
    std::uint32_t BaudRate = 38400;
};

// The stored settings, defaults for what is missing or malformed.
ElmSettings LoadSettings();
bool SaveSettings(const ElmSettings& settings);
// A port worth storing: an absolute device path or host:port.
bool IsValidPort(const std::string& port);

}  // namespace elm

#endif  // QUENTA_ELMLINK_ELM_SETTINGS_H
