// DriverVer parsing and ordering, and the target-decoration test.
#include "drvinstall/driver_version.h"

#include <gtest/gtest.h>

namespace {

using namespace drvinstall;

constexpr std::uint64_t kDay = 864000000000ull;

TEST(DriverDate, ValidDatesAreMidnightFileTimes) {
    const struct {
        const char* text;
        std::uint64_t days;  // since 1601-01-01
    } cases[] = {
        {"1/1/1601", 0},          {"01/02/1601", 1},
        {"1/1/1970", 134774},  // the Unix epoch
        {"3/1/2000", 145791},  // after 29 February of a 400-year leap year
        {"2/29/2004", 147251},    {" 06 / 21 / 2006 ", 148094},
        {"06/21/2006/1", 148094},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDriverDate(c.text), c.days * kDay) << c.text;
}

TEST(DriverDate, InvalidDatesCountAsZero) {
    const char* cases[] = {
        "",           "06/21",
        "6-21-2006",  "ab/21/2006",
        "06/21/20x6", "06//2006",
        "13/1/2006",  "0/1/2006",
        "1/0/2006",   "2/29/2005",
        "2/29/1900",  "4/31/2006",
        "1/1/1600",   "99999999999999999999/1/2006",
    };
    for (const char* c : cases) EXPECT_EQ(ParseDriverDate(c), 0u) << c;
}

TEST(DriverVersionParts, UpToFourSixteenBitParts) {
    const struct {
        const char* text;
        std::array<std::uint16_t, 4> parts;
    } cases[] = {
        {"1.2.3.4", {1, 2, 3, 4}}, {"5.6", {5, 6, 0, 0}},       {"", {0, 0, 0, 0}},
        {" 7 . 8 ", {7, 8, 0, 0}}, {"1.2.3.4.5", {1, 2, 3, 4}}, {"65535.65536.65537", {65535, 0, 1, 0}},
        {"x.3", {0, 3, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDriverVersionParts(c.text), c.parts) << c.text;
}

TEST(DriverVersionOrder, DateDecidesFirstThenParts) {
    const struct {
        const char* dateA;
        const char* versionA;
        const char* dateB;
        const char* versionB;
        int expected;
    } cases[] = {
        {"06/21/2006", "1.2.3.4", "06/21/2006", "1.2.3.4", 0},
        {"06/20/2006", "9.9.9.9", "06/21/2006", "1.0.0.0", -1},  // older date, higher number
        {"06/21/2006", "1.2.3.5", "06/21/2006", "1.2.3.4", 1},
        {"06/21/2006", "1.2", "06/21/2006", "1.2.0.0", 0},
        {"06/21/2006", "1.10", "06/21/2006", "1.9", 1},
        {"bad", "5.0", "01/02/1601", "1.0", -1},  // an invalid date is the oldest
        {"bad", "5.0", "", "5.0", 0},
    };
    for (const auto& c : cases) {
        int result =
            CompareDriverVersion(ParseDriverVer(c.dateA, c.versionA), ParseDriverVer(c.dateB, c.versionB));
        int sign = (result > 0) - (result < 0);
        EXPECT_EQ(sign, c.expected) << c.dateA << " " << c.versionA << " vs " << c.dateB << " " << c.versionB;
    }
}

TEST(Decoration, AppliesByFamilyProcessorAndVersion) {
    const SystemFacts amd64_61{true, 6, 1, kProcessorAmd64};
    const SystemFacts amd64_60{true, 6, 0, kProcessorAmd64};
    const SystemFacts x86_51{true, 5, 1, kProcessorX86};
    const SystemFacts ia64_52{true, 5, 2, kProcessorIa64};
    const SystemFacts arm_61{true, 6, 1, 12};
    const SystemFacts nonNt{false, 6, 1, kProcessorAmd64};
    const struct {
        const char* decoration;
        const SystemFacts* facts;
        bool applies;
    } cases[] = {
        {"", &nonNt, true},
        {"NTamd64", &nonNt, false},
        {"NT", &nonNt, false},
        {"NTamd64.6.1", &amd64_61, true},
        {"NTamd64.6.1", &amd64_60, false},
        {"NTamd64.6.0", &amd64_61, true},
        {"NTamd64.5.2", &amd64_60, true},
        {"NTamd64.7", &amd64_61, false},
        {"NTamd64.6", &amd64_60, true},
        {"ntAMD64.6.1", &amd64_61, true},
        {"NTx86", &amd64_61, false},
        {"NTx86", &x86_51, true},
        {"NTx86.5.1", &x86_51, true},
        {"NTia64", &ia64_52, true},
        {"NTia64", &arm_61, false},
        {"NTamd64", &arm_61, false},
        {"NT", &amd64_61, true},
        {"NT.6.1", &arm_61, true},
        {"NT.6.2", &amd64_61, false},
        {"Win2000", &amd64_61, false},
        {"N", &amd64_61, false},
        {"NTamd64x", &amd64_61, false},
        {"NTamd64_6", &amd64_61, false},
        {"NTamd64.6x", &amd64_61, false},
        {"NTamd64.6.1.extra", &amd64_61, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecorationApplies(c.decoration, *c.facts), c.applies)
            << c.decoration << " on NT=" << c.facts->bNtFamily << " " << c.facts->nMajorVersion << "."
            << c.facts->nMinorVersion << " cpu " << c.facts->nProcessorArchitecture;
    }
}

}  // namespace
