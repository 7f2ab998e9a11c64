// The launcher's INI store: line rules, merging, escapes and numbers.
#include "launcher/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_folder.h"

namespace {

struct LineCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    bool present;
    const char* value;
};

TEST(IniFileLines, SectionsKeysBlanksLineEndsAndComments) {
    const LineCase cases[] = {
        {"plain entry", "[Lumora]\nTitle=Setup\n", "Lumora", "Title", true, "Setup"},
        {"names ignore case", "[lumora]\ntitle=Setup\n", "LUMORA", "TITLE", true, "Setup"},
        {"value keeps its case", "[A]\nK=MiXeD\n", "a", "k", true, "MiXeD"},
        {"key and value trimmed", "[A]\n \t Key \t=\t  some value \t\n", "A", "Key", true, "some value"},
        {"CR LF line ends", "[A]\r\nK=V\r\nL=W\r\n", "A", "L", true, "W"},
        {"no line end at the end", "[A]\nK=V", "A", "K", true, "V"},
        {"blank lines ignored", "[A]\n\n   \n\t\nK=V\n", "A", "K", true, "V"},
        {"comment line", "[A]\n  ; K=V\n", "A", "; K", false, ""},
        {"semicolon inside a value stays", "[A]\nK=a;b\n", "A", "K", true, "a;b"},
        {"semicolon after first character of a key", "[A]\nK;x=1\n", "A", "K;x", true, "1"},
        {"first = splits", "[A]\nK=a=b\n", "A", "K", true, "a=b"},
        {"line without = is an empty key", "[A]\nLonely\n", "A", "Lonely", true, ""},
        {"empty value", "[A]\nK=\n", "A", "K", true, ""},
        {"entries before a header", "K=top\n[A]\n", "", "K", true, "top"},
        {"header after blanks", "  [A]\nK=V\n", "A", "K", true, "V"},
        {"blanks inside brackets are kept", "[ Html ]\nURL=x\n", "Html", "URL", false, ""},
        {"blanks inside brackets name their section", "[ Html ]\nURL=x\n", " Html ", "URL", true, "x"},
        {"header without ]", "[Open\nK=V\n", "Open", "K", true, "V"},
        {"text after ] ignored", "[A] trailing\nK=V\n", "A", "K", true, "V"},
        {"backslash section", "[Lumora\\Install]\nFile=x.sh\n", "lumora\\install", "file", true, "x.sh"},
        {"duplicate key: last wins", "[A]\nK=1\nK=2\n", "A", "K", true, "2"},
        {"duplicate section merges", "[A]\nK=1\n[B]\n[A]\nL=2\n", "A", "K", true, "1"},
        {"missing key", "[A]\nK=1\n", "A", "Other", false, ""},
        {"missing section", "[A]\nK=1\n", "B", "K", false, ""},
        {"long line",
         "[A]\nK="
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789\n",
         "A", "K", true,
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789"},
    };
    for (const LineCase& c : cases) {
        CIniFile ini;
        ASSERT_TRUE(ini.LoadText(c.text)) << c.name;
        EXPECT_EQ(ini.HasKey(c.section, c.key), c.present) << c.name;
        EXPECT_EQ(ini.GetRaw(c.section, c.key), c.value) << c.name;
    }
}

TEST(IniFileLoad, LanguageFileReplacesNeutralKeysAndKeepsTheOthers) {
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText("[MainDialog]\nTITLE=Neutral\nFontSize=90\n[Lumora]\nDefaultLangID=1033\n"));
    ASSERT_TRUE(ini.LoadText("[MainDialog]\nTitle=Einrichtung\n"));
    EXPECT_EQ(ini.GetString("MainDialog", "TITLE"), "Einrichtung");
    EXPECT_EQ(ini.GetInt("MainDialog", "FontSize"), 90);
    EXPECT_EQ(ini.GetInt("Lumora", "DefaultLangID"), 1033);
}

