// The product on the medium and the install state of its family. The
// sources of the identity and the query of installed products are passed
// in, so the package side can be replaced in tests.
#ifndef QUENTA_LAUNCHER_PRODUCT_STATE_H
#define QUENTA_LAUNCHER_PRODUCT_STATE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launcher/ini_file.h"

struct ProductIdentity {
    std::string upgradeCode;
    std::string productVersion;
};

// One source of the identity; nullopt when it fails.
using ProductIdentitySource = std::function<std::optional<ProductIdentity>()>;

// [Lumora] UpgradeCode and ProductVersion; fails when UpgradeCode is empty.
std::optional<ProductIdentity> ReadProductInfoFromIni(const CIniFile& ini);

// A program file's version text; nullopt when the file has none.
using FileVersionReader = std::function<std::optional<std::string>(const std::string& path)>;

// The setup file: [Lumora] UpgradeCode with the version of the program file
// [Lumora] Setup.exe names (relative to the program folder), trimmed; fails
// when either key is empty or the file has no version.
std::optional<ProductIdentity> ReadProductInfoFromSetupFile(const CIniFile& ini,
                                                            const std::string& programFolder,
                                                            const FileVersionReader& readVersion);

// The installer database: the package [Lumora] MsiFile names (relative to
// the program folder), read by `readPackage`; fails when the key is empty.
using PackageIdentityReader = std::function<std::optional<ProductIdentity>(const std::string& path)>;
std::optional<ProductIdentity> ReadProductInfoFromPackage(const CIniFile& ini,
                                                          const std::string& programFolder,
                                                          const PackageIdentityReader& readPackage);

// A path from the INI relative to the program folder (backslashes become
// slashes; an absolute path stays).
std::string MediumPath(const std::string& value, const std::string& programFolder);

// The first source in order that succeeds.
std::optional<ProductIdentity> ReadProductInfo(const std::vector<ProductIdentitySource>& sources);

// The installed versions of the products related to an upgrade code, one
// entry per product (nullopt where its version could not be read); nullopt
// when the installed products cannot be asked at all.
using RelatedProductsQuery =
    std::function<std::optional<std::vector<std::optional<std::string>>>(const std::string& upgradeCode)>;

struct InstallStateResult {
    std::uint32_t flags = 0;
    // Empty when no source succeeded or the upgrade code is not a braced GUID.
    ProductIdentity identity;
};

// Flags 1/2/4 (older/same/newer installed); 0 on any failure.
InstallStateResult EvaluateInstallState(const std::vector<ProductIdentitySource>& sources,
                                        const RelatedProductsQuery& related);

#endif
