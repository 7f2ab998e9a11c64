/*
 * Checks the fixed language table against a hand-written copy, then the lookups and the character
 * set names built on it. The copy is compared row by row, so order counts as much as content. The
 * lookups are tested by walking the table itself and asking for each row back, and the last test
 * passes each row's code page through CodePageCharset to iconv.
 */
#include "core/text/language_table.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

struct Row {
    const char* code;
    std::uint32_t codePage;
    const char* locale;
    std::uint16_t langId;
};

// The fixed table, in its order.
const Row kExpected[] = {
    {"BGR", 1251, "bulgarian", 0x402},
    {"CAT", 1252, "catalan", 0x403},
    {"CHT", 950, "chinese-traditional", 0x404},
    {"CHS", 936, "chinese", 0x804},
    {"CSY", 1250, "czech", 0x405},
    {"DAN", 1252, "danish", 0x406},
    {"DEU", 1252, "german", 0x407},
    {"ELL", 1253, "greek", 0x408},
    {"ENU", 1252, "english", 0x409},
    {"ESP", 1252, "spanish", 0x40A},
    {"FIN", 1252, "finnish", 0x40B},
    {"FRA", 1252, "french", 0x40C},
    {"HUN", 1250, "hungarian", 0x40E},
    {"ISL", 1252, "icelandic", 0x40F},
    {"ITA", 1252, "italian", 0x410},
    {"JPN", 932, "japanese", 0x411},
    {"KOR", 949, "korean", 0x412},
    {"NLD", 1252, "dutch", 0x413},
    {"NOR", 1252, "norwegian", 0x414},
    {"PLK", 1250, "polish", 0x415},
    {"PTB", 1252, "portuguese", 0x416},
    {"ROM", 1250, "romanian", 0x418},
    {"RUS", 1251, "russian", 0x419},
    {"HRV", 1250, "croatian", 0x41A},
    {"SRL", 1250, "serbian", 0x81A},
    {"SKY", 1250, "slovak", 0x41B},
    {"SQI", 1250, "albanian", 0x41C},
    {"SVE", 1252, "swedish", 0x41D},
    {"THA", 874, "thai", 0x41E},
    {"TRK", 1254, "turkish", 0x41F},
    {"IND", 1252, "indonesian", 0x421},
    {"UKR", 1251, "ukrainian", 0x422},
    {"BEL", 1251, "belarusian", 0x423},
    {"SLV", 1250, "slovenian", 0x424},
    {"ETI", 1257, "estonian", 0x425},
    {"LVI", 1257, "latvian", 0x426},
    {"LTH", 1257, "lithuanian", 0x427},
    {"AZE", 1254, "azeri", 0x42C},
    {"EUQ", 1252, "basque", 0x42D},
    {"MKI", 1251, "fyro macedonian", 0x42F},
    {"AFK", 1252, "afrikaans", 0x436},
    {"FOS", 1252, "faeroese", 0x438},
    {"MSL", 1252, "malay", 0x43E},
    {"KKZ", 1251, "kazakh", 0x43F},
    {"SWK", 1252, "swahili", 0x441},
    {"UZB", 1254, "uzbek", 0x443},
    {"TTT", 1251, "tatar", 0x444},
};

TEST(LanguageTable, HoldsTheFortySevenRowsInOrder) {
    const auto table = LanguageTable();
    // Both sizes are asserted before the loop, since it indexes both arrays up to kLanguageCount.
    ASSERT_EQ(table.size(), kLanguageCount);
    ASSERT_EQ(std::size(kExpected), kLanguageCount);
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(table[i].code, kExpected[i].code);
        // The name key is derived from the code: BGR must give IDL_RES_LANG_BGR.
        EXPECT_EQ(std::string(table[i].nameKey), std::string("IDL_RES_LANG_") + kExpected[i].code);
        EXPECT_EQ(table[i].codePage, kExpected[i].codePage);
        EXPECT_STREQ(table[i].localeName, kExpected[i].locale);
        EXPECT_EQ(table[i].langId, kExpected[i].langId);
    }
}

TEST(LanguageTable, FindsByLangIdAndCode) {
    for (const auto& row : LanguageTable()) {
        // Addresses are compared, not contents, so a lookup must return the table's own row. A
        // repeated id or code would fail here, because one lookup cannot return two rows.
        EXPECT_EQ(FindLanguageById(row.langId), &row) << row.code;
        EXPECT_EQ(FindLanguageByCode(row.code), &row) << row.code;
    }
    EXPECT_EQ(FindLanguageById(0x409)->codePage, 1252u);
    EXPECT_STREQ(FindLanguageById(0x804)->code, "CHS");
    EXPECT_EQ(FindLanguageById(0), nullptr);
    // 0x809 has the same low byte as 0x409 (ENU) but no row, so ids must match in full.
    EXPECT_EQ(FindLanguageById(0x809), nullptr);
    // Codes are case-sensitive.
    EXPECT_EQ(FindLanguageByCode("enu"), nullptr);
    EXPECT_EQ(FindLanguageByCode(""), nullptr);
}

TEST(LanguageTable, EveryCodePageConvertsToUtf8) {
    for (const auto& row : LanguageTable()) {
        const char* charset = CodePageCharset(row.codePage);
        // An empty name means an unknown code page, so stop before iconv is asked for it.
        ASSERT_STRNE(charset, "") << row.code;
        iconv_t cd = iconv_open("UTF-8", charset);
        // iconv_open reports failure as -1, not as a null pointer.
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
        iconv_close(cd);
    }
    EXPECT_STREQ(CodePageCharset(65001), "");
}

}  // namespace
