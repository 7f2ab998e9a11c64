#include "launcher/product_state.h"

#include "launcher/launcher_rules.h"

std::optional<ProductIdentity> ReadProductInfoFromIni(const CIniFile& ini) {
    ProductIdentity identity{ini.GetString("Lumora", "UpgradeCode"), ini.GetString("Lumora", "ProductVersion")};
    if (identity.upgradeCode.empty()) return std::nullopt;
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
