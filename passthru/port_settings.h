// The box link's port settings, the port and baud-rate tables, the time-outs and the port search.
#ifndef QUENTA_PASSTHRU_PORT_SETTINGS_H
#define QUENTA_PASSTHRU_PORT_SETTINGS_H

#include <cstdint>
#include <string>
#include <vector>

namespace zeph {

// User settings key and values.
inline constexpr const char* kSettingsKey = "Software\\KTW\\Pass-Thru Zeph32\\Setting\\COM";
extern const char* const kValueComPort;
extern const char* const kValueBaudRate;
// Path of the box's USB transport: a character device or a Unix-domain stream socket.
extern const char* const kValueUsbPath;

constexpr std::size_t kPortCount = 5;
extern const char* const kPortTable[kPortCount];  // "USB", "COM1" .. "COM4"
constexpr std::size_t kBaudCount = 4;
extern const std::uint32_t kBaudTable[kBaudCount];  // 9600 .. 57600
constexpr std::uint32_t kDefaultBaud = 57600;
constexpr std::uint32_t kOpeningBaud = 1200;
constexpr std::uint32_t kUsbTimeoutMs = 100;
constexpr std::uint32_t kBoxSessionExtraMs = 60000;
constexpr std::size_t kMaxPortName = 259;

// Row of the port table, -1 for any other name (a device path).
int PortTableIndex(const std::string& name);
// COM1..COM4 name /dev/ttyS0..3; any other name is the device path itself.
std::string PortDevicePath(const std::string& name);

// 10240000 / baud ms; a rate of 0 counts as the opening rate.
std::uint32_t ReplyTimeoutMs(std::uint32_t baud);
// 100000 / baud ms, at least 100.
std::uint32_t WriteStallTimeoutMs(std::uint32_t baud);

struct PortSettings {
    std::string ComPort;
    std::uint32_t BaudRate = kDefaultBaud;
    std::string UsbPath;
};

// A USB box is present when the USB path names an existing socket or character device.
bool IsUsbBoxPresent();
// Reads the settings (defaults for what is missing or unreadable) and writes them back.
PortSettings LoadPortSettings();
bool SavePortSettings(const PortSettings& settings);

struct PortAttempt {
    std::string Name;
    bool Skipped;  // already tried: uses up a further attempt without opening anything
};
// The ports the connect sequence takes: the configured one, then further ones from the top of the
// port table, at most searchCount of them.
std::vector<PortAttempt> PortSearchOrder(const std::string& configured, std::uint32_t searchCount);

}  // namespace zeph

#endif  // QUENTA_PASSTHRU_PORT_SETTINGS_H
