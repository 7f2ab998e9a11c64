// Switching the language and back as a technician does: Tools, Options, the
// language page, OK; the next start shows the chosen dictionary's texts. The
// second dictionary is the English one with every text marked "[DEU] " (made
// at build time), in a program folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/session/command_ids.h"
#include "core/session/settings_keys.h"
#include "core/ui/test_events.h"
#include "platform/settings_store.h"
#include "tests/support/program_test.h"

using testaction::Await;

namespace fs = std::filesystem;

namespace {

// A program folder of the test's own with both dictionaries.
std::string TwoLanguageInstallation() {
    const fs::path dir = fs::path(QUENTA_ARTIFACTS) / "two_language_install";
    const std::string program = e2e::LinkedInstallation(dir.string(), {"Locale"});
    fs::create_directories(dir / "Locale");
    fs::copy_file(fs::path(e2e::BinDir()) / "Locale" / "ENU.csv", dir / "Locale" / "ENU.csv");
    fs::copy_file(QUENTA_PSEUDO_DICTIONARY, dir / "Locale" / "DEU.csv");
    return program;
}

using LanguageE2E = e2e::ProgramTest;

std::uint32_t StoredLanguage() {
    std::uint32_t id = 0;
    platform::CSettingsStore::User().GetU32(kSettingsKey, "LanguageId", id);
    return id;
}

TEST_F(LanguageE2E, SwitchingToAnotherDictionaryAndBack) {
    StartBox();
    if (HasFatalFailure()) return;
    const std::string program = TwoLanguageInstallation();
    // The language list is sorted by the names in the running dictionary:
    // English: "English", "German"; German: "[DEU] English", "[DEU] German".
    auto choose = [&](int entry) {
        return e2e::RunQuentaAt(program, Await(testevent::kMainMenuOpened) + ";settle;" +
                                             testaction::Menu(ID_TOOL_OPTION) + ";awaitdialog;page:3;" +
                                             "settle;select:1071:" + std::to_string(entry) +
                                             ";dialog:ok;settle;close");
    };
    e2e::QuentaRun r = choose(1);
    e2e::ExpectCleanEnd(r);
    EXPECT_FALSE(r.Has("[DEU]")) << r.Output;
    EXPECT_EQ(StoredLanguage(), 0x407u);

    // The next start runs in the second language; back to English from there.
    const std::string german = Artifact("language_deu.png");
    r = e2e::RunQuentaAt(program, Await(testevent::kMainMenuOpened) + ";settle;shot:" + german + ";close");
    e2e::ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has("[DEU] Start diagnosis")) << r.Output;
    EXPECT_FALSE(r.Has("message box")) << r.Output;
    EXPECT_TRUE(fs::exists(german));
    r = choose(0);
    e2e::ExpectCleanEnd(r);
    EXPECT_EQ(StoredLanguage(), 0x409u);

    r = e2e::RunQuentaAt(program, Await(testevent::kMainMenuOpened) + ";settle;close");
    e2e::ExpectCleanEnd(r);
    EXPECT_TRUE(r.Has("Start diagnosis")) << r.Output;
    EXPECT_FALSE(r.Has("[DEU]")) << r.Output;
}

}  // namespace
