#include "elmlink/elm_settings.h"

#include "platform/settings_store.h"
#include "platform/tcp_socket.h"

namespace elm {

namespace {

constexpr std::size_t kMaxPortLength = 259;

bool IsBaudChoice(std::uint32_t baud) {
    for (std::uint32_t b : kBaudChoices) {
        if (b == baud) return true;
    }
    return false;
}

}  // namespace

bool IsValidPort(const std::string& port) {
    if (port.empty() || port.size() > kMaxPortLength) return false;
    if (port[0] == '/') return port.find('\0') == std::string::npos;
    std::string host;
    std::uint16_t tcpPort = 0;
    return platform::ParseHostPort(port, host, tcpPort);
}

ElmSettings LoadSettings() {
    ElmSettings settings;
    const platform::CSettingsStore& store = platform::CSettingsStore::User();
    std::string port;
    if (store.GetString(kSettingsKey, kValuePort, port) && IsValidPort(port)) settings.Port = port;
    std::uint32_t baud = 0;
    if (store.GetU32(kSettingsKey, kValueBaudRate, baud) && IsBaudChoice(baud)) settings.BaudRate = baud;
    return settings;
}

bool SaveSettings(const ElmSettings& settings) {
    if (!IsValidPort(settings.Port) || !IsBaudChoice(settings.BaudRate)) return false;
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    return store.CreateKey(kSettingsKey) && store.SetString(kSettingsKey, kValuePort, settings.Port) &&
           store.SetU32(kSettingsKey, kValueBaudRate, settings.BaudRate);
}

}  // namespace elm
