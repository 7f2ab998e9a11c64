// The package check of the driver installation action.
#include "drvinstall/package_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace drvinstall {

namespace {

bool EndsWithNoCase(const std::string& name, std::string_view suffix) {
    return name.size() >= suffix.size() &&
           EqualNoCase(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

bool StartsWithNoCase(const std::string& name, std::string_view prefix) {
    return name.size() >= prefix.size() &&
           EqualNoCase(std::string_view(name).substr(0, prefix.size()), prefix);
}

// Regular files of `folder` whose names satisfy `match`, sorted by name.
std::vector<std::string> ListFiles(const std::string& folder,
                                   const std::function<bool(const std::string&)>& match,
                                   std::error_code& ec) {
    std::vector<std::string> paths;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        if (match(name) && it->is_regular_file(typeError)) paths.push_back(it->path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

std::string FormatLog(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::uint32_t HResultFromError(int error) {
    if (error <= 0) return static_cast<std::uint32_t>(error);
    return 0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFFu);
}

std::uint32_t WalkHardwareIds(const CInfFile& inf, const SystemFacts& facts, const LogFunction& log,
                              const std::function<bool(const std::string&)>& callback) {
    const std::vector<InfLine>* manufacturer = inf.FindSection("Manufacturer");
    if (manufacturer == nullptr) {
        log(FormatLog("Error: Manufacturer section not found. (%08X)", kErrorLineNotFound));
        return kErrorLineNotFound;
    }
    for (std::size_t n = 0; n < manufacturer->size(); ++n) {
        const InfLine& line = (*manufacturer)[n];
        std::string name;
        if (!CInfFile::GetField(line, 1, name) || name.empty()) {
            log(FormatLog("Error: Manufacturer Line (%d) Code [%08X]", static_cast<int>(n),
                          kErrorInvalidParameter));
            continue;
        }
        std::vector<std::string> sections;
        for (std::size_t f = 2; f <= line.fields.size(); ++f) {
            const std::string& decoration = line.fields[f - 1];
            if (DecorationApplies(decoration, facts))
                sections.push_back(name + "." + decoration);
            else
                log(FormatLog("Skip Model [%s.%s]", name.c_str(), decoration.c_str()));
        }
        sections.push_back(name);
        for (const std::string& section : sections) {
            const std::vector<InfLine>* models = inf.FindSection(section);
            if (models == nullptr) {
                log(FormatLog("Error: Model[%s] not found.(%08X)", section.c_str(), kErrorLineNotFound));
                continue;
            }
            log(FormatLog("Check Model [%s]", section.c_str()));
            for (std::size_t m = 0; m < models->size(); ++m) {
                std::string hardwareId;
                if (!CInfFile::GetField((*models)[m], 2, hardwareId)) {
                    log(FormatLog("Error: Model[%s] Line (%d), Cannot get HardwareID (%08X)", section.c_str(),
                                  static_cast<int>(m), kErrorInvalidParameter));
                    continue;
                }
                if (!callback(hardwareId)) return 1;
            }
        }
    }
    return 0;
}

CPackageCheck::CPackageCheck(std::string storeFolder, SystemFacts facts, LogFunction log)
    : m_strStore(std::move(storeFolder)), m_Facts(facts), m_fnLog(std::move(log)) {}

void CPackageCheck::Log(const std::string& text) const {
    if (m_fnLog) m_fnLog(text);
}

int CPackageCheck::CheckFolder(const std::string& packageFolder) {
    m_bInstallNeeded = true;
    std::error_code ec;
    std::vector<std::string> infs = ListFiles(
        packageFolder, [](const std::string& name) { return EndsWithNoCase(name, ".INF"); }, ec);
    if (ec || infs.empty()) {
        Log(FormatLog("FindFirstFile failure(%08X)", ec ? kErrorPathNotFound : kErrorFileNotFound));
        m_bInstallNeeded = false;
    }
    for (const std::string& path : infs) {
        if (!m_bInstallNeeded) break;
        Log(FormatLog("==========< %s >==========", path.c_str()));
        CInfFile package;
        std::string error;
        if (!package.Load(path, &error)) {
            Log(error);
            continue;
        }
        WalkHardwareIds(package, m_Facts, m_fnLog,
                        [&](const std::string& id) { return CheckHardwareId(package, id); });
    }
    if (m_bInstallNeeded) {
        Log("We have newest version INF. Need to install driver.");
        return 0;
    }
    Log("We do not have newest version INF. Need not to install driver.");
    return 1;
}

bool CPackageCheck::CheckHardwareId(const CInfFile& package, const std::string& hardwareId) {
    Log(FormatLog("HardwareID [%s]", hardwareId.c_str()));
    std::error_code ec;
    std::vector<std::string> installed = ListFiles(
        m_strStore,
        [](const std::string& name) { return StartsWithNoCase(name, "OEM") && EndsWithNoCase(name, ".INF"); },
        ec);
    for (const std::string& path : installed) {
        if (!m_bInstallNeeded) break;
        Log(FormatLog("==========> %s", path.c_str()));
        CInfFile inf;
        if (!inf.Load(path)) continue;
        m_pPackage = &package;
        m_pInstalled = &inf;
        m_strHardwareId = hardwareId;
        m_bStale = false;
        std::uint32_t walk = WalkHardwareIds(inf, m_Facts, m_fnLog,
                                             [this](const std::string& id) { return CompareInstalled(id); });
        m_pInstalled = nullptr;
        if (walk > 1 || !m_bStale) continue;
        Delete(path);
        Delete(std::filesystem::path(path).replace_extension(".pnf").string());
    }
    return m_bInstallNeeded;
}

std::uint32_t CPackageCheck::ReadDriverVer(const CInfFile& inf, DriverVersion& version) {
    std::string date;
    std::string number;
    if (const std::vector<InfLine>* lines = inf.FindSection("Version")) {
        for (const InfLine& line : *lines) {
            if (!EqualNoCase(line.strKey, "DriverVer")) continue;
            CInfFile::GetField(line, 1, date);
            CInfFile::GetField(line, 2, number);
            break;
        }
    }
    Log(FormatLog("Date: %s", date.c_str()));
    Log(FormatLog("Version: %s", number.c_str()));
    version = ParseDriverVer(date, number);
    return 0;
}

std::uint32_t CPackageCheck::ReadProvider(const CInfFile& inf, std::string& provider) {
    if (const std::vector<InfLine>* lines = inf.FindSection("Version")) {
        for (std::size_t n = 0; n < lines->size(); ++n) {
            if (!EqualNoCase((*lines)[n].strKey, "Provider")) continue;
            if (!CInfFile::GetField((*lines)[n], 1, provider)) {
                Log(FormatLog("Error: Version Line (%d) Code [%08X]", static_cast<int>(n),
                              kErrorInvalidParameter));
                return kErrorInvalidParameter;
            }
            return 0;
        }
    }
    Log(FormatLog("Error: Provider not found. (%08X)", kErrorLineNotFound));
    return kErrorLineNotFound;
}

bool CPackageCheck::CompareInstalled(const std::string& installedId) {
    if (!EqualNoCase(installedId, m_strHardwareId)) return true;
    Log("<<Detected same HardwareID>>");
    Log("<<Installing INF file version>>");
    DriverVersion packageVersion;
    ReadDriverVer(*m_pPackage, packageVersion);
    Log("<<Installed INF file version>>");
    DriverVersion installedVersion;
    ReadDriverVer(*m_pInstalled, installedVersion);
    if (CompareDriverVersion(installedVersion, packageVersion) >= 0) {
        m_bInstallNeeded = false;
        return false;
    }
    if (!m_Facts.bNtFamily || m_Facts.nMajorVersion != 5 || m_Facts.nMinorVersion != 0) return true;
    std::string provider1;
    std::string provider2;
    if (ReadProvider(*m_pPackage, provider1) != 0) return true;
    Log(FormatLog("Provider1: %s", provider1.c_str()));
    if (ReadProvider(*m_pInstalled, provider2) != 0) return true;
    Log(FormatLog("Provider2: %s", provider2.c_str()));
    if (provider1 == provider2) m_bStale = true;
    return true;
}

void CPackageCheck::Delete(const std::string& path) {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    ec.clear();
    if (std::filesystem::remove(path, ec) && !ec) {
        Log(FormatLog("Deleted: %s", path.c_str()));
        return;
    }
    Log(FormatLog("Failure to delete: %s (%08X)", path.c_str(), HResultFromError(ec ? ec.value() : ENOENT)));
}

}  // namespace drvinstall
