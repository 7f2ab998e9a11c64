// Whether the driver package on the medium must be installed: the
// hardware-id walk over INF files and the comparison with the packages
// already in the driver store.
//
// Results follow the action's convention: the walk returns 0 after the last
// line, 1 when a callback stopped it, or an error code (HRESULT form). The
// check logs every step through the given function, word for word as the
// installation log shows them.
#ifndef QUENTA_DRVINSTALL_PACKAGE_CHECK_H
#define QUENTA_DRVINSTALL_PACKAGE_CHECK_H

#include <cstdint>
#include <functional>
#include <string>

#include "drvinstall/driver_version.h"
#include "drvinstall/inf_file.h"

namespace drvinstall {

using LogFunction = std::function<void(const std::string&)>;

constexpr std::uint32_t kErrorSectionNotFound = 0xE0000101;
constexpr std::uint32_t kErrorLineNotFound = 0xE0000102;
constexpr std::uint32_t kErrorInvalidParameter = 0x80070057;
constexpr std::uint32_t kErrorFileNotFound = 0x80070002;
constexpr std::uint32_t kErrorPathNotFound = 0x80070003;

// A log line formatted printf-style, at most 1023 characters as the
// installation log takes them.
std::string FormatLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A platform error e as an HRESULT: 0x80070000 | (e & 0xFFFF) when positive.
std::uint32_t HResultFromError(int error);

// Calls `callback` with the hardware id (field 2) of every line of every
// models section of [Manufacturer] that applies to the system `facts`
// describes; a callback returning false stops the walk.
std::uint32_t WalkHardwareIds(const CInfFile& inf, const SystemFacts& facts, const LogFunction& log,
                              const std::function<bool(const std::string&)>& callback);

class CPackageCheck {
public:
    // `storeFolder` holds the installed packages ("oemN.inf", names in any case).
    CPackageCheck(std::string storeFolder, SystemFacts facts, LogFunction log);

    // 0 when the INF files of `packageFolder` are newer than what the store
    // holds for their hardware ids (install), 1 when not or when the folder
    // holds no INF file.
    int CheckFolder(const std::string& packageFolder);

    // The installed-INF check of one hardware id of `package`; false once an
    // installed package of the same or a newer version was found.
    bool CheckHardwareId(const CInfFile& package, const std::string& hardwareId);

private:
    // False when the installed package has the same or a newer version (the walk stops).
    bool CompareInstalled(const std::string& installedId);
    std::uint32_t ReadDriverVer(const CInfFile& inf, DriverVersion& version);
    std::uint32_t ReadProvider(const CInfFile& inf, std::string& provider);
    void Delete(const std::string& path);
    void Log(const std::string& text) const;

    std::string m_strStore;
    SystemFacts m_Facts;
    LogFunction m_fnLog;
    bool m_bInstallNeeded = true;
    const CInfFile* m_pPackage = nullptr;
    const CInfFile* m_pInstalled = nullptr;
    std::string m_strHardwareId;
    bool m_bStale = false;
};

}  // namespace drvinstall

#endif
