#include "core/session/about_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/comm/pass_thru_library.h"
#include "platform/settings_store.h"
#include "registration.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

// Texts that show which key was asked for.
std::string KeyText(const std::string& key) {
    return "<" + key + ">";
}

std::string Bin() {
    const char* bin = std::getenv("QUENTA_BIN_DIR");
    return bin ? bin : "";
}

class AboutFolder : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << text;
        return (root / name).string();
    }
    TestFolder folder_;
    const fs::path root{folder_.Path()};
};

TEST(AboutRows, TheShippedFilesWithTheirVersions) {
    ASSERT_FALSE(Bin().empty());
    if (!fs::exists(Bin() + "/Locale/ENU.csv"))
        GTEST_SKIP() << "a tree without the window program ships no dictionary";
    AboutFiles files;
    files.ProgramPath = Bin() + "/quenta";
    files.PassThruLibraryPath = Bin() + "/libzeph32.so";
    files.DatabaseDir = Bin() + "/Database";
    files.LocaleDir = Bin() + "/Locale";
    const std::vector<AboutRow> rows = BuildAboutRows(files, KeyText);
    ASSERT_EQ(rows.size(), 2u + 18u + 1u);
    if (fs::exists(files.ProgramPath)) {
        EXPECT_EQ(rows[0].Version, QUENTA_TEST_PROJECT_VERSION);
    }
    EXPECT_EQ(rows[0].FileName, "quenta");
    EXPECT_EQ(rows[0].FileType, "<IDL_FILETYPE_EXE>");
    EXPECT_EQ(rows[1].FileName, "libzeph32.so");
    EXPECT_EQ(rows[1].FileType, "<IDL_FILETYPE_COMMLIB>");
    EXPECT_EQ(rows[1].Version, QUENTA_TEST_PROJECT_VERSION);
    const struct {
        const char* name;
        const char* system;
    } modules[] = {{"KRMX0000.so", "ENGINE"}, {"KRMX0014.so", "ENGINE"}, {"KRMX1000.so", "TRANSMISSION"},
                   {"KRMX2000.so", "ABS"},    {"KRMX3000.so", "EPI_AT"}, {"KRMX3002.so", "EPI_AT"}};
    for (const auto& m : modules) {
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const AboutRow& r) { return r.FileName == m.name; });
        ASSERT_NE(it, rows.end()) << m.name;
        EXPECT_EQ(it->FileType, std::string("<IDL_FILETYPE_DATABASE>(<IDL_RES_SYSTEM_") + m.system + ">)");
        EXPECT_EQ(it->Version, "1, 0, 0, 1") << m.name;
    }
    EXPECT_EQ(rows[18].FileName, "KRMX5000.so");
    EXPECT_EQ(rows[18].FileType, "<IDL_FILETYPE_DATABASE>(<IDL_RES_MENUITEM_EV>)");
    EXPECT_EQ(rows[19].FileName, "KRMX9000.so");
    EXPECT_EQ(rows[19].FileType, "<IDL_FILETYPE_DATABASE>(<IDL_RES_MENUITEM_OBD>)");
    EXPECT_EQ(rows[20].FileName, "ENU.csv");
    EXPECT_EQ(rows[20].FileType, "<IDL_FILETYPE_LANGDICT>(<IDL_RES_LANG_ENU>)");
    EXPECT_EQ(rows[20].Version, "1.0.0");
    // Modules in name order.
    for (std::size_t i = 3; i < 20; ++i) EXPECT_LT(rows[i - 1].FileName, rows[i].FileName);
}

TEST_F(AboutFolder, ModulesAndDictionariesFoundAndTyped) {
    const std::string db = (root / "Database").string();
    fs::create_directories(db);
    fs::copy_file(Bin() + "/Database/KRMX2000.so", db + "/krmx2000.SO");
    Write("Database/KRMX8000.so", "not a module");    // a digit that names no system
    Write("Database/KRMX4000.so", "not ELF either");  // a system whose text is empty below
    Write("Database/other.so", "");
    fs::create_directories(db + "/KRMX1000.so");  // a folder is no module
    Write("Locale/DEU.csv", "ID1,DEU\nIDL_RES_FILEVERSION,2.1\nIDL_RES_FILEVERSION,9.9\n");
    Write("Locale/XYZ.CSV", "ID1,XYZ\nIDL_RES_FILEVERSION,0.5\n");
    Write("Locale/FRA.csv", "ID1,FRA\nIDL_RES_OK,OK\n");
    Write("Locale/ITA.csv", "ID1,ENU\nIDL_RES_FILEVERSION,3\n");  // no column of its language
    Write("Locale/readme.txt", "");
    AboutFiles files;
    files.ProgramPath = Write("bin/prog", "#!/bin/sh\n");
    files.DatabaseDir = db;
    files.LocaleDir = (root / "Locale").string();
    const auto text = [](const std::string& key) {
        return key == "IDL_RES_MENUITEM_EPS" ? std::string() : KeyText(key);
    };
    const std::vector<AboutRow> rows = BuildAboutRows(files, text);
    const std::vector<std::vector<std::string>> expected = {
        {"prog", "<IDL_FILETYPE_EXE>", ""},
        {"krmx2000.SO", "<IDL_FILETYPE_DATABASE>(<IDL_RES_SYSTEM_ABS>)", "1, 0, 0, 1"},
        {"KRMX4000.so", "<IDL_FILETYPE_DATABASE>", ""},
        {"KRMX8000.so", "<IDL_FILETYPE_DATABASE>", ""},
        {"DEU.csv", "<IDL_FILETYPE_LANGDICT>(<IDL_RES_LANG_DEU>)", "2.1"},
        {"FRA.csv", "<IDL_FILETYPE_LANGDICT>(<IDL_RES_LANG_FRA>)", ""},
        {"ITA.csv", "<IDL_FILETYPE_LANGDICT>(<IDL_RES_LANG_ITA>)", ""},
        {"XYZ.CSV", "<IDL_FILETYPE_LANGDICT>", "0.5"},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ((std::vector<std::string>{rows[i].FileName, rows[i].FileType, rows[i].Version}),
                  expected[i])
            << i;
}

TEST_F(AboutFolder, MissingFoldersGiveOnlyTheProgramRow) {
    AboutFiles files;
    files.ProgramPath = (root / "gone").string();
    files.DatabaseDir = (root / "no-db").string();
    files.LocaleDir = (root / "no-locale").string();
    const std::vector<AboutRow> rows = BuildAboutRows(files, KeyText);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Version, "");
}

