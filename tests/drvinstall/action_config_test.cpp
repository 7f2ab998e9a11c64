// The action's configuration file: read as the profile functions read it,
// [Result] changed without touching the rest.
#include "drvinstall/action_config.h"

#include <gtest/gtest.h>

#include <string>

#include "drvinstall/pelmock_action.h"

namespace {

using drvinstall::CActionConfig;

TEST(ActionConfig, ValuesReadAsProfileFunctionsReadThem) {
    CActionConfig config;
    config.SetText(
        "\xEF\xBB\xBF; comment\r\n[installer]\r\n  directory =  /media/drv  \r\nFile=\"install driver\"\r\n"
        "Parameters='/S'\r\n;File=commented\r\nErrorReportNumber = 123abc\r\n[Installer]\r\nFile=second\r\n"
        "[Other]\r\nNegative=-42\r\nWord=none\r\nUnclosed=\"x\r\n");
    EXPECT_EQ(config.GetString("Installer", "Directory"), "/media/drv");
    EXPECT_EQ(config.GetString("INSTALLER", "file"), "install driver");
    EXPECT_EQ(config.GetString("Installer", "Parameters"), "/S");
    EXPECT_EQ(config.GetString("Installer", "Missing"), "");
    EXPECT_EQ(config.GetString("Missing", "File"), "");
    EXPECT_EQ(config.GetString("Other", "Unclosed"), "\"x");
    EXPECT_EQ(config.GetInt("Installer", "ErrorReportNumber", 27000), 123);
    EXPECT_EQ(config.GetInt("Installer", "Absent", 27000), 27000);
    EXPECT_EQ(config.GetInt("Other", "Negative", 27000), -42);
    EXPECT_EQ(config.GetInt("Other", "Word", 27000), 0);
}

TEST(ActionConfig, ResultIsWrittenKeepingTheRestOfTheFile) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"no result section, no last line end", "[Installer]\nDirectory=/d ; kept\n\n; note\n[Other]\nA=1",
         "[Installer]\nDirectory=/d ; kept\n\n; note\n[Other]\nA=1\n[Result]\nCouldNotInstalled=1\n"
         "RequireReboot=0\nCouldNotInstalledCount=1\nPreInstalledCount=2\nInstalledCount=3\n"},
        {"old values replaced in place, other keys kept",
         "[result]\r\nInstalledCount = 9\r\nMine=keep\r\nCouldNotInstalled=0\r\n\r\n[Installer]\r\nFile=x\r\n",
         "[result]\r\nInstalledCount=3\r\nMine=keep\r\nCouldNotInstalled=1\r\nRequireReboot=0\r\n"
         "CouldNotInstalledCount=1\r\nPreInstalledCount=2\r\n\r\n[Installer]\r\nFile=x\r\n"},
        {"empty file", "", "[Result]\nCouldNotInstalled=1\nRequireReboot=0\nCouldNotInstalledCount=1\n"
                           "PreInstalledCount=2\nInstalledCount=3\n"},
    };
    for (const auto& c : cases) {
        CActionConfig config;
        config.SetText(c.before);
        drvinstall::SetResultSection(config, 0x80010203);
        EXPECT_EQ(config.Text(), c.after) << c.name;
    }
}

TEST(ActionConfig, ExitCodeGivesTheResultValues) {
    const struct {
        std::uint32_t code;
        const char* couldNot;
        const char* reboot;
        const char* couldNotCount;
        const char* preCount;
        const char* count;
    } cases[] = {
        {0x00000000, "0", "0", "0", "0", "0"},
        {0x80010203, "1", "0", "1", "2", "3"},
        {0x40000001, "0", "1", "0", "0", "1"},
        {0xC0FFFFFF, "1", "1", "255", "255", "255"},
        {0x3F000000, "0", "0", "0", "0", "0"},
        {0x80000000, "1", "0", "0", "0", "0"},
    };
    for (const auto& c : cases) {
        CActionConfig config;
        drvinstall::SetResultSection(config, c.code);
        const std::string name = std::to_string(c.code);
        EXPECT_EQ(config.GetString("Result", "CouldNotInstalled"), c.couldNot) << name;
        EXPECT_EQ(config.GetString("Result", "RequireReboot"), c.reboot) << name;
        EXPECT_EQ(config.GetString("Result", "CouldNotInstalledCount"), c.couldNotCount) << name;
        EXPECT_EQ(config.GetString("Result", "PreInstalledCount"), c.preCount) << name;
        EXPECT_EQ(config.GetString("Result", "InstalledCount"), c.count) << name;
    }
}

TEST(ActionConfig, InstallerResultFromFileOrExitStatus) {
    platform::ProgramOutcome exited0;
    exited0.bStarted = exited0.bExited = true;
    platform::ProgramOutcome exited3 = exited0;
    exited3.nExitStatus = 3;
    platform::ProgramOutcome killed;
    killed.bStarted = true;
    killed.nSignal = 9;
    const std::string hex = "80010203\n";
    const std::string lower = " c0000001 ";
    const std::string shortText = "1203";
    const std::string garbage = "8001020G";
    const std::string empty;
    const struct {
        const char* name;
        const platform::ProgramOutcome* outcome;
        const std::string* text;
        std::uint32_t expected;
    } cases[] = {
        {"no file, status 0", &exited0, nullptr, 0},
        {"no file, status 3", &exited3, nullptr, 0x80000000},
        {"no file, killed", &killed, nullptr, 0x80000000},
        {"file decides over status", &exited3, &hex, 0x80010203},
        {"file decides over status 0", &exited0, &hex, 0x80010203},
        {"lower case, blanks", &exited0, &lower, 0xC0000001},
        {"too few digits", &exited0, &shortText, 0x80000000},
        {"not hex", &exited0, &garbage, 0x80000000},
        {"empty file", &exited0, &empty, 0x80000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drvinstall::InstallerResultOf(*c.outcome, c.text), c.expected) << c.name;
}

}  // namespace
