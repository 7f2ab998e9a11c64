// What the driver action takes from the platform layer: the installer
// session's records, the system facts, the protection check and program runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/child_process.h"
#include "platform/file_trust.h"
#include "platform/installer_session.h"
#include "platform/system_facts.h"
#include "tests/support/test_folder.h"

namespace {

unsigned GetPropertyFrom(void* context, const char* name, char* value, unsigned* size) {
    const auto& map = *static_cast<std::map<std::string, std::string>*>(context);
    const auto it = map.find(name);
    return platform::CopyInstallerProperty(it == map.end() ? "" : it->second, value, size);
}

TEST(InstallerSession, PropertyIsReadByLengthThenValue) {
    std::map<std::string, std::string> properties{{"CustomActionData", std::string(5000, 'x') + "/a b.ini"},
                                                  {"Empty", ""}};
    QuentaInstallerSession session{&properties, &GetPropertyFrom, nullptr};
    EXPECT_EQ(platform::GetInstallerProperty(&session, "CustomActionData"), properties["CustomActionData"]);
    EXPECT_EQ(platform::GetInstallerProperty(&session, "Empty"), "");
    EXPECT_EQ(platform::GetInstallerProperty(&session, "Unknown"), "");
    EXPECT_EQ(platform::GetInstallerProperty(nullptr, "CustomActionData"), "");
}

TEST(InstallerSession, PropertyCopyReportsTheLengthAndNeverOverruns) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    unsigned size = 3;
    EXPECT_EQ(platform::CopyInstallerProperty("abc", buffer, &size), QUENTA_INSTALLER_MORE_DATA);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[3], 'x');
    size = 4;
    EXPECT_EQ(platform::CopyInstallerProperty("abc", buffer, &size), QUENTA_INSTALLER_SUCCESS);
    EXPECT_STREQ(buffer, "abc");
    size = 0;
    EXPECT_EQ(platform::CopyInstallerProperty("", nullptr, &size), QUENTA_INSTALLER_MORE_DATA);
    EXPECT_EQ(platform::CopyInstallerProperty("", buffer, nullptr), QUENTA_INSTALLER_INVALID_PARAMETER);
}

TEST(InstallerSession, RecordsFormatAsTheHostPrintsThem) {
    const struct {
        const char* name;
        const char* format;
        const char* expected;
    } cases[] = {
        {"template", "DriverInstall: [1]", "DriverInstall: text [2] 100%"},
        {"no template", "", "1: text [2] 100% 2: 27000 4: -5"},
        {"doubled brackets, a field past the end is empty", "[[1]] [9] [x] [1", "[1]  [x] [1"},
    };
    for (const auto& c : cases) {
        platform::CInstallerRecord record(4);
        record.SetString(0, c.format);
        record.SetString(1, "text [2] 100%");
        record.SetInteger(2, 27000);
        record.SetString(3, "\n");
        record.SetInteger(4, -5);
        EXPECT_EQ(platform::FormatInstallerRecord(*record.Get()), c.expected) << c.name;
    }
}

TEST(SystemFacts, KernelReleaseAndMachineGiveVersionAndProcessor) {
    const struct {
        const char* release;
        const char* machine;
        std::uint32_t major, minor;
        std::uint16_t processor;
    } cases[] = {
        {"6.1.0-18-amd64", "x86_64", 6, 1, platform::kProcessorAmd64},
        {"5.10.0", "i686", 5, 10, platform::kProcessorX86},
        {"4.19", "i386", 4, 19, platform::kProcessorX86},
        {"3", "ia64", 3, 0, platform::kProcessorIa64},
        {"6.6.1", "aarch64", 6, 6, platform::kProcessorUnknown},
        {"", "", 0, 0, platform::kProcessorUnknown},
    };
    for (const auto& c : cases) {
        const platform::SystemFacts facts = platform::SystemFactsOf(c.release, c.machine);
        EXPECT_FALSE(facts.bNtFamily) << c.release;
        EXPECT_EQ(facts.nMajorVersion, c.major) << c.release;
        EXPECT_EQ(facts.nMinorVersion, c.minor) << c.release;
        EXPECT_EQ(facts.nProcessorArchitecture, c.processor) << c.machine;
    }
}

TEST(SystemFacts, TestsCanSetTheFacts) {
    platform::SetSystemFactsForTests(platform::SystemFacts{true, 5, 0, platform::kProcessorX86});
    EXPECT_TRUE(platform::CurrentSystemFacts().bNtFamily);
    EXPECT_EQ(platform::CurrentSystemFacts().nMajorVersion, 5u);
    platform::SetSystemFactsForTests(std::nullopt);
    EXPECT_FALSE(platform::CurrentSystemFacts().bNtFamily);
}

TEST(SystemFacts, DriverStoreFollowsItsVariableThenTheMachineRoot) {
    ASSERT_EQ(setenv("QUENTA_DRIVER_STORE", "/private/store", 1), 0);
    EXPECT_EQ(platform::DriverStoreFolder(), "/private/store");
    ASSERT_EQ(unsetenv("QUENTA_DRIVER_STORE"), 0);
    ASSERT_EQ(setenv("QUENTA_MACHINE_ROOT", "/private/machine", 1), 0);
    EXPECT_EQ(platform::DriverStoreFolder(), "/private/machine/DriverStore");
    ASSERT_EQ(unsetenv("QUENTA_MACHINE_ROOT"), 0);
}

