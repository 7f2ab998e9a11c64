// The action's configuration file: read as the profile functions read it,
// [Result] changed without touching the rest.
#include "drvinstall/action_config.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "drvinstall/pelmock_action.h"
#include "drvinstall/text_encoding.h"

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

TEST(ActionConfig, NumbersOutsideTheRangeAreRefusedHoweverLong) {
    CActionConfig config;
    config.SetText(
        "[Installer]\nZero=0\nTop=2147483647\nAbove=2147483648\nTwo32=4294967296\n"
        "Huge=99999999999999999999999\nMinus=-5\nHugeMinus=-99999999999999999999999\nWord=abc\n");
    const struct {
        const char* key;
        bool taken;
        long value;
    } cases[] = {
        {"Zero", true, 0},           {"Top", true, 2147483647}, {"Above", false, 27000},
        {"Two32", false, 27000},     {"Huge", false, 27000},    {"Minus", false, 27000},
        {"HugeMinus", false, 27000}, {"Word", true, 0},         {"Absent", true, 27000},
    };
    for (const auto& c : cases) {
        long value = -1;
        EXPECT_EQ(config.GetIntInRange("Installer", c.key, 27000, 0, 2147483647, value), c.taken) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    EXPECT_EQ(config.GetInt("Installer", "Huge", 0), LONG_MAX);
    EXPECT_EQ(config.GetInt("Installer", "HugeMinus", 0), LONG_MIN);
}

TEST(ActionConfig, UnicodeAndEightBitFilesAreReadAndWrittenBackInTheirForm) {
    const std::string text =
        "[Installer]\r\nDirectory=/media/Tr\xC3\xA4ger \xF0\x9F\x9A\x97\r\nFile=install-driver\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-16LE with its mark", std::string(drvinstall::kUtf16LeMark) + drvinstall::Utf8ToUtf16Le(text)},
        {"UTF-8 with its mark", std::string(drvinstall::kUtf8Mark) + text},
        {"UTF-8", text},
    };
    for (const auto& c : cases) {
        CActionConfig config;
        config.SetText(c.bytes);
        EXPECT_EQ(config.GetString("Installer", "Directory"), "/media/Tr\xC3\xA4ger \xF0\x9F\x9A\x97")
            << c.name;
        EXPECT_EQ(config.GetString("Installer", "File"), "install-driver") << c.name;
        EXPECT_EQ(config.FileBytes(), c.bytes) << c.name << ": unchanged, written as read";
        drvinstall::SetResultSection(config, 0);
        CActionConfig again;
        again.SetText(config.FileBytes());
        EXPECT_EQ(again.Text(), config.Text()) << c.name;
        EXPECT_EQ(again.GetString("Result", "InstalledCount"), "0") << c.name;
        EXPECT_EQ(config.FileBytes().substr(0, 3), c.bytes.substr(0, 3)) << c.name;
    }
}

TEST(ActionConfig, Utf16TextWithAnUnpairedSurrogateOrAnOddByteStaysReadable) {
    // "[A]\nK=" then a lone high surrogate, "x", and one stray byte.
    const std::string bytes = std::string(drvinstall::kUtf16LeMark) + drvinstall::Utf8ToUtf16Le("[A]\nK=") +
                              std::string("\x3D\xD8x\0\x41", 5);
    CActionConfig config;
    config.SetText(bytes);
    EXPECT_EQ(config.GetString("A", "K"), "\xEF\xBF\xBDx");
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
         "[result]\r\nInstalledCount = "
         "9\r\nMine=keep\r\nCouldNotInstalled=0\r\n\r\n[Installer]\r\nFile=x\r\n",
         "[result]\r\nInstalledCount=3\r\nMine=keep\r\nCouldNotInstalled=1\r\nRequireReboot=0\r\n"
         "CouldNotInstalledCount=1\r\nPreInstalledCount=2\r\n\r\n[Installer]\r\nFile=x\r\n"},
        {"empty file", "",
         "[Result]\nCouldNotInstalled=1\nRequireReboot=0\nCouldNotInstalledCount=1\n"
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
        {0x00000000, "0", "0", "0", "0", "0"}, {0x80010203, "1", "0", "1", "2", "3"},
        {0x40000001, "0", "1", "0", "0", "1"}, {0xC0FFFFFF, "1", "1", "255", "255", "255"},
        {0x3F000000, "0", "0", "0", "0", "0"}, {0x80000000, "1", "0", "0", "0", "0"},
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
