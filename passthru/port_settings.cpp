#include "passthru/port_settings.h"

#include "platform/serial_port.h"
#include "platform/settings_store.h"

namespace zeph {

const char* const kValueComPort = "ComPort";
const char* const kValueBaudRate = "BaudRate";
const char* const kValueUsbPath = "UsbPath";
const char* const kPortTable[kPortCount] = {"USB", "COM1", "COM2", "COM3", "COM4"};
const std::uint32_t kBaudTable[kBaudCount] = {9600, 19200, 38400, 57600};

int PortTableIndex(const std::string& name) {
    for (std::size_t i = 0; i < kPortCount; ++i) {
        if (name == kPortTable[i]) return static_cast<int>(i);
    }
    return -1;
}

std::string PortDevicePath(const std::string& name) {
    int row = PortTableIndex(name);
    if (row >= 1) return "/dev/ttyS" + std::to_string(row - 1);
    return name;
}

std::uint32_t ReplyTimeoutMs(std::uint32_t baud) {
    return 10240000u / (baud == 0 ? kOpeningBaud : baud);
}

std::uint32_t WriteStallTimeoutMs(std::uint32_t baud) {
    std::uint32_t ms = 100000u / (baud == 0 ? kOpeningBaud : baud);
    return ms < 100 ? 100 : ms;
}

namespace {

std::string ReadUsbPath() {
    std::string path;
    platform::CSettingsStore::User().GetString(kSettingsKey, kValueUsbPath, path);
    return path;
}

}  // namespace

bool IsUsbBoxPresent() {
    std::string path = ReadUsbPath();
    return !path.empty() && platform::IsStreamPath(path);
}

PortSettings LoadPortSettings() {
    PortSettings settings;
    settings.ComPort = IsUsbBoxPresent() ? "USB" : "COM1";
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    std::string port;
    if (store.GetString(kSettingsKey, kValueComPort, port) && !port.empty() && port.size() <= kMaxPortName) {
        settings.ComPort = port;
    }
    std::uint32_t baud = 0;
    if (store.GetU32(kSettingsKey, kValueBaudRate, baud)) settings.BaudRate = baud;
    settings.UsbPath = ReadUsbPath();
    SavePortSettings(settings);
    return settings;
}

bool SavePortSettings(const PortSettings& settings) {
    platform::CSettingsStore& store = platform::CSettingsStore::User();
    if (!store.CreateKey(kSettingsKey)) return false;
    return store.SetString(kSettingsKey, kValueComPort, settings.ComPort) &&
           store.SetU32(kSettingsKey, kValueBaudRate, settings.BaudRate);
}

std::vector<PortAttempt> PortSearchOrder(const std::string& configured, std::uint32_t searchCount) {
    std::vector<PortAttempt> attempts;
    unsigned tried = 0;
    std::uint32_t further = 0;
    std::size_t cursor = 0;
    std::string name = configured;
    for (;;) {
        int row = PortTableIndex(name);
        bool skip = row >= 0 && (tried & (1u << row)) != 0;
        if (row >= 0) tried |= 1u << row;
        attempts.push_back(PortAttempt{name, skip});
        if (further >= searchCount || cursor >= kPortCount) break;
        name = kPortTable[cursor];
        ++further;
        ++cursor;
    }
    return attempts;
}

}  // namespace zeph
