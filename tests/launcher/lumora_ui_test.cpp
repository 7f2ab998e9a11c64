// The launcher on the demonstration medium under Xvfb: the page, Install
// running the medium's install command against a private package database,
// Remove, the refusal over a newer installed version and a failed start.
// The launcher's test hook reports what happened on stderr.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

std::string Screen() {
    const char* screen = std::getenv("LUMORA_SCREEN");
    return screen ? screen : "1280x1024";
}

class LumoraUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        medium_ = root_ / "medium";
        fs::create_directories(root_ / "dpkg");
        fs::create_directories(root_ / "home");
        ASSERT_TRUE(fs::exists(fs::path(LUMORA_TEST_MEDIUM) / "quenta.deb"))
            << "the lumora_medium fixture is missing";
        fs::copy(LUMORA_TEST_MEDIUM, medium_, fs::copy_options::recursive);
    }

    fs::path AdminDir() const { return root_ / "dpkg" / "var/lib/dpkg"; }

    // An installed family member as dpkg records it.
    void RecordInstalled(const std::string& version) {
        fs::create_directories(AdminDir() / "info");
        fs::create_directories(AdminDir() / "updates");
        std::ofstream status(AdminDir() / "status");
        status << "Package: quenta\nStatus: install ok installed\nPriority: optional\nSection: misc\n"
                  "Maintainer: Quenta maintainers <quenta@example.com>\nArchitecture: all\nVersion: "
               << version
               << "\nDescription: Workshop vehicle diagnosis\nUpgrade-Code: " << LUMORA_UPGRADE_CODE << "\n";
    }

    std::string Shot(const std::string& name) const {
        return std::string(LUMORA_UI_ARTIFACTS) + "/lumora_" + name + "_" + Screen() + ".png";
    }

    // Runs the launcher from the medium to its end (at most 90 s).
    RunResult Run(const std::string& actions, const std::string& lang = "C.UTF-8",
                  const std::string& path = "") {
        const fs::path err = root_ / "run.err";
        const std::string pathVar =
            path.empty() ? std::string() : "PATH='" + path + ":" + std::getenv("PATH") + "' ";
        const std::string cmd = "cd '" + medium_.string() + "' && " + pathVar + "HOME='" +
                                (root_ / "home").string() + "' LUMORA_DPKG_ROOT='" +
                                (root_ / "dpkg").string() + "' LUMORA_TEST_HOOK=1 LANG=" + lang +
                                " LC_ALL= LC_MESSAGES= LUMORA_TEST_ACTIONS='" + actions +
                                "' timeout 90 ./lumora 2>'" + err.string() + "' >/dev/null";
        const int status = std::system(cmd.c_str());
        RunResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.output = ReadText(err.string());
        return r;
    }

    TestRunFolder folder_{"lumora_ui_"};
    const fs::path& root_ = folder_.Path();
    fs::path medium_;
};

TEST_F(LumoraUiTest, InstallTurnsTheStateToInstalledAndRemoveTurnsItBack) {
    const RunResult r =
        Run("await:buttons;shot:" + Shot("start") +
            ";click:install;await:ended;await:buttons install=hidden;shot:" + Shot("installed") +
            ";click:remove;await:ended;await:buttons install=shown;close");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has("lumora: page " + (medium_ / "pages/start.htm").string())) << r.output;
    EXPECT_TRUE(r.Has(std::string("lumora: version Version ") + LUMORA_PACKAGE_VERSION)) << r.output;
    EXPECT_TRUE(r.Has("lumora: state 0\n")) << r.output;
    EXPECT_TRUE(r.Has("lumora: buttons install=shown remove=hidden")) << r.output;
    EXPECT_TRUE(r.Has("lumora: started " + (medium_ / "install.sh").string())) << r.output;
    EXPECT_TRUE(r.Has("lumora: state 2\n")) << r.output;
    EXPECT_TRUE(r.Has("lumora: buttons install=hidden remove=shown")) << r.output;
    EXPECT_TRUE(r.Has("lumora: started " + (medium_ / "remove.sh").string())) << r.output;
    EXPECT_FALSE(r.Has("await timed out")) << r.output;
    EXPECT_FALSE(r.Has("Gtk-WARNING") || r.Has("GLib-WARNING") || r.Has("Gtk-CRITICAL")) << r.output;
    EXPECT_TRUE(fs::exists(Shot("start")));
    EXPECT_TRUE(fs::exists(Shot("installed")));
    // The package went into the private root, its files where the package puts them.
    EXPECT_FALSE(fs::exists(root_ / "dpkg/opt/quenta/bin/Locale/ENU.csv")) << "removed again";
    EXPECT_TRUE(fs::exists(root_ / "dpkg/var/log/dpkg.log"));
    EXPECT_NE(ReadText((root_ / "dpkg/var/log/dpkg.log").string()).find("status installed quenta"),
              std::string::npos);
}

