// The command an INI section names: how it is started and the steps around
// it, with a fake runner and host.
#include "launcher/run_entry.h"

#include <gtest/gtest.h>

#include <map>

namespace {

EnvironmentLookup Env(std::map<std::string, std::string> vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(LauncherEnvironmentReferences, KnownNamesExpandUnknownStay) {
    const EnvironmentLookup env = Env({{"TEMP", "/tmp/x y"}, {"A", "1"}, {"EMPTY", ""}});
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%TEMP%/log", "/tmp/x y/log"}, {"%A%%A%", "11"}, {"%NOPE%", "%NOPE%"}, {"%NOPE%A%", "%NOPE1"},
        {"%NOPE%%A%", "%NOPE%1"},       {"100%", "100%"}, {"%%", "%%"},         {"x%EMPTY%y", "xy"},
        {"no refs", "no refs"},         {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandEnvironmentReferences(c.text, env), c.expanded) << c.text;
}

struct PlanCase {
    const char* name;
    RunEntry entry;
    bool ok;
    std::vector<std::string> argv;
    bool searchPath;
    const char* folder;
};

TEST(LauncherRunEntry, VerbsBecomeProgramsWithoutAShell) {
    LaunchContext context;
    context.programFolder = "/media/cd/";
    context.langId = "1031";
    context.lookup = Env({{"TEMP", "/tmp/a b"}, {"DEST", "/opt"}});
    context.isProgram = [](const std::string& path) {
        return path.ends_with(".sh") || path == "/usr/bin/tool";
    };
    context.exists = [](const std::string& path) { return path.find("gone") == std::string::npos; };
    const PlanCase cases[] = {
        {"program relative to the program folder",
         {"open", "setup/install.sh", "--quiet \"two words\"", ""},
         true,
         {"/media/cd/setup/install.sh", "--quiet", "two words"},
         false,
         "/media/cd/"},
        {"empty operation is open",
         {"", "install.sh", "", ""},
         true,
         {"/media/cd/install.sh"},
         false,
         "/media/cd/"},
        {"verb in any case",
         {"OPEN", "install.sh", "", ""},
         true,
         {"/media/cd/install.sh"},
         false,
         "/media/cd/"},
        {"program relative to its folder",
         {"open", "install.sh", "", "setup"},
         true,
         {"/media/cd/setup/install.sh"},
         false,
         "/media/cd/setup"},
        {"backslashes are folder separators",
         {"open", "setup\\install.sh", "", ""},
         true,
         {"/media/cd/setup/install.sh"},
         false,
         "/media/cd/"},
        {"variable in a parameter stays one argument",
         {"open", "/usr/bin/tool", "--log %TEMP%/l.txt", ""},
         true,
         {"/usr/bin/tool", "--log", "/tmp/a b/l.txt"},
         false,
         "/media/cd/"},
        {"variable in the folder",
         {"open", "/usr/bin/tool", "", "%DEST%"},
         true,
         {"/usr/bin/tool"},
         false,
         "/opt"},
        {"shell characters are plain text",
         {"open", "/usr/bin/tool", "a;b $(c) |d", ""},
         true,
         {"/usr/bin/tool", "a;b", "$(c)", "|d"},
         false,
         "/media/cd/"},
        {"document goes to xdg-open",
         {"open", "readme.txt", "", ""},
         true,
         {"xdg-open", "/media/cd/readme.txt"},
         true,
         "/media/cd/"},
        {"web address goes to xdg-open",
         {"open", "https://example.com/a", "", ""},
         true,
         {"xdg-open", "https://example.com/a"},
         true,
         "/media/cd/"},
        {"runas through pkexec with LangID",
         {"runas", "install.sh", "-y", ""},
         true,
         {"pkexec", "/usr/bin/env", "LangID=1031", "/media/cd/install.sh", "-y"},
         true,
         "/media/cd/"},
        {"runas of a web address fails", {"runas", "http://example.com", "", ""}, false, {}, false, ""},
        {"other verb fails", {"print", "install.sh", "", ""}, false, {}, false, ""},
        {"no file fails", {"open", "", "", ""}, false, {}, false, ""},
        {"missing file fails", {"open", "gone.sh", "", ""}, false, {}, false, ""},
        {"missing file fails for runas too", {"runas", "gone.sh", "", ""}, false, {}, false, ""},
    };
    for (const PlanCase& c : cases) {
        const LaunchPlan plan = PlanLaunch(c.entry, context);
        EXPECT_EQ(plan.ok, c.ok) << c.name;
        if (!c.ok) {
            EXPECT_FALSE(plan.error.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(plan.argv, c.argv) << c.name;
        EXPECT_EQ(plan.searchPath, c.searchPath) << c.name;
        EXPECT_EQ(plan.workingFolder, c.folder) << c.name;
    }
}

TEST(LauncherRunEntry, ReadsTheSectionAndDefaultsTheOperation) {
    CIniFile ini;
    ASSERT_TRUE(
        ini.LoadText("[Lumora\\Install]\nOperation=\nFile=setup.sh\nParameters=-a %n\nDirectory=x\n"));
    const RunEntry entry = ReadRunEntry(ini, "lumora\\install");
    EXPECT_EQ(entry.operation, "open");
    EXPECT_EQ(entry.file, "setup.sh");
    EXPECT_EQ(entry.parameters, "-a \r\n");
    EXPECT_EQ(entry.directory, "x");
}

class FakeHostAndRunner : public CRunEntrySequence::Host, public CRunEntrySequence::Runner {
public:
    std::vector<std::string> calls;
    bool startSucceeds = true;
    std::optional<int> exitCode;
    LaunchPlan started;

    void HideDialog() override { calls.push_back("hide"); }
    void ShowDialog() override { calls.push_back("show"); }
    void RefreshState() override { calls.push_back("refresh"); }
    void ReportStartFailure(const std::string& file, const std::string& reason) override {
        calls.push_back("failure " + file + (reason.empty() ? " (no reason)" : ""));
    }
    void ReportCommandFailure(const std::string& file, int status) override {
        calls.push_back("command failed " + file + " " + std::to_string(status));
    }
    bool Start(const LaunchPlan& plan, std::string& error) override {
        calls.push_back("start");
        started = plan;
        if (!startSucceeds) error = "No such file or directory";
        return startSucceeds;
    }
    std::optional<int> Poll() override { return exitCode; }
};

class LauncherRunSequence : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ini.LoadText(
            "[Lumora\\Install]\nFile=install.sh\n[Lumora\\Remove]\nOperation=explore\nFile=x\n"));
        context.programFolder = "/m/";
        context.isProgram = [](const std::string&) { return true; };
    }
    CIniFile ini;
    LaunchContext context;
    FakeHostAndRunner fake;
    CRunEntrySequence sequence{fake, fake};
};

TEST_F(LauncherRunSequence, HidesWhileTheCommandRunsThenReReadsAndShows) {
    ASSERT_TRUE(sequence.Begin(ini, "Lumora\\Install", context));
    EXPECT_EQ(fake.started.argv, std::vector<std::string>{"/m/install.sh"});
    EXPECT_TRUE(sequence.Running());
    EXPECT_FALSE(sequence.Poll());
    EXPECT_FALSE(sequence.Begin(ini, "Lumora\\Install", context)) << "one command at a time";
    fake.exitCode = 3;
    EXPECT_TRUE(sequence.Poll());
    EXPECT_FALSE(sequence.Running());
    EXPECT_EQ(sequence.LastExitCode(), 3);
    // The failure is told once the dialog is back.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"start", "hide", "refresh", "show", "command failed install.sh 3"}));
    EXPECT_FALSE(sequence.Poll());
}

TEST_F(LauncherRunSequence, ACommandThatSucceedsIsNotReported) {
    ASSERT_TRUE(sequence.Begin(ini, "Lumora\\Install", context));
    fake.exitCode = 0;
    EXPECT_TRUE(sequence.Poll());
    EXPECT_EQ(sequence.LastExitCode(), 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"start", "hide", "refresh", "show"}));
}

TEST_F(LauncherRunSequence, StartFailureIsReportedAndTheDialogStays) {
    fake.startSucceeds = false;
    EXPECT_FALSE(sequence.Begin(ini, "Lumora\\Install", context));
    EXPECT_FALSE(sequence.Running());
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"start", "failure install.sh"}));
}

TEST_F(LauncherRunSequence, UnknownVerbIsAStartFailureWithoutStarting) {
    EXPECT_FALSE(sequence.Begin(ini, "Lumora\\Remove", context));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"failure x"}));
}

}  // namespace
