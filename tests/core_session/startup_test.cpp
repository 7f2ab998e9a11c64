/*
 * Checks what is worked out at program start: the short version text, the application folders, the
 * language with its files, and the system language. The folder tests pass the program path and the
 * two environment values as arguments, so they depend on neither the real environment nor the real
 * home folder. The language test takes its folders from the same derivation and then adds files to
 * see the choice change.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/session/app_startup.h"
#include "core/text/language_table.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(VersionTextTest, CutBeforeSecondDot) {
    // A dot in first place is not counted, so ".5.1" stays whole, while "1..2" is cut at its
    // second dot and keeps the first.
    const std::pair<const char*, const char*> cases[] = {
        {"1.02.0003", "1.02"}, {"10.5", "10.5"}, {"10.5.3.7", "10.5"}, {".5.1", ".5.1"}, {"", ""}, {"7", "7"},
        {"1..2", "1."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CutVersionText(in), out) << in;
}

class FoldersTest : public ::testing::Test {
protected:
    // Only the folder is made. The program file never exists, since its path is used just as text.
    void SetUp() override { fs::create_directories(root_ / "bin"); }
    TestFolder folder_;
    const fs::path root_{folder_.Path()};
};

TEST_F(FoldersTest, FoldersBesideTheProgramAndPerUserParam) {
    const std::string program = (root_ / "bin" / "quenta").string();
    const std::string data = (root_ / "data").string();
    // An absolute data folder wins over the home folder, which is why a home that does not exist
    // does no harm.
    AppFolders f = DeriveAppFolders(program, data.c_str(), "/nonexistent");
    EXPECT_EQ(f.ProgramDir, (root_ / "bin").string());
    EXPECT_EQ(f.DatabaseDir, f.ProgramDir + "/Database");
    EXPECT_EQ(f.LocaleDir, f.ProgramDir + "/Locale");
    EXPECT_EQ(f.ManualDir, f.ProgramDir + "/Manual");
    EXPECT_EQ(f.ModelDir, f.ProgramDir + "/Model");
    EXPECT_EQ(f.ParamDir, data + "/quenta/Param");
    EXPECT_TRUE(fs::is_directory(f.ParamDir));

    const std::string home = (root_ / "home").string();
    // An empty data folder counts as unset, and the whole chain of folders below home is created.
    f = DeriveAppFolders(program, "", home.c_str());
    EXPECT_EQ(f.ParamDir, home + "/.local/share/quenta/Param");
    EXPECT_TRUE(fs::is_directory(f.ParamDir));

    // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
    f = DeriveAppFolders(program, "relative/dir", home.c_str());
    EXPECT_EQ(f.ParamDir, home + "/.local/share/quenta/Param");

    // With neither value given, the folder beside the program is the last resort.
    f = DeriveAppFolders(program, nullptr, nullptr);
    EXPECT_EQ(f.ParamDir, f.ProgramDir + "/Param");
}

TEST_F(FoldersTest, UncreatableParamFolderIsNoFailure) {
    const fs::path file = root_ / "blocker";
    {
        std::FILE* fp = std::fopen(file.c_str(), "w");
        ASSERT_NE(fp, nullptr);
        std::fclose(fp);
    }
    const std::string program = (root_ / "bin" / "quenta").string();
    // The data folder is a plain file, so nothing can be created below it and the fallback beside
    // the program is used.
    AppFolders f = DeriveAppFolders(program, file.c_str(), nullptr);
    EXPECT_EQ(f.ParamDir, f.ProgramDir + "/Param");
}

TEST_F(FoldersTest, LanguageChoiceAndFiles) {
    const AppFolders f = DeriveAppFolders((root_ / "bin" / "quenta").string(), root_.c_str(), nullptr);
    // 0 means the system default.
    const LANGUAGE_INFO* row = ChooseLanguage(0, 0x407);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->langId, 0x407);
    // An explicit choice without a row gives null and does not fall back on the system language
    // passed beside it.
    EXPECT_EQ(ChooseLanguage(0x0C0A, 0x409), nullptr);

    LanguageChoice c = LanguageFiles(row, f);
    EXPECT_EQ(c.DictionaryPath, f.LocaleDir + "/" + row->code + ".csv");
    // No help book of that language: the English one.
    EXPECT_EQ(c.HelpFile, f.HelpDir + "/Quenta_ENU.hhp");
    fs::create_directories(f.HelpDir);
    {
        // An empty file will do, since only its existence decides. The next call looks at the disk
        // again and finds it.
        std::FILE* fp = std::fopen((f.HelpDir + "/Quenta_" + row->code + ".hhp").c_str(), "w");
        std::fclose(fp);
    }
    c = LanguageFiles(row, f);
    EXPECT_EQ(c.HelpFile, f.HelpDir + "/Quenta_" + row->code + ".hhp");

    // A null row, as returned for an unknown language, stands for English.
    const LanguageChoice e = LanguageFiles(nullptr, f);
    EXPECT_EQ(e.LanguageId, 0x409);
    EXPECT_EQ(e.LocaleName, "english");
    EXPECT_EQ(e.CodePage, 1252u);
    EXPECT_EQ(e.DictionaryPath, f.LocaleDir + "/ENU.csv");
}

TEST(SystemLanguageTest, FromLocaleVariables) {
    EXPECT_EQ(SystemDefaultLanguageId(nullptr, nullptr, "de_DE.UTF-8"), 0x407);
    // The first argument that is set decides. An empty one is skipped, as the French case shows,
    // and a name without an encoding is accepted.
    EXPECT_EQ(SystemDefaultLanguageId("ja_JP.UTF-8", nullptr, "de_DE.UTF-8"), 0x411);
    EXPECT_EQ(SystemDefaultLanguageId("", "fr_FR", nullptr), 0x40C);
    // C and unknown names end at English, as does having no variable set.
    EXPECT_EQ(SystemDefaultLanguageId(nullptr, nullptr, "C.UTF-8"), 0x409);
    EXPECT_EQ(SystemDefaultLanguageId(nullptr, nullptr, "xx_YY"), 0x409);
    EXPECT_EQ(SystemDefaultLanguageId(nullptr, nullptr, nullptr), 0x409);
}

}  // namespace
