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
    : user_(user), machine_(machine), check_(std::move(check)) {
    if (!check_) {
        check_ = [&machine](const std::string& vendor, const std::string& device) {
            CPassThruLibrary library;
            library.SetMachineStore(&machine);
            return library.ReadRegistry(vendor, device);
        };
    }
}

bool CManagerSettings::FindDefaultDevice() {
    if (!machine_.KeyExists(PASSTHRU_REGISTRY_ROOT)) return false;
    for (const RegistrationPaths& r : ListRegistrationPaths(machine_)) {
        if (check_(r.VendorPath, r.DevicePath)) {
            VendorPath = r.VendorPath;
            DevicePath = r.DevicePath;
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
    if (!user_.KeyExists(kSettingsKey) && !user_.CreateKey(kSettingsKey)) return false;

    std::string vendor, device;
    if (user_.GetString(kSettingsKey, "VendorPath", vendor) &&
        user_.GetString(kSettingsKey, "DevicePath", device)) {
        VendorPath = vendor;
        DevicePath = device;
    } else if (!FindDefaultDevice()) {
        return false;
    }

    std::string face;
    std::uint32_t height = 0, weight = 0;
    const bool hasFace = user_.GetString(kSettingsKey, "ViewFont FaceName", face);
    const bool hasHeight = user_.GetU32(kSettingsKey, "ViewFont Height", height);
    const bool hasWeight = user_.GetU32(kSettingsKey, "ViewFont Weight", weight);
    // Asking the system for its font is slow, so only a missing value does it.
    if (!hasFace || !hasHeight || !hasWeight) ViewFont = defaultFont();
    ViewFont.CharSet = CharSetOfCodePage(ansiCodePage);
    if (hasFace) {
        ViewFont.FaceName = face.substr(0, 31);
    } else {
        user_.SetString(kSettingsKey, "ViewFont FaceName", ViewFont.FaceName);
    }
    if (hasHeight) {
        ViewFont.Height = static_cast<std::int32_t>(height);
    } else {
        user_.SetU32(kSettingsKey, "ViewFont Height", static_cast<std::uint32_t>(ViewFont.Height));
    }
    if (hasWeight) {
        ViewFont.Weight = static_cast<std::int32_t>(weight);
    } else {
        user_.SetU32(kSettingsKey, "ViewFont Weight", static_cast<std::uint32_t>(ViewFont.Weight));
    }

    std::uint32_t v = 0;
    if (user_.GetU32(kSettingsKey, "ViewBarFlags", v)) ViewBarFlags = v;
    std::string text;
    if (user_.GetString(kSettingsKey, "DocDir", text)) DocDir = text;
    if (user_.GetString(kSettingsKey, "Unit", text)) ParseUnitText(text, Units);
    if (user_.GetU32(kSettingsKey, "SIUnit", v)) SIUnit = v != 0 ? 1 : 0;
    for (UNIT_SETTING& u : Units) u.bSI = SIUnit;

    FrameNo.clear();
    std::vector<std::string> list;
    if (user_.GetStringList(kSettingsKey, "FrameNo", list)) {
        for (const std::string& s : list) {
            if (s.empty()) break;
            FrameNo.push_back(s);
        }
    }

    if (!machine_.KeyExists(kInstallKey) && !machine_.CreateKey(kInstallKey)) return false;
    AvailableItems = 0;
    if (machine_.GetU32(kInstallKey, "AvailableItems", v)) AvailableItems = v;
    return true;
}

bool CManagerSettings::SaveSettings() {
    if (!user_.KeyExists(kSettingsKey) && !user_.CreateKey(kSettingsKey)) return false;
    // The list ends at its first empty string when read back, so none is stored.
    std::vector<std::string> frames;
    for (const std::string& s : FrameNo) {
        if (s.empty()) break;
        frames.push_back(s);
    }
    return PutString(user_, "VendorPath", VendorPath) && PutString(user_, "DevicePath", DevicePath) &&
           PutU32(user_, "ViewBarFlags", ViewBarFlags) && PutString(user_, "DocDir", DocDir) &&
           PutString(user_, "Unit", FormatUnitText(Units)) && PutU32(user_, "SIUnit", SIUnit) &&
           PutStringList(user_, "FrameNo", frames);
}
