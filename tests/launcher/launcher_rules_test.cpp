// The launcher's language choice, product checks and start-page target.
#include "launcher/launcher_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct LanguageCase {
    const char* name;
    std::uint16_t user;
    long defaultLangId;
    std::set<std::uint16_t> files;
    std::uint16_t expected;
};

TEST(LauncherLanguage, UserThenDefaultThenEnglish) {
    const LanguageCase cases[] = {
        {"user's file exists", 0x0407, 0x411, {0x0407, 0x0411}, 0x0407},
        {"default used when the user's file is missing", 0x0407, 0x411, {0x0411}, 0x0411},
        {"default without a file falls back to 1033", 0x0407, 0x411, {0x0409}, 1033},
        {"no default means 1033", 0x0407, 0, {0x0409}, 1033},
        {"1033 kept even without its file", 0x0407, 0, {}, 1033},
        {"default 1033 without a file", 0x040C, 1033, {}, 1033},
        {"default out of range means 1033", 0x040C, 0x10000, {0x0409}, 1033},
        {"negative default means 1033", 0x040C, -1, {0x0409}, 1033},
        {"unknown user language never takes the neutral file", 0, 0x0407, {0x0000, 0x0407}, 0x0407},
    };
    for (const LanguageCase& c : cases) {
        const auto exists = [&](std::uint16_t id) { return c.files.count(id) != 0; };
        EXPECT_EQ(ChooseLanguage(c.user, c.defaultLangId, exists), c.expected) << c.name;
    }
}

TEST(LauncherLanguage, FileNamesLocalesAndCodePages) {
    EXPECT_EQ(LanguageFileName(0), "Locale/0x0000.ini");
    EXPECT_EQ(LanguageFileName(0x411), "Locale/0x0411.ini");
    EXPECT_EQ(LanguageFileName(0x0c0a), "Locale/0x0C0A.ini");
    EXPECT_EQ(PosixLocaleName(0x0407), "de_DE.UTF-8");
    EXPECT_EQ(PosixLocaleName(0x0411), "ja_JP.UTF-8");
    EXPECT_EQ(PosixLocaleName(0x7FFF), "");
    EXPECT_EQ(LanguageCodePage(0x0411), 932u);
    EXPECT_EQ(LanguageCodePage(0x0419), 1251u);
    EXPECT_EQ(LanguageCodePage(0x7FFF), 1252u);
}

struct LocaleCase {
    const char* locale;
    std::uint16_t langId;
};

TEST(LauncherLanguage, UserLanguageFromPosixLocale) {
    const LocaleCase cases[] = {
        {"de_DE.UTF-8", 0x0407},
        {"de_AT.UTF-8", 0x0C07},
        {"de_LU.UTF-8", 0x0407},
        {"de", 0x0407},
        {"en_GB.UTF-8", 0x0809},
        {"en_US", 0x0409},
        {"ja_JP.eucJP", 0x0411},
        {"sr_RS@latin", 0},
        {"pt_PT.UTF-8", 0x0816},
        {"C", 0},
        {"POSIX", 0},
        {"", 0},
    };
    for (const LocaleCase& c : cases) {
        EXPECT_EQ(LangIdFromPosixLocale(c.locale), c.langId) << c.locale;
    }
}

struct GuidCase {
    const char* text;
    bool valid;
};

TEST(LauncherGuid, BracedGuidOfExactLength) {
    const GuidCase cases[] = {
        {"{12345678-9ABC-DEF0-1234-56789ABCDEF0}", true},  {"{abcdef01-2345-6789-abcd-ef0123456789}", true},
        {"12345678-9ABC-DEF0-1234-56789ABCDEF0", false},   {"{12345678-9ABC-DEF0-1234-56789ABCDEF0}x", false},
        {"{12345678-9ABC-DEF0-1234-56789ABCDEF0", false},  {"{12345678-9ABC-DEF0-1234-56789ABCDEF}", false},
        {"{12345678-9ABC-DEF0-1234-56789ABCDEG0}", false}, {"{123456789-ABC-DEF0-1234-56789ABCDEF0}", false},
        {"{12345678-9ABC-DEF0-1234-56789ABCDEF0]", false}, {"(12345678-9ABC-DEF0-1234-56789ABCDEF0}", false},
        {"{12345678 9ABC-DEF0-1234-56789ABCDEF0}", false}, {"", false},
    };
    for (const GuidCase& c : cases) {
        EXPECT_EQ(IsBracedGuid(c.text), c.valid) << c.text;
    }
}