TEST(IniFileOnDisk, MissingFileFailsAndLeavesTheStoreAlone) {
    TestFolder folder;
    WriteText(folder.File("0x0000.ini"), "[A]\nK=1\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(folder.File("0x0000.ini")));
    EXPECT_FALSE(ini.Load(folder.File("0x0407.ini")));
    EXPECT_EQ(ini.GetInt("A", "K"), 1);
}

TEST(IniFileOnDisk, FilesInAnotherCodePageAreConverted) {
    TestFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t codePage;
        std::string expected;
    };
    const Case cases[] = {
        {"windows-1252", "[S]\nK=Caf\xE9 \x80\n", 1252, "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"windows-1251", "[S]\nK=\xCF\xF3\xF1\xEA\n", 1251, "\xD0\x9F\xD1\x83\xD1\x81\xD0\xBA"},
        {"UTF-8 taken as is", "[S]\nK=Caf\xC3\xA9\n", 1251, "Caf\xC3\xA9"},
        {"UTF-8 byte order mark dropped", "\xEF\xBB\xBF[S]\nK=x\n", 1252, "x"},
        {"byte order mark before windows-1252", "\xEF\xBB\xBF[S]\nK=Quenta f\xFCr Werkst\xE4tten\n", 1252,
         "Quenta f\xC3\xBCr Werkst\xC3\xA4tten"},
    };
    for (const Case& c : cases) {
        CIniFile ini;
        WriteText(folder.File("lang.ini"), c.bytes);
        ASSERT_TRUE(ini.Load(folder.File("lang.ini"), c.codePage)) << c.name;
        EXPECT_EQ(ini.GetRaw("S", "K"), c.expected) << c.name;
    }
}

TEST(IniFileOnDisk, AFileOverTheCapIsRefusedUnread) {
    TestFolder folder;
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText("[S]\nK=kept\n"));
    const std::string path = folder.File("huge.ini");
    WriteText(path, "[S]\nK=replaced\n");
    std::filesystem::resize_file(path, CIniFile::kMaxFileBytes + 1);
    std::string error;
    platform::ReadFault fault = platform::ReadFault::kNone;
    EXPECT_FALSE(ini.Load(path, 1252, &error, &fault));
    EXPECT_EQ(fault, platform::ReadFault::kTooLarge);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(ini.GetRaw("S", "K"), "kept");
}

TEST(IniFileLoad, TextThatCannotBeConvertedIsRefused) {
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText("[S]\nK=kept\n"));
    // 0x81 has no character in windows-1252; an unknown code page cannot convert anything.
    EXPECT_FALSE(ini.LoadText("[S]\nK=\x81\n", 1252));
    EXPECT_FALSE(ini.LoadText("[S]\nK=\xE9\n", 99999));
    EXPECT_EQ(ini.GetRaw("S", "K"), "kept");
}

struct EscapeCase {
    const char* value;
    const char* asString;
    const char* formatted;  // with the inserts "A" and "B"
};

TEST(IniFileEscapes, OnePassWithAndWithoutInserts) {
    const EscapeCase cases[] = {
        {"two%nlines", "two\r\nlines", "two\r\nlines"},
        {"a%tb", "a\tb", "a\tb"},
        {"100%%", "100%", "100%"},
        {"cut%0 here", "cut", "cut"},
        {"Version %1", "Version %1", "Version A"},
        {"%2 before %1", "%2 before %1", "B before A"},
        {"%1!s! typed", "%1!s! typed", "A typed"},
        {"missing %3", "missing %3", "missing %3"},
        {"%ProgramFiles%\\x", "%ProgramFiles%\\x", "%ProgramFiles%\\x"},
        {"trailing %", "trailing %", "trailing %"},
        {"%%1 is literal", "%1 is literal", "%1 is literal"},
        {"", "", ""},
    };
    for (const EscapeCase& c : cases) {
        CIniFile ini;
        ASSERT_TRUE(ini.LoadText(std::string("[S]\nK=") + c.value + "\n"));
        EXPECT_EQ(ini.GetString("S", "K"), c.asString) << c.value;
        EXPECT_EQ(ini.GetFormatted("S", "K", {"A", "B"}), c.formatted) << c.value;
    }
}

TEST(IniFileEscapes, InsertsAreNotScannedAgain) {
    CIniFile ini;
    ASSERT_TRUE(ini.LoadText("[S]\nMSG=Version %1 (%2)\n"));
    EXPECT_EQ(ini.GetFormatted("S", "MSG", {"1.0 %n 100%%", "%1"}), "Version 1.0 %n 100%% (%1)");
}

TEST(IniFileEscapes, MissingKeyReadsEmpty) {
    CIniFile ini;
    EXPECT_EQ(ini.GetString("S", "K"), "");
    EXPECT_EQ(ini.GetFormatted("S", "K", {"A"}), "");
}

struct IntCase {
    const char* value;
    long expected;
};

TEST(IniFileGetInt, BaseZeroConversionWithoutEscapes) {
    const IntCase cases[] = {
        {"1033", 1033}, {"0x411", 0x411}, {"0X0407", 0x407}, {"010", 8}, {"-5", -5},
        {"  42", 42},   {"12abc", 12},    {"abc", 0},        {"", 0},    {"%1", 0},
    };
    for (const IntCase& c : cases) {
        CIniFile ini;
        ASSERT_TRUE(ini.LoadText(std::string("[Lumora]\nDefaultLangID=") + c.value + "\n"));
        EXPECT_EQ(ini.GetInt("lumora", "defaultlangid"), c.expected) << c.value;
    }
    CIniFile empty;
    EXPECT_EQ(empty.GetInt("Lumora", "DefaultLangID"), 0);
}

}  // namespace