TEST(FileTrust, EntriesWritableByOthersAreRefused) {
    const struct {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        bool isProtected;
    } cases[] = {
        {"private", 0755, 0644, true},
        {"file writable by the group", 0755, 0664, false},
        {"file writable by everyone", 0755, 0646, false},
        {"folder writable by everyone", 0777, 0644, false},
        {"folder writable by the group", 0775, 0644, false},
        {"sticky folder writable by everyone", 01777, 0644, true},
    };
    for (const auto& c : cases) {
        TestFolder root;
        ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
        const std::string folder = root.File("package");
        std::filesystem::create_directory(folder);
        WriteText(folder + "/setup", "x");
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(chmod((folder + "/setup").c_str(), c.fileMode), 0);
        std::string reason;
        EXPECT_EQ(platform::IsProtectedFromOthers(folder + "/setup", reason), c.isProtected) << c.name;
        if (!c.isProtected) {
            EXPECT_NE(reason.find("writable by other users"), std::string::npos) << reason;
        }
    }
}

TEST(FileTrust, ForeignOwnerAndMissingEntriesAreRefused) {
    TestFolder root;
    std::string reason;
    EXPECT_FALSE(platform::IsProtectedFromOthers(root.File("missing"), reason));
    EXPECT_FALSE(platform::IsProtectedFromOthers("", reason));
    if (geteuid() == 0) {
        WriteText(root.File("foreign"), "x");
        ASSERT_EQ(chown(root.File("foreign").c_str(), 12345, 12345), 0);
        EXPECT_FALSE(platform::IsProtectedFromOthers(root.File("foreign"), reason));
        EXPECT_NE(reason.find("another user"), std::string::npos) << reason;
    }
}

TEST(ChildProcess, ParametersSplitWithoutAShell) {
    const struct {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {}},
        {"  /S  /v  ", {"/S", "/v"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\" end", {"", "end"}},
        {"\\\"quoted\\\" back\\\\slash", {"\"quoted\"", "back\\slash"}},
        {"$HOME;touch`x` |>f", {"$HOME;touch`x`", "|>f"}},
        {"   \t ", {}},
        {"  spaced\tout  ", {"spaced", "out"}},
        {"C:\\path\\file", {"C:\\path\\file"}},
        {"a;b $(c) `d` |e >f", {"a;b", "$(c)", "`d`", "|e", ">f"}},
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::SplitArguments(c.text), c.expected) << c.text;
}

TEST(ChildProcess, RunProgramUsesTheWorkingFolderAndEnvironment) {
    TestFolder folder;
    const std::string script = folder.File("probe.sh");
    WriteText(script, "#!/bin/sh\npwd > \"$OUT\"\nprintf '%s|' \"$@\" >> \"$OUT\"\nexit 7\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    std::filesystem::create_directory(folder.File("work"));
    const std::string before = std::filesystem::current_path().string();
    platform::ProgramRun run;
    run.argv = {script, "a b", "$HOME"};
    run.workingFolder = folder.File("work");
    run.extraEnvironment = {"OUT=" + folder.File("out.txt")};
    const platform::ProgramOutcome outcome = platform::RunProgram(run);
    EXPECT_TRUE(outcome.bStarted);
    EXPECT_TRUE(outcome.bExited);
    EXPECT_EQ(outcome.nExitStatus, 7);
    EXPECT_EQ(ReadText(folder.File("out.txt")), folder.File("work") + "\na b|$HOME|");
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}

TEST(ChildProcess, RunProgramCapturesOutputAndErrorWhenAsked) {
    const struct {
        const char* name;
        const char* command;
        bool capture;
        std::string output;
        int status;
    } cases[] = {
        {"both streams, in order", "echo out; echo err >&2; exit 3", true, "out\nerr\n", 3},
        {"not asked", "echo out; echo err >&2", false, "", 0},
        {"more than the limit", "head -c 70000 /dev/zero | tr '\\0' x", true,
         std::string(platform::kMaxCapturedOutput, 'x'), 0},
        // A child that keeps the pipe open is not waited for.
        {"a child keeps the pipe", "sleep 30 & echo done", true, "done\n", 0},
    };
    for (const auto& c : cases) {
        platform::ProgramRun run;
        run.argv = {"/bin/sh", "-c", c.command};
        run.captureOutput = c.capture;
        const auto start = std::chrono::steady_clock::now();
        const platform::ProgramOutcome outcome = platform::RunProgram(run);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
        EXPECT_TRUE(outcome.bExited) << c.name;
        EXPECT_EQ(outcome.nExitStatus, c.status) << c.name;
        EXPECT_EQ(outcome.output, c.output) << c.name;
    }
}

TEST(ChildProcess, RunProgramReportsStartFailuresAndSignals) {
    TestFolder folder;
    platform::ProgramRun missing;
    missing.argv = {folder.File("absent")};
    platform::ProgramOutcome outcome = platform::RunProgram(missing);
    EXPECT_FALSE(outcome.bStarted);
    EXPECT_EQ(outcome.nError, ENOENT);

    WriteText(folder.File("plain"), "not executable");
    platform::ProgramRun notExecutable;
    notExecutable.argv = {folder.File("plain")};
    outcome = platform::RunProgram(notExecutable);
    EXPECT_FALSE(outcome.bStarted);
    EXPECT_EQ(outcome.nError, EACCES);

    platform::ProgramRun killed;
    killed.argv = {"/bin/sh", "-c", "kill -9 $$"};
    outcome = platform::RunProgram(killed);
    EXPECT_TRUE(outcome.bStarted);
    EXPECT_FALSE(outcome.bExited);
    EXPECT_EQ(outcome.nSignal, 9);
}

}  // namespace
