// The package side of the product identity and the installed products:
// parsing dpkg's answers, and the real tools against a private database.
#include "launcher/package_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "launcher/launcher_rules.h"
#include "platform/child_process.h"
#include "tests/support/test_folder.h"

namespace {

constexpr const char* kCode = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

TEST(LauncherPackageFields, ControlFieldsAsDpkgDebPrintsThem) {
    const auto fields = ParseControlFields(
        "Version: 1.2.3\nUpgrade-Code: {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\r\nDescription: one\n two\n");
    EXPECT_EQ(fields.at("version"), "1.2.3");
    EXPECT_EQ(fields.at("upgrade-code"), kCode);
    EXPECT_EQ(fields.at("description"), "one\ntwo");

    const auto identity = IdentityFromControlFields(fields);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->upgradeCode, kCode);
    EXPECT_EQ(identity->productVersion, "1.2.3");
    EXPECT_FALSE(IdentityFromControlFields(ParseControlFields("Version: 1.0\n")));
    EXPECT_FALSE(IdentityFromControlFields(ParseControlFields("Version: 1.0\nUpgrade-Code:\n")));
}

TEST(LauncherPackageFields, RelatedVersionsOnlyFromInstalledPackagesOfTheFamily) {
    using Versions = std::vector<std::optional<std::string>>;
    const struct {
        const char* name;
        const char* query;
        Versions versions;
    } cases[] = {
        {"none", "", {}},
        {"one installed", "quenta\tii \t1.0.0\t{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\n", {"1.0.0"}},
        {"code in lower case", "quenta\tii \t2.0\t{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}\n", {"2.0"}},
        {"other family skipped",
         "bash\tii \t5.2\t\nquenta\tii \t1.0\t{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\n",
         {"1.0"}},
        {"removed, config kept, skipped", "quenta\trc \t1.0\t{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\n", {}},
        {"half installed skipped", "quenta\tiH \t1.0\t{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\n", {}},
        {"several products",
         "quenta\tii \t1.0\t{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\n"
         "quenta-old\tii \t0.9\t{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\n",
         {"1.0", "0.9"}},
        {"installed without a version",
         "quenta\tii \t\t{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\n",
         {std::nullopt}},
        {"malformed line skipped", "quenta ii 1.0\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(RelatedVersionsFromQuery(c.query, kCode), c.versions) << c.name;
}

// A package built with dpkg-deb and installed into a private root, as the
// demonstration medium's install command does.
class LauncherPackageDatabase : public ::testing::Test {
protected:
    std::string BuildPackage(const std::string& name, const std::string& version, const std::string& code) {
        const std::string tree = folder.File(name + "-" + version);
        std::filesystem::create_directories(tree + "/DEBIAN");
        std::filesystem::create_directories(tree + "/opt/" + name);
        WriteText(tree + "/opt/" + name + "/file", "x\n");
        std::string control = "Package: " + name + "\nVersion: " + version +
                              "\nArchitecture: all\nMaintainer: Test <t@example.com>\nDescription: test\n";
        if (!code.empty()) control += "Upgrade-Code: " + code + "\n";
        WriteText(tree + "/DEBIAN/control", control);
        const std::string deb = tree + ".deb";
        EXPECT_EQ(Run({"dpkg-deb", "--root-owner-group", "-Zgzip", "-b", tree, deb}), 0);
        return deb;
    }
    int Run(const std::vector<std::string>& argv) {
        platform::CChildProcess child;
        platform::SpawnOptions options;
        options.searchPath = true;
        std::string error;
        if (!child.Start(argv, options, error)) return -1;
        std::string line;
        while (child.ReadLine(line, 20000)) {
        }
        return child.Wait(20000);
    }
    // dpkg on the private root only: its database and its log stay there.
    int Dpkg(std::vector<std::string> args) {
        // dpkg looks for ldconfig on PATH, which an ordinary user's PATH may lack.
        std::vector<std::string> argv = {"env",
                                         "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                                         "dpkg",
                                         "--force-not-root",
                                         "--root=" + Root(),
                                         "--admindir=" + AdminDir(),
                                         "--log=" + folder.File("root/dpkg.log")};
        argv.insert(argv.end(), args.begin(), args.end());
        return Run(argv);
    }
    int Install(const std::string& deb) { return Dpkg({"-i", deb}); }
    std::string Root() const { return folder.File("root"); }
    std::string AdminDir() const { return folder.File("root/var/lib/dpkg"); }
    void SetUp() override {
        std::filesystem::create_directories(AdminDir() + "/info");
        std::filesystem::create_directories(AdminDir() + "/updates");
        WriteText(AdminDir() + "/status", "");
    }

    TestFolder folder;
};

TEST_F(LauncherPackageDatabase, IdentityFromThePackageFile) {
    const auto identity = ReadPackageIdentity(BuildPackage("quenta", "1.4.2", kCode));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->upgradeCode, kCode);
    EXPECT_EQ(identity->productVersion, "1.4.2");
    EXPECT_FALSE(ReadPackageIdentity(BuildPackage("plain", "1.0", "")));
    EXPECT_FALSE(ReadPackageIdentity(folder.File("missing.deb")));
    WriteText(folder.File("junk.deb"), "not a package");
    EXPECT_FALSE(ReadPackageIdentity(folder.File("junk.deb")));
    EXPECT_FALSE(ReadPackageIdentity("--help")) << "a name is never taken as an option";
}

TEST_F(LauncherPackageDatabase, InstalledFamilyMembersWithTheirVersions) {
    auto empty = QueryRelatedPackages(kCode, AdminDir());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    ASSERT_EQ(Install(BuildPackage("quenta", "2.10", kCode)), 0);
    ASSERT_EQ(Install(BuildPackage("unrelated", "9.0", "{11111111-2222-3333-4444-555555555555}")), 0);
    ASSERT_EQ(Install(BuildPackage("plain", "9.0", "")), 0);
    auto related = QueryRelatedPackages(kCode, AdminDir());
    ASSERT_TRUE(related);
    ASSERT_EQ(related->size(), 1u);
    EXPECT_EQ(related->front(), "2.10");
    EXPECT_EQ(InstallStateFlags("2.9", *related), static_cast<std::uint32_t>(kInstalledNewer));

    ASSERT_EQ(Dpkg({"-r", "quenta"}), 0);
    related = QueryRelatedPackages(kCode, AdminDir());
    ASSERT_TRUE(related);
    EXPECT_TRUE(related->empty());
}

TEST(LauncherPackageRoot, PrivateRootNamesItsDatabase) {
    ::unsetenv("LUMORA_DPKG_ROOT");
    EXPECT_EQ(PackageAdminDir(), "");
    ::setenv("LUMORA_DPKG_ROOT", "/tmp/medium-root", 1);
    EXPECT_EQ(PackageAdminDir(), "/tmp/medium-root/var/lib/dpkg");
    ::unsetenv("LUMORA_DPKG_ROOT");
}

}  // namespace
