/*
 * Checks the text helpers that turn values into display text and back: formatting with translated
 * format strings, cutting UTF-8, and reading and printing numbers. FormatText takes the
 * translation, the conversions the caller expects and the values; a translation that does not fit
 * gives way to the expected form. The number tests hold for both directions that a decimal point
 * is used whatever the process locale, and that failed parses give a definite result.
 */
#include "core/text/text_format.h"

#include <gtest/gtest.h>

#include <clocale>

#include "core/text/number_text.h"

namespace {

TEST(FormatText, AcceptsOnlyTheExpectedConversions) {
    struct Case {
        const char* format;
        const char* expected;
        std::string result;
    };
    // Each case formats with the arguments the expected form names.
    const Case oneInt[] = {
        {"%d DTCs", "%d", "7 DTCs"},
        {"(%i)", "%d", "(7)"},
        {"%3d|", "%d", "  7|"},
        {"100%% %d", "%d", "100% 7"},
        {"no conversion", "%d", "7"},  // missing conversion
        {"%d and %d", "%d", "7"},      // extra conversion
        {"%s", "%d", "7"},             // another conversion
        {"%n", "%d", "7"},             // never written through
        {"%*d", "%d", "7"},            // width from an argument
        {"%1$d", "%d", "7"},           // positional
        {"%ld", "%d", "7"},            // another length
        {"%123d", "%d", "7"},          // absurd width
        {"%", "%d", "7"},              // cut conversion
        {"%q", "%d", "7"},
    };
    // A refused format is dropped whole, its plain words included: "%d and %d" against "%d" with 7
    // gives just "7". An escaped "%%" does not count as a conversion, so "100%% %d" passes.
    for (const auto& c : oneInt) {
        EXPECT_EQ(FormatText(c.format, c.expected, {7}), c.result) << c.format;
    }
    EXPECT_TRUE(FormatMatches("Samples: %d", "%d"));
    EXPECT_FALSE(FormatMatches("Samples: %s", "%d"));
    // The number of conversions must agree too: one does not satisfy two.
    EXPECT_FALSE(FormatMatches("%d", "%d%d"));
}

TEST(FormatText, FormatsEachKindOfArgument) {
    EXPECT_EQ(FormatText("Run \"%s\"?", "%s", {std::string("Fuel pump")}), "Run \"Fuel pump\"?");
    EXPECT_EQ(FormatText("%s|%s", "%s%s", {"a", "b"}), "a|b");
    EXPECT_EQ(FormatText("%-4s|%.2s", "%s%s", {"a", "bcd"}), "a   |bc");
    // 2.25 is exact in binary, so this is a true tie and rounds to the even digit, 2.2.
    EXPECT_EQ(FormatText("%.1f s", "%.1f", {2.25}), "2.2 s");
    EXPECT_EQ(FormatText("%.3f", "%.1f", {0.5}), "0.500");  // the translation's precision is kept
    EXPECT_EQ(FormatText("%+.3f", "%f", {-1.5}), "-1.500");
    EXPECT_EQ(FormatText("%.0f", "%.0f", {3}), "3");  // an integer for a double
    EXPECT_EQ(FormatText("%u", "%u", {4000000000u}), "4000000000");
    EXPECT_EQ(FormatText("code %08X", "%08X", {0xC0110000u}), "code C0110000");
    // A negative integer prints as its 32-bit pattern.
    EXPECT_EQ(FormatText("%X", "%X", {-1}), "FFFFFFFF");
    EXPECT_EQ(FormatText("%x", "%x", {255}), "ff");
    EXPECT_EQ(FormatText("%c%04X", "%c%04X", {'P', 0x123}), "P0123");
    EXPECT_EQ(FormatText("%d / %d", "%d%d", {3, 10}), "3 / 10");
    // A wrong translation still shows the values in the expected form.
    EXPECT_EQ(FormatText("%s / %d", "%d / %d", {3, 10}), "3 / 10");
    // Argument mistakes of the caller give no text rather than garbage.
    EXPECT_EQ(FormatText("%d", "%d", {"text"}), "");
    EXPECT_EQ(FormatText("%s", "%s", {5}), "");
    EXPECT_EQ(FormatText("%d", "%d", {}), "");
    EXPECT_EQ(FormatText("%d", "%d", {1, 2}), "");
    EXPECT_EQ(FormatText("%d", "%n", {1}), "");
    // An empty expected form means no arguments; "%%" still becomes one percent sign.
    EXPECT_EQ(FormatText("plain", "", {}), "plain");
    EXPECT_EQ(FormatText("50%%", "", {}), "50%");
}

TEST(CutUtf8, CutsOnCharacterBoundaries) {
    // The characters take 1, 2, 3, 4 and 1 bytes, 11 in all, so whole characters end at 1, 3, 6,
    // 10 and 11.
    const std::string text = "a\xC3\xA4\xE6\x97\xA5\xF0\x9F\x98\x80z";  // a, ä, 日, 😀, z
    const std::pair<std::size_t, std::string> cases[] = {
        {0, ""},
        {1, "a"},
        {2, "a"},
        {3, "a\xC3\xA4"},
        {5, "a\xC3\xA4"},
        {6, "a\xC3\xA4\xE6\x97\xA5"},
        {9, "a\xC3\xA4\xE6\x97\xA5"},
        {10, "a\xC3\xA4\xE6\x97\xA5\xF0\x9F\x98\x80"},
        {11, text},
        {100, text},
    };
    // The limit is in bytes. With limit 5, "a" and the two-byte letter fill 3, the next character
    // would need 6, so the cut falls back to 3.
    for (const auto& [limit, expected] : cases) EXPECT_EQ(CutUtf8(text, limit), expected) << limit;
}

TEST(Numbers, ParseWithTheCLocaleRules) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Leading blanks are skipped and reading stops at the first character that does not fit: "2,5"
    // gives 2 and "0x10" gives 0. Infinity, NaN and overflow such as 1e999 count as failures.
    const Case cases[] = {
        {"12.5", true, 12.5}, {"  -3", true, -3}, {"+0.25", true, 0.25}, {".5", true, 0.5},
        {"1e3", true, 1000},  {"7abc", true, 7},  {"2,5", true, 2},      {"", false, 0},
        {"abc", false, 0},    {"-", false, 0},    {"inf", false, 0},     {"nan", false, 0},
        {"1e999", false, 0},  {"0x10", true, 0},
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(TryParseDecimal(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // ParseDecimal has no failure flag, so 0 stands for both a real zero and unreadable text.
        EXPECT_EQ(ParseDecimal(c.text), c.ok ? c.value : 0.0) << c.text;
    }
}

TEST(Numbers, PrintWithADecimalPoint) {
    EXPECT_EQ(FormatDecimal(1.25, 1), "1.2");
    // 1.35 is stored slightly above its decimal value, so it rounds up, unlike the exact tie 1.25
    // above.
    EXPECT_EQ(FormatDecimal(1.35, 1), "1.4");
    // A negative value that rounds to zero loses its sign.
    EXPECT_EQ(FormatDecimal(-0.04, 1), "0.0");
    EXPECT_EQ(FormatDecimal(1234567.5, 0), "1234568");
    EXPECT_EQ(FormatDecimal(-2.5, 3), "-2.500");
    // A negative digit count acts as zero decimals.
    EXPECT_EQ(FormatDecimal(1, -1), "1");
    // A comma locale in the process changes nothing.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE")) {
        EXPECT_EQ(FormatDecimal(1.5, 1), "1.5");
        EXPECT_EQ(ParseDecimal("1.5"), 1.5);
        // The locale belongs to the whole process, so it is put back for the tests that follow.
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(Numbers, WholeUnsignedNumbers) {
    std::uint32_t v = 0;
    EXPECT_TRUE(TryParseU32(" 42 ", v));
    EXPECT_EQ(v, 42u);
    EXPECT_TRUE(TryParseU32("ffffffff", v, 16));
    EXPECT_EQ(v, 0xFFFFFFFFu);
    // This is 2 to the 32nd, one more than fits; it must fail, not wrap to 0.
    EXPECT_FALSE(TryParseU32("4294967296", v));
    EXPECT_FALSE(TryParseU32("-1", v));
    // Unlike the decimal parser, trailing characters other than blanks are refused.
    EXPECT_FALSE(TryParseU32("12x", v));
    EXPECT_FALSE(TryParseU32("", v));
    // Base 8 is refused although the digits would be valid in it.
    EXPECT_FALSE(TryParseU32("10", v, 8));
}

}  // namespace