TEST_F(AboutFolder, OnlyACompleteRegistrationNamesTheLibrary) {
    platform::CSettingsStore machine((root / "machine").string());
    const std::string vendor = std::string(PASSTHRU_REGISTRY_ROOT) + "\\KTW";
    const std::string device = vendor + "\\Devices\\Zeph32";
    ASSERT_TRUE(WriteRegistration(machine, "KTW", "Zeph32", "/opt/zeph/libzeph32.so", false));
    EXPECT_EQ(RegisteredLibraryPath(vendor, device, &machine), "");  // no ConfigApplication yet
    ASSERT_TRUE(WriteRegistration(machine, "KTW", "Zeph32", "/opt/zeph/libzeph32.so"));
    EXPECT_EQ(RegisteredLibraryPath(vendor, device, &machine), "/opt/zeph/libzeph32.so");
    EXPECT_EQ(RegisteredLibraryPath(vendor, vendor + "\\Devices\\Other", &machine), "");
    EXPECT_EQ(RegisteredLibraryPath("", "", &machine), "");
}

TEST_F(AboutFolder, ModelListFileOfTheLanguageOrEnglish) {
    const std::string dir = (root / "Model").string();
    const std::string enu = Write("Model/VMQ MODEL APPLICATION LIST_ENU.CSV", "A\n");
    EXPECT_EQ(FindModelListFile(dir, 0x407).Path, enu);   // German: only the English list exists
    EXPECT_EQ(FindModelListFile(dir, 0x1234).Path, enu);  // a language the table lacks
    const std::string jpn = Write("Model/vmq model application list_jpn.csv", "A\n");
    const ModelListFile japanese = FindModelListFile(dir, 0x411);
    EXPECT_EQ(japanese.Path, jpn);
    EXPECT_EQ(japanese.CodePage, 932u);
    EXPECT_EQ(FindModelListFile(dir, 0x409).CodePage, 1252u);
    fs::remove(enu);
    EXPECT_EQ(FindModelListFile(dir, 0x407).Path, "");
}

TEST_F(AboutFolder, ManualOfTheLanguageWithTheEnglishFallback) {
    const std::string dir = (root / "Manual").string();
    fs::create_directories(dir);
    struct Case {
        const char* what;
        std::vector<const char*> files;
        std::uint16_t stored, system;
        const char* expected;  // file name, or "" for none
    } cases[] = {
        {"German without a German manual opens the English one",
         {"VMQ_Manual_ENU.pdf"},
         0x407,
         0x409,
         "VMQ_Manual_ENU.pdf"},
        {"German with its own",
         {"VMQ_Manual_ENU.pdf", "VMQ_Manual_DEU.pdf"},
         0x407,
         0x409,
         "VMQ_Manual_DEU.pdf"},
        {"English without the English manual gets nothing", {"VMQ_Manual_DEU.pdf"}, 0x409, 0x407, ""},
        {"stored 0 is the system's language",
         {"VMQ_Manual_ENU.pdf", "VMQ_Manual_FRA.pdf"},
         0,
         0x40C,
         "VMQ_Manual_FRA.pdf"},
        {"a language the table lacks gets nothing", {"VMQ_Manual_ENU.pdf"}, 0x1234, 0x409, ""},
        {"no manual at all", {}, 0x407, 0x409, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const char* f : c.files) Write(std::string("Manual/") + f, "%PDF-1.4\n");
        const std::string expected = *c.expected ? dir + "/" + c.expected : std::string();
        EXPECT_EQ(FindManualFile(dir, c.stored, c.system), expected) << c.what;
    }
}

TEST(AboutRows, SystemKeysByDigit) {
    EXPECT_STREQ(DatabaseSystemKey('0'), "IDL_RES_SYSTEM_ENGINE");
    EXPECT_STREQ(DatabaseSystemKey('4'), "IDL_RES_MENUITEM_EPS");
    EXPECT_STREQ(DatabaseSystemKey('5'), "IDL_RES_MENUITEM_EV");
    EXPECT_STREQ(DatabaseSystemKey('9'), "IDL_RES_MENUITEM_OBD");
    for (char digit : {'6', '8', 'A', '\0'}) EXPECT_EQ(DatabaseSystemKey(digit), nullptr) << int(digit);
}

}  // namespace
