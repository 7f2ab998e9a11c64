#include "core/session/manager_settings.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "core/comm/pass_thru_library.h"
#include "platform/settings_store.h"

std::uint8_t CharSetOfCodePage(std::uint32_t codePage) {
    switch (codePage) {
        case 874:
            return 222;
        case 932:
            return 128;
        case 936:
            return 134;
        case 949:
            return 129;
        case 950:
            return 136;
        case 1250:
            return 238;
        case 1251:
            return 204;
        case 1253:
            return 161;
        case 1254:
            return 162;
        case 1257:
            return 186;
        default:
            return 0;
    }
}

namespace {

// One "%d" conversion: optional white space, sign, digits. Out-of-range
// numbers saturate instead of being undefined.
bool ParseInt(const char*& p, int& out) {
    const char* s = p;
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
        if (v < static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*s - '0');
        ++s;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = static_cast<int>(v);
    p = s;
    return true;
}

// Writes only what differs from the store: every write replaces the whole
// file on disk, and most saves change nothing.
bool PutU32(platform::CSettingsStore& store, const char* name, std::uint32_t value) {
    std::uint32_t old = 0;
    if (store.GetU32(kSettingsKey, name, old) && old == value) return true;
    return store.SetU32(kSettingsKey, name, value);
}

bool PutString(platform::CSettingsStore& store, const char* name, const std::string& value) {
    std::string old;
    if (store.GetString(kSettingsKey, name, old) && old == value) return true;
    return store.SetString(kSettingsKey, name, value);
}

bool PutStringList(platform::CSettingsStore& store, const char* name, const std::vector<std::string>& value) {
    std::vector<std::string> old;
    if (store.GetStringList(kSettingsKey, name, old) && old == value) return true;
    return store.SetStringList(kSettingsKey, name, value);
}

}  // namespace

void ParseUnitText(const std::string& text, std::array<UNIT_SETTING, 4>& units) {
    const char* p = text.c_str();
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i > 0) {
            if (*p != ',') return;
            ++p;
        }
        int v = 0;
        if (!ParseInt(p, v)) return;
        units[i].nChoice = static_cast<std::uint32_t>(v);
    }
}

std::string FormatUnitText(const std::array<UNIT_SETTING, 4>& units) {
    std::string s;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i > 0) s += ',';
        s += std::to_string(static_cast<int>(units[i].nChoice));
    }
    return s;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::vector<RegistrationPaths> ListRegistrationPaths(const platform::CSettingsStore& machine) {
    std::vector<RegistrationPaths> out;
    const std::string root = PASSTHRU_REGISTRY_ROOT;
    if (!machine.KeyExists(root)) return out;
    for (const std::string& vendor : machine.EnumSubkeys(root)) {
        const std::string vendorPath = root + "\\" + vendor;
        const std::string devices = vendorPath + "\\Devices";
        for (const std::string& device : machine.EnumSubkeys(devices)) {
            out.push_back({vendorPath, devices + "\\" + device});
        }
    }
    return out;
}

CManagerSettings::CManagerSettings(platform::CSettingsStore& user, platform::CSettingsStore& machine,
                                   RegistrationCheck check)
    : m_User(user), m_Machine(machine), m_Check(std::move(check)) {
    if (!m_Check) {
        m_Check = [&machine](const std::string& vendor, const std::string& device) {
            CPassThruLibrary library;
            library.SetMachineStore(&machine);
            return library.ReadRegistry(vendor, device);
        };
    }
}

bool CManagerSettings::FindDefaultDevice() {
    if (!m_Machine.KeyExists(PASSTHRU_REGISTRY_ROOT)) return false;
    for (const RegistrationPaths& r : ListRegistrationPaths(m_Machine)) {
        if (m_Check(r.VendorPath, r.DevicePath)) {
            m_strVendorPath = r.VendorPath;
            m_strDevicePath = r.DevicePath;
            return true;
        }
    }
    return false;
}

bool CManagerSettings::LoadSettings(const VIEW_FONT& defaultFont, std::uint32_t ansiCodePage) {
    return LoadSettings([&defaultFont] { return defaultFont; }, ansiCodePage);
}

