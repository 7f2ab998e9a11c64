#include "launcher/product_state.h"

#include "launcher/launcher_rules.h"

std::optional<ProductIdentity> ReadProductInfoFromIni(const CIniFile& ini) {
    ProductIdentity identity{ini.GetString("Lumora", "UpgradeCode"),
                             ini.GetString("Lumora", "ProductVersion")};
    if (identity.upgradeCode.empty()) return std::nullopt;
    return identity;
}

std::string MediumPath(const std::string& value, const std::string& programFolder) {
    return ResolveStartPage(value, programFolder).target;
}

std::optional<ProductIdentity> ReadProductInfoFromSetupFile(const CIniFile& ini,
                                                            const std::string& programFolder,
                                                            const FileVersionReader& readVersion) {
    const std::string code = ini.GetString("Lumora", "UpgradeCode");
    const std::string file = ini.GetString("Lumora", "Setup.exe");
    if (code.empty() || file.empty() || !readVersion) return std::nullopt;
    std::optional<std::string> version = readVersion(MediumPath(file, programFolder));
    if (!version) return std::nullopt;
    return ProductIdentity{code, std::string(TrimBlanks(*version))};
}

std::optional<ProductIdentity> ReadProductInfoFromPackage(const CIniFile& ini,
                                                          const std::string& programFolder,
                                                          const PackageIdentityReader& readPackage) {
    const std::string file = ini.GetString("Lumora", "MsiFile");
    if (file.empty() || !readPackage) return std::nullopt;
    std::optional<ProductIdentity> identity = readPackage(MediumPath(file, programFolder));
    if (!identity || identity->upgradeCode.empty()) return std::nullopt;
    return identity;
}

std::optional<ProductIdentity> ReadProductInfo(const std::vector<ProductIdentitySource>& sources) {
    for (const ProductIdentitySource& source : sources) {
        if (!source) continue;
        if (std::optional<ProductIdentity> identity = source()) return identity;
    }
    return std::nullopt;
}

InstallStateResult EvaluateInstallState(const std::vector<ProductIdentitySource>& sources,
                                        const RelatedProductsQuery& related) {
    InstallStateResult result;
    std::optional<ProductIdentity> identity = ReadProductInfo(sources);
    if (!identity || !IsBracedGuid(identity->upgradeCode)) return result;
    result.identity = *identity;
    if (!related) return result;
    const std::optional<std::vector<std::optional<std::string>>> installed = related(identity->upgradeCode);
    if (!installed) return result;
    result.flags = InstallStateFlags(identity->productVersion, *installed);
    return result;
}
