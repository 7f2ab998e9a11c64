// The option sheet in the real program, opened over the engine's data list:
// the sheet sized from its pages, each page visited, and a unit chosen on the
// unit page shown by the data list as soon as the sheet closes. Screenshots
// of each page and of the data list before and after are kept per screen size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/session/command_ids.h"
#include "core/session/settings_keys.h"
#include "core/ui/test_events.h"
#include "platform/settings_store.h"
#include "tests/support/program_test.h"

using testaction::Await;
using testaction::AwaitNew;

namespace fs = std::filesystem;

namespace {

class OptionsE2E : public e2e::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!HasFatalFailure()) StartBox();
    }
    // Artifacts carry the screen size the test runs at.
    static std::string Artifact(const std::string& name) {
        const char* tag = std::getenv("QUENTA_SCREEN_TAG");
        return e2e::ArtifactPath(std::string("options_") + (tag ? tag : "screen") + "_" + name + ".png");
    }
    static std::string Units(const e2e::QuentaRun& r) {
        const std::vector<std::string> lines = r.Starting(testevent::kDataListUnits);
        return lines.empty() ? std::string() : lines.back();
    }
};

TEST_F(OptionsE2E, PagesVisitedAndTheUnitChoiceShownInTheDataListAtOnce) {
    e2e::CWatchdog watchdog(&box_, 300);
    const std::vector<std::string> shots = {
        Artifact("datalist_before"), Artifact("interface"), Artifact("font"),
        Artifact("units"),           Artifact("language"),  Artifact("datalist_after")};
    // Speed in mph, temperature in degrees F, the largest font size.
    const e2e::QuentaRun r = e2e::RunQuenta(
        e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(3)) + ";settle;shot:" + shots[0] +
        ";" + testaction::Menu(ID_TOOL_OPTION) + ";" + Await(testevent::kOptionSheet) +
        ";settle;dialogshot:" + shots[1] + ";page:1;settle;dialogshot:" + shots[2] +
        ";select:1012:13;page:2;settle;select:1065:1;select:1074:1;dialogshot:" + shots[3] +
        ";page:3;settle;dialogshot:" + shots[4] + ";dialog:ok;" + Await(testevent::kDataListUnits) +
        ";settle;shot:" + shots[5] + ";close");
    EXPECT_EQ(e2e::EndProblems(r), "") << r.Output;
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    EXPECT_FALSE(r.Has("select failed")) << r.Output;
    EXPECT_FALSE(r.Has(testevent::kScreenshotFailed)) << r.Output;
    for (const std::string& shot : shots) EXPECT_TRUE(fs::exists(shot)) << shot;

    // Sized from its pages, not the toolkit's empty default.
    const std::vector<std::string> sizes = r.Starting(testevent::kOptionSheet);
    ASSERT_EQ(sizes.size(), 1u) << r.Output;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(sizes[0].c_str(), "option sheet %dx%d", &width, &height), 2) << sizes[0];
    EXPECT_GE(width, 320) << sizes[0];
    EXPECT_GE(height, 240) << sizes[0];
    EXPECT_NE(sizes[0].find(" resizable"), std::string::npos) << sizes[0];
    for (const char* page : {"option page shown 10009", "option page shown 10013", "option page shown 10023"})
        EXPECT_TRUE(r.Has(page)) << page << "\n" << r.Output;

    // The data list's items took the new units when the sheet closed.
    const std::string units = Units(r);
    EXPECT_NE(units.find(" 100005=mph"), std::string::npos) << r.Output;
    EXPECT_NE(units.find(" 100006=\xC2\xB0"
                         "F"),
              std::string::npos)
        << r.Output;

    platform::CSettingsStore user(platform::CSettingsStore::UserFolder());
    std::string unit;
    ASSERT_TRUE(user.GetString(kSettingsKey, "Unit", unit));
    EXPECT_EQ(unit, "1,1,0,0");
    std::uint32_t fontHeight = 0, language = 0;
    ASSERT_TRUE(user.GetU32(kSettingsKey, "ViewFont Height", fontHeight));
    EXPECT_LE(static_cast<std::int32_t>(fontHeight), -40) << "36 points";
    ASSERT_TRUE(user.GetU32(kSettingsKey, "LanguageId", language));
    EXPECT_EQ(language, 0x409u);

    // Cancel keeps everything; the next start shows the stored units in the list.
    const e2e::QuentaRun again =
        e2e::RunQuenta(e2e::ToEngineDataList() + ";" + Await(testevent::DataListSample(3)) + ";" +
                       testaction::Menu(ID_TOOL_OPTION) + ";" + Await(testevent::kOptionSheet) +
                       ";settle;page:2;settle;select:1065:0;dialog:cancel;settle;fkey:F10;" +
                       Await(testevent::kDataListUnits) + ";fkey:F10;" +
                       Await(testevent::Units("IDL_RES_FUNCKEY_SI")) + ";settle;close");
    EXPECT_EQ(e2e::EndProblems(again), "") << again.Output;
    ASSERT_TRUE(user.GetString(kSettingsKey, "Unit", unit));
    EXPECT_EQ(unit, "1,1,0,0");
    EXPECT_NE(Units(again).find(" 100005=mph"), std::string::npos) << again.Output;
}

// F1 on a page of the sheet opens that page's help, whatever has the focus.
TEST_F(OptionsE2E, HelpKeyOpensTheShownPagesHelp) {
    e2e::CWatchdog watchdog(&box_, 200);
    const e2e::QuentaRun r = e2e::RunQuenta(
        Await(testevent::kMainMenuOpened) + ";" + testaction::Menu(ID_TOOL_OPTION) + ";" +
        Await(testevent::kOptionSheet) + ";settle;page:1;settle;fkey:F1;" + Await(testevent::Help(10009)) +
        ";settle;close-window;" + Await(testevent::kHelpShown) + ";settle;page:2;settle;fkey:F1;" +
        Await(testevent::Help(10013)) + ";settle;close-window;" + AwaitNew(testevent::kHelpShown) +
        ";settle;page:3;settle;fkey:F1;" + Await(testevent::Help(10023)) + ";settle;close-window;" +
        AwaitNew(testevent::kHelpShown) + ";settle;dialog:cancel;settle;close");
    // The help window's own GTK warnings come with F1 on the main window as well: not asserted here.
    const std::string problems = e2e::EndProblems(r);
    for (const char* problem : {"exit code", "AddressSanitizer", "await timed out"})
        EXPECT_EQ(problems.find(problem), std::string::npos) << r.Output;
    EXPECT_EQ(
        r.Starting(testevent::kHelp),
        (std::vector<std::string>{testevent::Help(10009), testevent::kHelpShown, testevent::Help(10013),
                                  testevent::kHelpShown, testevent::Help(10023), testevent::kHelpShown}))
        << r.Output;
}

}  // namespace
