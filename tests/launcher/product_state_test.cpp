// The product identity's sources in order and the install-state evaluation.
#include "launcher/product_state.h"

#include <gtest/gtest.h>

#include "launcher/launcher_rules.h"
#include "platform/child_process.h"
#include "platform/version_note.h"

namespace {

constexpr const char* kCode = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

ProductIdentitySource Fails(int* calls = nullptr) {
    return [calls]() -> std::optional<ProductIdentity> {
        if (calls) ++*calls;
        return std::nullopt;
    };
}

ProductIdentitySource Gives(std::string code, std::string version) {
    return [=]() -> std::optional<ProductIdentity> { return ProductIdentity{code, version}; };
}

TEST(LauncherProductIdentity, FirstSucceedingSourceInOrder) {
    int laterCalls = 0;
    const auto later = [&]() -> std::optional<ProductIdentity> {
        ++laterCalls;
        return ProductIdentity{"later", "9"};
    };
    std::optional<ProductIdentity> identity = ReadProductInfo({Fails(), Gives("first", "1.0"), later});
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->upgradeCode, "first");
    EXPECT_EQ(identity->productVersion, "1.0");
    EXPECT_EQ(laterCalls, 0);
    EXPECT_FALSE(ReadProductInfo({Fails(), Fails()}));
    EXPECT_FALSE(ReadProductInfo({}));
}

TEST(LauncherProductIdentity, FromIniNeedsAnUpgradeCode) {
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText(std::string("[Lumora]\nUpgradeCode=") + kCode + "\nProductVersion= 2.1.3 \n"));
    std::optional<ProductIdentity> identity = ReadProductInfoFromIni(ini);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->upgradeCode, kCode);
    EXPECT_EQ(identity->productVersion, "2.1.3");

    CIniFile noCode;
    ASSERT_TRUE(noCode.LoadText("[Lumora]\nProductVersion=2.1\n"));
    EXPECT_FALSE(ReadProductInfoFromIni(noCode));
}

using Installed = std::vector<std::optional<std::string>>;

struct StateCase {
    const char* name;
    std::vector<ProductIdentitySource> sources;
    std::optional<Installed> installed;  // nullopt: the installed products cannot be asked
    std::uint32_t flags;
    const char* upgradeCode;
    const char* version;
};

TEST(LauncherInstallState, EvaluationFromIdentityAndInstalledProducts) {
    const StateCase cases[] = {
        {"no source", {Fails()}, Installed{"2.1"}, 0, "", ""},
        {"code without braces",
         {Gives("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", "2.1")},
         Installed{"2.1"},
         0,
         "",
         ""},
        {"code one character long",
         {Gives("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}0", "2.1")},
         Installed{"2.1"},
         0,
         "",
         ""},
        {"query unavailable", {Gives(kCode, "2.1")}, std::nullopt, 0, kCode, "2.1"},
        {"nothing installed", {Gives(kCode, "2.1")}, Installed{}, 0, kCode, "2.1"},
        {"same with missing part", {Gives(kCode, "2.1")}, Installed{"2.1.0"}, kInstalledSame, kCode, "2.1"},
        {"older and newer",
         {Gives(kCode, "2.1")},
         Installed{"1.9", "2.2"},
         kInstalledOlder | kInstalledNewer,
         kCode,
         "2.1"},
        {"failing entry before a newer one",
         {Gives(kCode, "2.1")},
         Installed{std::nullopt, "2.2"},
         kInstalledNewer,
         kCode,
         "2.1"},
        {"second source used",
         {Fails(), Gives(kCode, "3.0")},
         Installed{"2.9"},
         kInstalledOlder,
         kCode,
         "3.0"},
    };
    for (const StateCase& c : cases) {
        std::string askedFor;
        const RelatedProductsQuery query = [&](const std::string& code) {
            askedFor = code;
            return c.installed;
        };
        const InstallStateResult result = EvaluateInstallState(c.sources, query);
        EXPECT_EQ(result.flags, c.flags) << c.name;
        EXPECT_EQ(result.identity.upgradeCode, c.upgradeCode) << c.name;
        EXPECT_EQ(result.identity.productVersion, c.version) << c.name;
        EXPECT_EQ(askedFor, std::string(c.upgradeCode).empty() ? "" : c.upgradeCode) << c.name;
    }
}

}  // namespace

