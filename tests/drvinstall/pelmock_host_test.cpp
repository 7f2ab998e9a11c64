// libpelmock.so run by the real host program, as a package's install script
// runs it: the log on standard output, the error record on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "drvinstall/action_config.h"
#include "tests/support/test_folder.h"

extern char** environ;

namespace {

struct HostRun {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string BinDir() {
    const char* bin = std::getenv("QUENTA_BIN_DIR");
    return bin ? bin : "";
}

class PelmockHostTest : public ::testing::Test {
protected:
    PelmockHostTest() {
        chmod(m_root.Path().c_str(), 0755);
        std::filesystem::create_directory(Package());
    }
    std::string Package() const { return m_root.File("package"); }
    std::string Store() const { return m_root.File("store"); }
    std::string Rules() const { return m_root.File("rules"); }
    std::string Config() const { return m_root.File("pelmock.ini"); }

    HostRun Run(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {BinDir() + "/quenta-action-host"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = {"QUENTA_DRIVER_STORE=" + Store(), "QUENTA_UDEV_RULES_DIR=" + Rules()};
        for (char** e = environ; *e; ++e) env.push_back(*e);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string outPath = m_root.File("host.out");
        const std::string errPath = m_root.File("host.err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        HostRun run;
        const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return run;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = Lines(ReadText(outPath));
        run.err = ReadText(errPath);
        return run;
    }
    HostRun RunAction() {
        return Run({BinDir() + "/libpelmock.so", "Pelmock", "CustomActionData=" + Config()});
    }
    static bool Has(const HostRun& run, const std::string& line) {
        return std::find(run.out.begin(), run.out.end(), "DriverInstall: " + line) != run.out.end();
    }
    static std::string Out(const HostRun& run) {
        std::string text;
        for (const std::string& line : run.out) text += line + "\n";
        return text + "stderr: " + run.err;
    }
    std::string Result(const char* key) const {
        drvinstall::CActionConfig config;
        config.Load(Config());
        return config.GetString("Result", key);
    }

    TestFolder m_root;
};

TEST_F(PelmockHostTest, FixtureInstallerReportsItsResultThroughTheHost) {
    WriteText(
        Package() + "/box.inf",
        "[Version]\nDriverVer=12/01/2026,1.0\n[Manufacturer]\nKTW=M\n[M]\nBox=I,USB\\VID_F055&PID_5A32\n");
    WriteText(
        Package() + "/setup.sh",
        "#!/bin/sh\n[ \"$1\" = \"--quiet\" ] || exit 9\nprintf 'C0020105' > \"$PELMOCK_RESULT\"\nexit 3\n");
    chmod((Package() + "/setup.sh").c_str(), 0755);
    WriteText(Config(),
              "; the package's settings\n[Installer]\nDirectory=" + Package() +
                  "\nFile=setup.sh\nParameters=--quiet\nErrorReportNumber=27001\n[Product]\nName=Quenta\n");
    const HostRun run = RunAction();
    EXPECT_EQ(run.status, 0) << Out(run);
    ASSERT_FALSE(run.out.empty()) << Out(run);
    EXPECT_EQ(run.out.front(), "DriverInstall: DriverInstallConfiguration: " + Config());
    EXPECT_TRUE(Has(run, "We have newest version INF. Need to install driver.")) << Out(run);
    EXPECT_TRUE(Has(run, "File: " + Package() + "/setup.sh")) << Out(run);
    EXPECT_TRUE(Has(run, "Driver Installer Result (C0020105)")) << Out(run);
    EXPECT_EQ(run.out.back(), "DriverInstall: Pelmock: Result 00000000");
    EXPECT_EQ(run.err, "1: 27001 3: " + Package() + "/setup.sh 4: 2 5: 1 6: 5\n");
    EXPECT_EQ(ReadText(Config()),
              "; the package's settings\n[Installer]\nDirectory=" + Package() +
                  "\nFile=setup.sh\nParameters=--quiet\nErrorReportNumber=27001\n[Product]\n"
                  "Name=Quenta\n[Result]\nCouldNotInstalled=1\nRequireReboot=1\n"
                  "CouldNotInstalledCount=2\nPreInstalledCount=1\nInstalledCount=5\n");
}

TEST_F(PelmockHostTest, BoxDriverPackageInstallsIntoAPrivateStore) {
    const char* source = std::getenv("QUENTA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::copy(std::string(source) + "/drvinstall/package", Package());
    WriteText(Config(), "[Installer]\nDirectory=" + Package() + "\nFile=install-driver\n");

    HostRun run = RunAction();
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Has(run, "Driver Installer Result (00000001)")) << Out(run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadText(Store() + "/oem0.inf"), ReadText(Package() + "/quenta-box.inf"));
    EXPECT_EQ(ReadText(Rules() + "/60-quenta-box.rules"), ReadText(Package() + "/60-quenta-box.rules"));
    EXPECT_EQ(Result("CouldNotInstalled"), "0");
    EXPECT_EQ(Result("InstalledCount"), "1");

    // The same package again: the store's copy is as new, nothing runs.
    std::filesystem::remove(Rules() + "/60-quenta-box.rules");
    run = RunAction();
    EXPECT_TRUE(Has(run, "<<Detected same HardwareID>>")) << Out(run);
    EXPECT_TRUE(Has(run, "We do not have newest version INF. Need not to install driver.")) << Out(run);
    EXPECT_FALSE(Has(run, "Executing driver installer.")) << Out(run);
    EXPECT_FALSE(std::filesystem::exists(Rules() + "/60-quenta-box.rules"));

    // A newer package is installed beside the old one.
    std::string inf = ReadText(Package() + "/quenta-box.inf");
    const std::size_t at = inf.find("1.0.0.0");
    ASSERT_NE(at, std::string::npos);
    inf.replace(at, 7, "1.0.0.1");
    WriteText(Package() + "/quenta-box.inf", inf);
    run = RunAction();
    EXPECT_TRUE(Has(run, "Driver Installer Result (00000001)")) << Out(run);
    EXPECT_EQ(ReadText(Store() + "/oem1.inf"), inf);
    EXPECT_TRUE(std::filesystem::exists(Rules() + "/60-quenta-box.rules"));
}

TEST_F(PelmockHostTest, HostRefusesWhatItCannotRun) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"no entry", {BinDir() + "/libpelmock.so"}},
        {"property without name", {BinDir() + "/libpelmock.so", "Pelmock", "=x"}},
        {"property without value sign", {BinDir() + "/libpelmock.so", "Pelmock", "CustomActionData"}},
        {"missing library", {m_root.File("absent.so"), "Pelmock"}},
        {"hidden symbol", {BinDir() + "/libpelmock.so", "_ZN10drvinstall14CPelmockAction3RunEv"}},
    };
    for (const auto& c : cases) {
        const HostRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_FALSE(run.err.empty()) << c.name;
        EXPECT_TRUE(run.out.empty()) << c.name;
    }
}

}  // namespace