bool CManagerSettings::LoadSettings(const std::function<VIEW_FONT()>& defaultFont,
                                    std::uint32_t ansiCodePage) {
    if (!m_User.KeyExists(kSettingsKey) && !m_User.CreateKey(kSettingsKey)) return false;

    std::string vendor, device;
    if (m_User.GetString(kSettingsKey, "VendorPath", vendor) &&
        m_User.GetString(kSettingsKey, "DevicePath", device)) {
        m_strVendorPath = vendor;
        m_strDevicePath = device;
    } else if (!FindDefaultDevice()) {
        return false;
    }

    std::string face;
    std::uint32_t height = 0, weight = 0;
    const bool hasFace = m_User.GetString(kSettingsKey, "ViewFont FaceName", face);
    const bool hasHeight = m_User.GetU32(kSettingsKey, "ViewFont Height", height);
    const bool hasWeight = m_User.GetU32(kSettingsKey, "ViewFont Weight", weight);
    // Asking the system for its font is slow, so only a missing value does it.
    if (!hasFace || !hasHeight || !hasWeight) m_ViewFont = defaultFont();
    m_ViewFont.CharSet = CharSetOfCodePage(ansiCodePage);
    if (hasFace) {
        m_ViewFont.FaceName = face.substr(0, 31);
    } else {
        m_User.SetString(kSettingsKey, "ViewFont FaceName", m_ViewFont.FaceName);
    }
    if (hasHeight) {
        m_ViewFont.Height = static_cast<std::int32_t>(height);
    } else {
        m_User.SetU32(kSettingsKey, "ViewFont Height", static_cast<std::uint32_t>(m_ViewFont.Height));
    }
    if (hasWeight) {
        m_ViewFont.Weight = static_cast<std::int32_t>(weight);
    } else {
        m_User.SetU32(kSettingsKey, "ViewFont Weight", static_cast<std::uint32_t>(m_ViewFont.Weight));
    }

    std::uint32_t v = 0;
    if (m_User.GetU32(kSettingsKey, "ViewBarFlags", v)) m_nViewBarFlags = v;
    std::string text;
    if (m_User.GetString(kSettingsKey, "DocDir", text)) m_strDocDir = text;
    if (m_User.GetString(kSettingsKey, "Unit", text)) ParseUnitText(text, m_Units);
    if (m_User.GetU32(kSettingsKey, "SIUnit", v)) m_nSIUnit = v != 0 ? 1 : 0;
    for (UNIT_SETTING& u : m_Units) u.bSI = m_nSIUnit;

    m_FrameNo.clear();
    std::vector<std::string> list;
    if (m_User.GetStringList(kSettingsKey, "FrameNo", list)) {
        for (const std::string& s : list) {
            if (s.empty()) break;
            m_FrameNo.push_back(s);
        }
    }

    if (!m_Machine.KeyExists(kInstallKey) && !m_Machine.CreateKey(kInstallKey)) return false;
    m_nAvailableItems = 0;
    if (m_Machine.GetU32(kInstallKey, "AvailableItems", v)) m_nAvailableItems = v;
    return true;
}

bool CManagerSettings::SaveSettings() {
    if (!m_User.KeyExists(kSettingsKey) && !m_User.CreateKey(kSettingsKey)) return false;
    // The list ends at its first empty string when read back, so none is stored.
    std::vector<std::string> frames;
    for (const std::string& s : m_FrameNo) {
        if (s.empty()) break;
        frames.push_back(s);
    }
    return PutString(m_User, "VendorPath", m_strVendorPath) &&
           PutString(m_User, "DevicePath", m_strDevicePath) &&
           PutU32(m_User, "ViewBarFlags", m_nViewBarFlags) && PutString(m_User, "DocDir", m_strDocDir) &&
           PutString(m_User, "Unit", FormatUnitText(m_Units)) && PutU32(m_User, "SIUnit", m_nSIUnit) &&
           PutStringList(m_User, "FrameNo", frames);
}
