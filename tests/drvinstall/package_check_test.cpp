// The package check against a private driver store.
#include "drvinstall/package_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace {

using namespace drvinstall;

const SystemFacts kNonNt{false, 6, 1, kProcessorAmd64};
const SystemFacts kWin2000{true, 5, 0, kProcessorX86};
const SystemFacts kAmd64_61{true, 6, 1, kProcessorAmd64};

std::string Inf(const std::string& driverVer, const std::string& provider = "ACME",
                const std::string& hardwareId = "USB\\VID_1234&PID_5678") {
    return "[Version]\nSignature=\"$Windows NT$\"\nProvider=%P%\nDriverVer=" + driverVer +
           "\n[Manufacturer]\n%P%=Models\n[Models]\n%Desc%=Install," + hardwareId + "\n[Strings]\nP=\"" +
           provider + "\"\nDesc=\"Interface box\"\n";
}

class PackageCheckTest : public ::testing::Test {
protected:
    PackageCheckTest() {
        std::filesystem::create_directory(Package());
        std::filesystem::create_directory(Store());
    }
    std::string Package() const { return m_folder.File("package"); }
    std::string Store() const { return m_folder.File("store"); }

    int Check(const SystemFacts& facts) {
        m_log.clear();
        CPackageCheck check(Store(), facts, [this](const std::string& line) { m_log.push_back(line); });
        return check.CheckFolder(Package());
    }
    bool Logged(const std::string& line) const {
        return std::find(m_log.begin(), m_log.end(), line) != m_log.end();
    }
    std::string LogText() const {
        std::string text;
        for (const std::string& line : m_log) text += line + "\n";
        return text;
    }

    TestFolder m_folder;
    std::vector<std::string> m_log;
};

TEST_F(PackageCheckTest, FolderWithoutInfInstallsNothing) {
    WriteText(Package() + "/readme.txt", "no driver here");
    EXPECT_EQ(Check(kNonNt), 1);
    EXPECT_TRUE(Logged("FindFirstFile failure(80070002)")) << LogText();
    EXPECT_TRUE(Logged("We do not have newest version INF. Need not to install driver.")) << LogText();
}

TEST_F(PackageCheckTest, MissingPackageFolderInstallsNothing) {
    std::filesystem::remove(Package());
    EXPECT_EQ(Check(kNonNt), 1);
    EXPECT_TRUE(Logged("FindFirstFile failure(80070003)")) << LogText();
}

TEST_F(PackageCheckTest, EmptyStoreInstalls) {
    WriteText(Package() + "/box.INF", Inf("06/21/2006,1.0.0.0"));
    EXPECT_EQ(Check(kNonNt), 0);
    EXPECT_TRUE(Logged("==========< " + Package() + "/box.INF >==========")) << LogText();
    EXPECT_TRUE(Logged("Check Model [Models]")) << LogText();
    EXPECT_TRUE(Logged("HardwareID [USB\\VID_1234&PID_5678]")) << LogText();
    EXPECT_TRUE(Logged("We have newest version INF. Need to install driver.")) << LogText();
}

TEST_F(PackageCheckTest, InstalledVersionDecides) {
    const struct {
        const char* name;
        const char* installed;
        const char* storeName;
        int expected;  // 0 install, 1 not
    } cases[] = {
        {"same version", "06/21/2006,1.2.3.4", "oem3.inf", 1},
        {"newer installed", "01/02/2007,1.0.0.0", "oem3.inf", 1},
        {"older installed", "06/20/2006,1.2.3.4", "oem3.inf", 0},
        {"older date, higher number", "06/20/2006,9.9.9.9", "oem3.inf", 0},
        {"same version, upper-case name", "06/21/2006,1.2.3.4", "OEM12.INF", 1},
        {"same version, not an oem name", "06/21/2006,1.2.3.4", "box.inf", 0},
        {"other hardware id only", nullptr, "oem1.inf", 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Store());
        std::filesystem::create_directory(Store());
        WriteText(Package() + "/box.inf", Inf("06/21/2006,1.2.3.4"));
        WriteText(Store() + "/" + c.storeName,
                  c.installed ? Inf(c.installed) : Inf("01/01/2020,5.0", "ACME", "usb\\VID_9999&PID_0001"));
        EXPECT_EQ(Check(kNonNt), c.expected) << c.name << "\n" << LogText();
    }
}

TEST_F(PackageCheckTest, SameHardwareIdComparesVersionsWithLog) {
    WriteText(Package() + "/box.inf", Inf("06/21/2006,1.2.3.4"));
    WriteText(Store() + "/oem1.inf", Inf("06/21/2006,1.2.3.4", "ACME", "usb\\vid_1234&pid_5678"));
    EXPECT_EQ(Check(kNonNt), 1);
    const std::vector<std::string> expected = {
        "==========> " + Store() + "/oem1.inf", "Check Model [Models]", "<<Detected same HardwareID>>",
        "<<Installing INF file version>>",      "Date: 06/21/2006",     "Version: 1.2.3.4",
        "<<Installed INF file version>>",       "Date: 06/21/2006",     "Version: 1.2.3.4",
    };
    auto at = std::search(m_log.begin(), m_log.end(), expected.begin(), expected.end());
    EXPECT_NE(at, m_log.end()) << LogText();
}