struct VersionCase {
    const char* text;
    ProductVersionParts parts;
};

TEST(LauncherVersion, PartsReadInFull) {
    const VersionCase cases[] = {
        {"2.1", {2, 1, 0}},
        {"2.1.0", {2, 1, 0}},
        {"2.10", {2, 10, 0}},
        {"1.2.3", {1, 2, 3}},
        {"1.2.3.4", {1, 2, 3}},
        {"", {0, 0, 0}},
        {"7", {7, 0, 0}},
        {"1.65536", {1, 65536, 0}},
        {"70000.1.2", {70000, 1, 2}},
        {"1.0.0-1", {1, 0, 0}},
        {"99999999999999999999999.1", {UINT64_MAX, 1, 0}},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(ParseProductVersion(c.text), c.parts) << c.text;
    }
}

struct FlagsCase {
    const char* name;
    const char* medium;
    std::vector<std::optional<std::string>> installed;
    std::uint32_t flags;
};

TEST(LauncherInstallState, FlagsPerRelatedProduct) {
    const FlagsCase cases[] = {
        {"none installed", "2.1", {}, 0},
        {"older", "2.1", {"2.0.5"}, kInstalledOlder},
        {"same, missing part counts as 0", "2.1", {"2.1.0"}, kInstalledSame},
        {"newer", "2.1", {"2.2"}, kInstalledNewer},
        {"numbers, not text", "2.9", {"2.10"}, kInstalledNewer},
        {"no truncation past 16 bits", "1.0", {"1.65536"}, kInstalledNewer},
        {"high part beyond 16 bits is older", "1.65537", {"1.65536"}, kInstalledOlder},
        {"one older, one newer", "2.1", {"1.0", "3.0"}, kInstalledOlder | kInstalledNewer},
        {"all three", "2.1", {"2.1", "1.0", "3.0"}, kInstalledOlder | kInstalledSame | kInstalledNewer},
        {"failing entry does not hide a later newer one", "2.1", {std::nullopt, "3.0"}, kInstalledNewer},
        {"only failing entries", "2.1", {std::nullopt}, 0},
    };
    for (const FlagsCase& c : cases) {
        EXPECT_EQ(InstallStateFlags(c.medium, c.installed), c.flags) << c.name;
    }
}

struct PageCase {
    const char* url;
    bool web;
    const char* target;
};

TEST(LauncherStartPage, WebAddressesAndLocalPages) {
    const PageCase cases[] = {
        {"http://example.org/start", true, "http://example.org/start"},
        {"https://example.org/start", true, "https://example.org/start"},
        {"HTTPS://Example.org/", true, "HTTPS://Example.org/"},
        {"Http://example.org", true, "Http://example.org"},
        {"html\\start.html", false, "/media/disc/html/start.html"},
        {"start.html", false, "/media/disc/start.html"},
        {"/srv/page.html", false, "/srv/page.html"},
        {"httpx://x", false, "/media/disc/httpx://x"},
        {"https:", false, "/media/disc/https:"},
    };
    for (const PageCase& c : cases) {
        const StartPageTarget page = ResolveStartPage(c.url, "/media/disc/");
        EXPECT_EQ(page.isWebAddress, c.web) << c.url;
        EXPECT_EQ(page.target, c.target) << c.url;
    }
    EXPECT_EQ(ResolveStartPage("a.html", "/media/disc").target, "/media/disc/a.html");
}

}  // namespace