TEST_F(LumoraUiTest, InstalledFilesStayAfterInstall) {
    const RunResult r = Run("await:buttons;click:install;await:ended;await:buttons install=hidden;close");
    EXPECT_TRUE(r.Has("lumora: state 2\n")) << r.output;
    EXPECT_TRUE(fs::exists(root_ / "dpkg/opt/quenta/bin/Locale/ENU.csv"));
    EXPECT_TRUE(fs::exists(root_ / "dpkg/opt/quenta/bin/Database/KRMX0000.so"));
    EXPECT_TRUE(fs::exists(root_ / "dpkg/usr/share/applications/quenta.desktop"));
}

TEST_F(LumoraUiTest, NewerInstalledVersionRefusesWithItsMessage) {
    RecordInstalled("99.0");
    const RunResult r =
        Run("await:buttons;click:install;await:install refused;shot:" + Shot("newer") + ";close");
    EXPECT_TRUE(r.Has("lumora: state 4\n")) << r.output;
    EXPECT_TRUE(r.Has("lumora: buttons install=shown remove=hidden")) << r.output;
    EXPECT_TRUE(
        r.Has("lumora: message A newer version of Quenta is already installed.\r\n"
              "Remove it before installing this version."))
        << r.output;
    EXPECT_FALSE(r.Has("lumora: started")) << r.output;
}

TEST_F(LumoraUiTest, SameVersionInstalledOffersRemoveInTheUsersLanguage) {
    RecordInstalled(LUMORA_PACKAGE_VERSION);
    const RunResult r =
        Run("await:buttons;shot:" + Shot("remove_de") + ";classic;shot:" + Shot("classic_de") + ";close",
            "de_DE.UTF-8");
    EXPECT_TRUE(r.Has("lumora: language 1031")) << r.output;
    EXPECT_TRUE(r.Has("lumora: state 2\n")) << r.output;
    EXPECT_TRUE(r.Has("lumora: buttons install=hidden remove=shown")) << r.output;
    EXPECT_TRUE(r.Has("lumora: classic look")) << r.output;
}

TEST_F(LumoraUiTest, WebStartPageShowsItsAddressOfflineAndStartsNothing) {
    // A stand-in for xdg-open on PATH records whether anything was handed to it.
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >'" << (root_ / "opened").string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    {
        std::ofstream language(medium_ / "Locale/0x0409.ini", std::ios::app);
        language << "\n[Html]\nURL=HTTPS://example.com/quenta?a=1&b=2\n";
    }
    const RunResult r = Run("await:buttons;settle;close", "C.UTF-8", bin.string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has("lumora: page web HTTPS://example.com/quenta?a=1&b=2")) << r.output;
    EXPECT_FALSE(r.Has("lumora: browser")) << r.output;
    EXPECT_FALSE(r.Has("lumora: message")) << r.output;
    EXPECT_FALSE(r.Has("lumora: start failed")) << r.output;
    EXPECT_FALSE(fs::exists(root_ / "opened"));
}

TEST_F(LumoraUiTest, AnInstallThatFailsIsShownWhenTheDialogComesBack) {
    {
        std::ofstream broken(medium_ / "quenta.deb", std::ios::trunc);
        broken << "not a package\n";
    }
    const RunResult r = Run("await:buttons;click:install;await:message;click:exit");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has("lumora: started " + (medium_ / "install.sh").string())) << r.output;
    EXPECT_TRUE(r.Has("lumora: command failed install.sh ")) << r.output;
    EXPECT_TRUE(r.Has("lumora: message install.sh ended with exit status ")) << r.output;
    EXPECT_TRUE(r.Has("lumora: buttons install=shown remove=hidden")) << r.output;
}

TEST_F(LumoraUiTest, CommandThatCannotStartIsReportedAndTheDialogStays) {
    fs::remove(medium_ / "install.sh");
    const RunResult r = Run("await:buttons;click:install;await:message;click:exit");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(r.Has("lumora: start failed install.sh")) << r.output;
    EXPECT_TRUE(r.Has("lumora: message install.sh could not be started:\r\n")) << r.output;
    EXPECT_FALSE(r.Has("lumora: started")) << r.output;
    EXPECT_TRUE(r.Has("lumora: click exit")) << r.output;
}

}  // namespace