TEST_F(PackageCheckTest, BrokenPackagesAreLoggedAndStillInstall) {
    const struct {
        const char* name;
        std::string inf;
        std::string logged;
    } cases[] = {
        {"no manufacturer", "[Version]\nDriverVer=06/21/2006,1.0\n",
         "Error: Manufacturer section not found. (E0000102)"},
        {"missing models section", "[Manufacturer]\nACME=Models\n",
         "Error: Model[Models] not found.(E0000102)"},
        {"manufacturer line without models", "[Manufacturer]\nACME=\n",
         "Error: Manufacturer Line (0) Code [80070057]"},
        {"line without hardware id", "[Manufacturer]\nACME=Models\n[Models]\nBox=Install\n",
         "Error: Model[Models] Line (0), Cannot get HardwareID (80070057)"},
    };
    for (const auto& c : cases) {
        WriteText(Package() + "/box.inf", c.inf);
        EXPECT_EQ(Check(kNonNt), 0) << c.name;
        EXPECT_TRUE(Logged(c.logged)) << c.name << "\n" << LogText();
    }
}

TEST_F(PackageCheckTest, DecoratedModelsFollowTheSystemFacts) {
    WriteText(Package() + "/box.inf",
              "[Manufacturer]\nACME=Models,NTamd64.6.1,NTx86\n[Models.NTamd64.6.1]\nBox=Install,USB\\VID_1\n"
              "[Models]\nBox=Install,USB\\VID_2\n");
    Check(kAmd64_61);
    EXPECT_TRUE(Logged("Check Model [Models.NTamd64.6.1]")) << LogText();
    EXPECT_TRUE(Logged("Skip Model [Models.NTx86]")) << LogText();
    EXPECT_TRUE(Logged("HardwareID [USB\\VID_1]")) << LogText();
    EXPECT_TRUE(Logged("HardwareID [USB\\VID_2]")) << LogText();

    Check(kNonNt);
    EXPECT_TRUE(Logged("Skip Model [Models.NTamd64.6.1]")) << LogText();
    EXPECT_FALSE(Logged("HardwareID [USB\\VID_1]")) << LogText();
}

TEST_F(PackageCheckTest, OlderPackageOfSameProviderIsDeletedOnWindows2000Only) {
    const struct {
        const char* name;
        SystemFacts facts;
        const char* provider;
        bool deleted;
    } cases[] = {
        {"same provider on 5.0", kWin2000, "ACME", true},
        {"other provider on 5.0", kWin2000, "Other", false},
        {"provider differs in case", kWin2000, "acme", false},
        {"same provider, not 5.0", kAmd64_61, "ACME", false},
        {"same provider, not NT", SystemFacts{false, 5, 0, kProcessorX86}, "ACME", false},
    };
    for (const auto& c : cases) {
        WriteText(Package() + "/box.inf", Inf("06/21/2006,2.0"));
        WriteText(Store() + "/oem4.inf", Inf("01/01/2006,1.0", c.provider));
        WriteText(Store() + "/oem4.pnf", "precompiled");
        std::filesystem::permissions(Store() + "/oem4.inf", std::filesystem::perms::owner_read);
        EXPECT_EQ(Check(c.facts), 0) << c.name;
        EXPECT_EQ(!std::filesystem::exists(Store() + "/oem4.inf"), c.deleted) << c.name << "\n" << LogText();
        EXPECT_EQ(!std::filesystem::exists(Store() + "/oem4.pnf"), c.deleted) << c.name;
        if (c.deleted) {
            EXPECT_TRUE(Logged("Provider1: ACME")) << LogText();
            EXPECT_TRUE(Logged("Deleted: " + Store() + "/oem4.inf")) << LogText();
            EXPECT_TRUE(Logged("Deleted: " + Store() + "/oem4.pnf")) << LogText();
        }
        std::filesystem::remove_all(Store());
        std::filesystem::create_directory(Store());
    }
}

TEST_F(PackageCheckTest, MissingProviderKeepsTheInstalledPackage) {
    WriteText(Package() + "/box.inf", Inf("06/21/2006,2.0"));
    WriteText(Store() + "/oem4.inf",
              "[Version]\nDriverVer=01/01/"
              "2006,1.0\n[Manufacturer]\nA=Models\n[Models]\nB=I,USB\\VID_1234&PID_5678\n");
    EXPECT_EQ(Check(kWin2000), 0);
    EXPECT_TRUE(Logged("Error: Provider not found. (E0000102)")) << LogText();
    EXPECT_TRUE(std::filesystem::exists(Store() + "/oem4.inf"));
}

}  // namespace
