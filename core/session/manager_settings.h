// The manager's settings: the per-user values under the user root's
// "SOFTWARE\KTW\Quenta\Settings", the installation's feature bits under the
// machine root's "SOFTWARE\KTW\Quenta", and the choice of a default
// interface among the registrations.
#ifndef QUENTA_CORE_SESSION_MANAGER_SETTINGS_H
#define QUENTA_CORE_SESSION_MANAGER_SETTINGS_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/items/unit_setting.h"
#include "core/session/settings_keys.h"

namespace platform {
class CSettingsStore;
}

// ViewBarFlags bits.
constexpr std::uint32_t kBarFuncKeys = 1u << 0;
constexpr std::uint32_t kBarStatus = 1u << 16;

// The screen font description.
struct VIEW_FONT {
    std::string FaceName;
    std::int32_t Height = 0;  // negative: character height in pixels
    std::int32_t Weight = 400;
    std::uint8_t CharSet = 0;
};

// Character set of the fonts for a system code page.
std::uint8_t CharSetOfCodePage(std::uint32_t codePage);

// Parses "%d,%d,%d,%d" as the C library would: fields are read from the left
// until one does not parse; those read replace the choices.
void ParseUnitText(const std::string& text, std::array<UNIT_SETTING, 4>& units);
std::string FormatUnitText(const std::array<UNIT_SETTING, 4>& units);

class CManagerSettings {
public:
    // Tells whether a vendor/device key pair names a complete registration.
    using RegistrationCheck =
        std::function<bool(const std::string& vendorPath, const std::string& devicePath)>;

    // `check` defaults to reading the registration with CPassThruLibrary.
    CManagerSettings(platform::CSettingsStore& user, platform::CSettingsStore& machine,
                     RegistrationCheck check = {});

    // Fills every member; missing values take their defaults and the font
    // values are written back. False when a key cannot be opened or no
    // interface is stored and none is registered.
    bool LoadSettings(const VIEW_FONT& defaultFont, std::uint32_t ansiCodePage);
    // As above; the default font is asked for only when a font value is missing.
    bool LoadSettings(const std::function<VIEW_FONT()>& defaultFont, std::uint32_t ansiCodePage);
    bool SaveSettings();
    bool FindDefaultDevice();

    std::string m_strVendorPath;
    std::string m_strDevicePath;
    VIEW_FONT m_ViewFont;
    std::uint32_t m_nViewBarFlags = 0xFFFFFFFF;
    std::string m_strDocDir;
    std::array<UNIT_SETTING, 4> m_Units{{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}};
    std::uint32_t m_nSIUnit = 0;
    std::vector<std::string> m_FrameNo;
    std::uint32_t m_nAvailableItems = 0;

private:
    platform::CSettingsStore& m_User;
    platform::CSettingsStore& m_Machine;
    RegistrationCheck m_Check;
};

// The vendor and device key pairs of every registration, in enumeration order.
struct RegistrationPaths {
    std::string VendorPath;
    std::string DevicePath;
};
std::vector<RegistrationPaths> ListRegistrationPaths(const platform::CSettingsStore& machine);

bool EqualsNoCase(const std::string& a, const std::string& b);

#endif