namespace {

std::optional<std::string> NoVersion(const std::string&) {
    return std::nullopt;
}

TEST(LauncherProductIdentity, SetupFileGivesTheVersionTheIniTheCode) {
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText(std::string("[Lumora]\nUpgradeCode=") + kCode + "\nSetup.exe=setup\\lumora\n"));
    std::string asked;
    const auto reader = [&asked](const std::string& path) -> std::optional<std::string> {
        asked = path;
        return std::string(" 3.1.4 \t");
    };
    const auto identity = ReadProductInfoFromSetupFile(ini, "/media/cd/", reader);
    ASSERT_TRUE(identity);
    EXPECT_EQ(asked, "/media/cd/setup/lumora");
    EXPECT_EQ(identity->upgradeCode, kCode);
    EXPECT_EQ(identity->productVersion, "3.1.4");
    EXPECT_FALSE(ReadProductInfoFromSetupFile(ini, "/media/cd/", NoVersion)) << "a file without a version";

    CIniFile noFile;
    ASSERT_TRUE(noFile.LoadText(std::string("[Lumora]\nUpgradeCode=") + kCode + "\n"));
    EXPECT_FALSE(ReadProductInfoFromSetupFile(noFile, "/media/cd/", reader));
    CIniFile noCode;
    ASSERT_TRUE(noCode.LoadText("[Lumora]\nSetup.exe=lumora\n"));
    EXPECT_FALSE(ReadProductInfoFromSetupFile(noCode, "/media/cd/", reader));
}

TEST(LauncherProductIdentity, SetupFileVersionFromARealProgramsNote) {
    // This test program carries a version note of its own (see the build list).
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText(std::string("[Lumora]\nUpgradeCode=") + kCode +
                             "\nSetup.exe=" + platform::OwnProgramPath() + "\n"));
    const auto read = [](const std::string& path) -> std::optional<std::string> {
        std::string text = platform::GetFileVersionText(path);
        if (text.empty()) return std::nullopt;
        return text;
    };
    const auto identity = ReadProductInfoFromSetupFile(ini, "/nowhere/", read);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->productVersion, "3.2.1");
    CIniFile plain;
    ASSERT_TRUE(plain.LoadText(std::string("[Lumora]\nUpgradeCode=") + kCode + "\nSetup.exe=/bin/sh\n"));
    EXPECT_FALSE(ReadProductInfoFromSetupFile(plain, "/", read)) << "a program without a note";
}

TEST(LauncherProductIdentity, PackageSourceNamedByMsiFile) {
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText("[Lumora]\nMsiFile=quenta.deb\n"));
    std::string asked;
    const auto reader = [&asked](const std::string& path) -> std::optional<ProductIdentity> {
        asked = path;
        return ProductIdentity{kCode, "1.0.0"};
    };
    const auto identity = ReadProductInfoFromPackage(ini, "/media/cd/", reader);
    ASSERT_TRUE(identity);
    EXPECT_EQ(asked, "/media/cd/quenta.deb");
    EXPECT_EQ(identity->productVersion, "1.0.0");
    const auto noCode = [](const std::string&) -> std::optional<ProductIdentity> {
        return ProductIdentity{"", "1.0"};
    };
    EXPECT_FALSE(ReadProductInfoFromPackage(ini, "/media/cd/", noCode));
    EXPECT_FALSE(ReadProductInfoFromPackage(CIniFile(), "/media/cd/", reader)) << "no MsiFile";
}

}  // namespace
