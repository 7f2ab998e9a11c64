// Reading driver package INF files.
#include "drvinstall/inf_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_folder.h"

namespace {

using drvinstall::CInfFile;
using drvinstall::InfLine;

std::vector<std::string> Fields(const CInfFile& inf, const std::string& section, std::size_t line) {
    const std::vector<InfLine>* lines = inf.FindSection(section);
    if (lines == nullptr || line >= lines->size()) return {"<missing>"};
    std::vector<std::string> out{(*lines)[line].strKey};
    out.insert(out.end(), (*lines)[line].fields.begin(), (*lines)[line].fields.end());
    return out;
}

struct LineCase {
    const char* name;
    const char* body;                   // the lines of [S]
    std::vector<std::string> expected;  // key, then fields
};

TEST(InfLineSyntax, KeysFieldsQuotesCommentsAndContinuations) {
    const LineCase cases[] = {
        {"key and fields trimmed", "  a =  b , c ,d  ", {"a", "b", "c", "d"}},
        {"no key", "x, y", {"", "x", "y"}},
        {"empty fields kept", "k = ,, z", {"k", "", "", "z"}},
        {"comment removed", "k = v ; a comment, with comma", {"k", "v"}},
        {"quoted keeps blanks and delimiters", "k = \" a, b; =c \", d", {"k", " a, b; =c ", "d"}},
        {"doubled quote is one quote", "k = \"say \"\"hi\"\"\"", {"k", "say \"hi\""}},
        {"quoted and unquoted text join", "k = ab\"c d\"ef", {"k", "abc def"}},
        {"second = is text", "k = a=b", {"k", "a=b"}},
        {"continuation joins lines", "k = a, \\\n    b, \\\n c", {"k", "a", "b", "c"}},
        {"continuation after a comment", "k = a, \\ ; note\n b", {"k", "a", "b"}},
        {"unterminated quote runs to end", "k = \"abc", {"k", "abc"}},
        {"CRLF line ends", "k = v\r\n", {"k", "v"}},
    };
    for (const LineCase& c : cases) {
        CInfFile inf;
        inf.Parse(std::string("[S]\n") + c.body + "\n");
        EXPECT_EQ(Fields(inf, "S", 0), c.expected) << c.name;
    }
}

TEST(InfStrings, KeysAreReplacedAndUnknownKeysStayAsWritten) {
    const LineCase cases[] = {
        {"known key", "%Mfg% = %Models%", {"ACME Tools", "AcmeModels"}},
        {"key case ignored", "k = %mfg%", {"k", "ACME Tools"}},
        {"unknown key stays", "k = %Nope%, x%Nope%y", {"k", "%Nope%", "x%Nope%y"}},
        {"%% is one percent", "k = 100%%", {"k", "100%"}},
        {"lone percent stays", "k = 50% off", {"k", "50% off"}},
        {"quoted text is literal", "k = \"%Mfg%\"", {"k", "%Mfg%"}},
        {"several keys in one field", "k = %Mfg%-%Models%", {"k", "ACME Tools-AcmeModels"}},
    };
    for (const LineCase& c : cases) {
        CInfFile inf;
        inf.Parse(std::string("[S]\n") + c.body +
                  "\n[Strings]\nMfg = \"ACME Tools\"\nModels=AcmeModels\nRaw = %Mfg%\n");
        EXPECT_EQ(Fields(inf, "S", 0), c.expected) << c.name;
    }
}

TEST(InfStrings, StringsSectionItselfIsNotSubstituted) {
    CInfFile inf;
    inf.Parse("[Strings]\nA = x\nB = %A%\n");
    EXPECT_EQ(Fields(inf, "strings", 1), (std::vector<std::string>{"B", "%A%"}));
}

TEST(InfSections, NamesIgnoreCaseMergeAndMayBeEmpty) {
    CInfFile inf;
    inf.Parse(
        "orphan = before any section\n"
        "[Version]\nDriverVer = 06/21/2006,1.2.3.4\n"
        "[ Empty ]\n"
        "; only a comment\n"
        "[version]\nProvider = P\n");
    const std::vector<InfLine>* version = inf.FindSection("VERSION");
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(version->size(), 2u);
    EXPECT_EQ((*version)[1].strKey, "Provider");
    const std::vector<InfLine>* empty = inf.FindSection("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(inf.FindSection("Manufacturer"), nullptr);
    EXPECT_EQ(inf.FindSection(""), nullptr);
}

TEST(InfFields, NumberedFromKeyAndMissingFieldsFail) {
    CInfFile inf;
    inf.Parse("[Models]\n%Desc% = Install, USB\\VID_1234&PID_5678\nlonely\n");
    const std::vector<InfLine>& lines = *inf.FindSection("Models");
    std::string value;
    ASSERT_TRUE(CInfFile::GetField(lines[0], 0, value));
    EXPECT_EQ(value, "%Desc%");
    ASSERT_TRUE(CInfFile::GetField(lines[0], 2, value));
    EXPECT_EQ(value, "USB\\VID_1234&PID_5678");
    EXPECT_FALSE(CInfFile::GetField(lines[0], 3, value));
    EXPECT_FALSE(CInfFile::GetField(lines[1], 2, value));
}

TEST(InfEncoding, ByteOrderMarksAreHonoured) {
    CInfFile utf8;
    utf8.Parse("\xEF\xBB\xBF[A]\nk=v\n");
    EXPECT_EQ(Fields(utf8, "A", 0), (std::vector<std::string>{"k", "v"}));

    std::string text = "[A]\r\nk=\xC3\xA9\r\n";  // the UTF-8 we expect back
    std::string utf16 = "\xFF\xFE";
    const char16_t wide[] = u"[A]\r\nk=\u00E9\r\n";
    for (const char16_t* p = wide; *p != 0; ++p) {
        utf16 += static_cast<char>(*p & 0xFF);
        utf16 += static_cast<char>(*p >> 8);
    }
    CInfFile inf16;
    inf16.Parse(utf16);
    EXPECT_EQ(Fields(inf16, "A", 0), (std::vector<std::string>{"k", "\xC3\xA9"}));
}

TEST(InfLoad, ReadsAFileAndRefusesAMissingOne) {
    TestFolder folder;
    WriteText(folder.File("a.inf"), "[Version]\nProvider=%P%\n[Strings]\nP=\"Maker\"\n");
    CInfFile inf;
    std::string error;
    ASSERT_TRUE(inf.Load(folder.File("a.inf"), &error)) << error;
    EXPECT_EQ(Fields(inf, "Version", 0), (std::vector<std::string>{"Provider", "Maker"}));
    EXPECT_FALSE(inf.Load(folder.File("none.inf"), &error));
    EXPECT_FALSE(error.empty());
}

// A small file whose %strings% would expand past any INF's size is refused
// instead of filling memory; references within the bound are replaced.
TEST(InfLoad, StringExpansionIsBounded) {
    TestFolder folder;
    const std::string value(64 * 1024, 'x');
    std::string refs;
    for (int n = 0; n < 300; ++n) refs += "%V%";
    WriteText(folder.File("big.inf"), "[Models]\nid=" + refs + "\n[Strings]\nV=" + value + "\n");
    CInfFile inf;
    std::string error;
    EXPECT_FALSE(inf.Load(folder.File("big.inf"), &error));
    EXPECT_NE(error.find("big.inf"), std::string::npos) << error;
    const std::vector<InfLine>* models = inf.FindSection("Models");
    ASSERT_NE(models, nullptr);
    const std::size_t fileSize = refs.size() + value.size() + 30;
    EXPECT_LE((*models)[0].fields[0].size(), 64u * 1024 + 4 * fileSize + refs.size());

    WriteText(folder.File("fits.inf"), "[Models]\nid=%V%%V%\n[Strings]\nV=" + value + "\n");
    ASSERT_TRUE(inf.Load(folder.File("fits.inf"), &error)) << error;
    EXPECT_EQ(Fields(inf, "Models", 0), (std::vector<std::string>{"id", value + value}));
}

}  // namespace
