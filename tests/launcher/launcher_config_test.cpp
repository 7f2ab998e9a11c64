// Start-up's reading of the Locale folder: neutral file, language choice,
// language file.
#include "launcher/launcher_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_folder.h"

namespace {

class LauncherConfigTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(folder_.File("Locale")); }
    void Write(const char* name, const std::string& bytes) {
        WriteText(folder_.File(std::string("Locale/") + name), bytes);
    }
    std::string Folder() const { return folder_.Path() + "/"; }
    TestFolder folder_;
};

TEST_F(LauncherConfigTest, DefaultLanguageUsedWhenTheUsersFileIsMissing) {
    Write("0x0000.ini", "[Lumora]\r\nDefaultLangID=0x411\r\n[MainDialog]\r\nTITLE=Neutral\r\n");
    Write("0x0411.ini", "[MainDialog]\r\nTITLE=Japanese\r\n");
    const LauncherConfig config = LoadLauncherConfig(Folder(), 0x0407);
    EXPECT_EQ(config.userLangId, 0x0407);
    EXPECT_EQ(config.effectiveLangId, 0x0411);
    EXPECT_EQ(config.langIdVariable, "1041");
    EXPECT_EQ(config.localeName, "ja_JP.UTF-8");
    EXPECT_EQ(config.languageFile, Folder() + "Locale/0x0411.ini");
    EXPECT_EQ(config.title, "Japanese");
}

TEST_F(LauncherConfigTest, UsersLanguageFileInItsCodePageOverridesTheNeutralOne) {
    Write("0x0000.ini", "[MainDialog]\nTITLE=Neutral\nFontSize=90\n");
    Write("0x0407.ini", "[MainDialog]\nTITLE=Einrichtung f\xFCr Quenta\n");
    const LauncherConfig config = LoadLauncherConfig(folder_.Path(), 0x0407);
    EXPECT_EQ(config.effectiveLangId, 0x0407);
    EXPECT_EQ(config.langIdVariable, "1031");
    EXPECT_EQ(config.title, "Einrichtung f\xC3\xBCr Quenta");
    EXPECT_EQ(config.ini.GetInt("MainDialog", "FontSize"), 90);
}

TEST_F(LauncherConfigTest, ByteOrderMarkBeforeTheCodePageStillConverts) {
    Write("0x0407.ini", "\xEF\xBB\xBF[MainDialog]\r\nTITLE=Quenta f\xFCr Werkst\xE4tten\r\n");
    const LauncherConfig config = LoadLauncherConfig(Folder(), 0x0407);
    EXPECT_EQ(config.title, "Quenta f\xC3\xBCr Werkst\xC3\xA4tten");
    EXPECT_TRUE(config.unreadableFile.empty());
}

// A file that is there but refused is named for the start-failure message;
// the other file is still read.
TEST_F(LauncherConfigTest, AFileThatIsThereButRefusedIsNamed) {
    Write("0x0000.ini", "[MainDialog]\nTITLE=Neutral\n");
    Write("0x0407.ini", "[MainDialog]\nTITLE=Deutsch\n");
    std::filesystem::resize_file(folder_.File("Locale/0x0407.ini"), CIniFile::kMaxFileBytes + 1);
    const LauncherConfig config = LoadLauncherConfig(Folder(), 0x0407);
    EXPECT_EQ(config.unreadableFile, Folder() + "Locale/0x0407.ini");
    EXPECT_NE(config.unreadableReason.find("too large"), std::string::npos) << config.unreadableReason;
    EXPECT_EQ(config.title, "Neutral");
}

TEST_F(LauncherConfigTest, NoFilesStillStartsInEnglishWithEmptyTexts) {
    std::filesystem::remove_all(folder_.File("Locale"));
    const LauncherConfig config = LoadLauncherConfig(Folder(), 0x040C);
    EXPECT_EQ(config.effectiveLangId, 1033);
    EXPECT_EQ(config.langIdVariable, "1033");
    EXPECT_EQ(config.title, "");
    EXPECT_TRUE(config.unreadableFile.empty());
}

}  // namespace
