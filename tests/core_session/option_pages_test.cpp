// The font, unit and language pages without windows: what they list and
// select for stored settings, and what confirming the sheet writes.
#include "core/session/option_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/settings_store.h"
#include "tests/support/test_folder.h"

namespace fs = std::filesystem;

namespace {

class OptionPagesTest : public ::testing::Test {
protected:
    void SetUp() override { user_ = std::make_unique<platform::CSettingsStore>((root_ / "user").string()); }

    // A store that refuses every change: its folder is a file.
    std::unique_ptr<platform::CSettingsStore> BrokenStore() {
        std::ofstream(root_ / "blocked") << "x";
        return std::make_unique<platform::CSettingsStore>((root_ / "blocked").string());
    }
    std::uint32_t U32(const char* name) const {
        std::uint32_t v = 0xDEAD;
        user_->GetU32(kSettingsKey, name, v);
        return v;
    }
    std::string Str(const char* name) const {
        std::string v = "(missing)";
        user_->GetString(kSettingsKey, name, v);
        return v;
    }

    TestFolder folder_;
    const fs::path root_{folder_.Path()};
    std::unique_ptr<platform::CSettingsStore> user_;
};

VIEW_FONT Font(const std::string& face, std::int32_t height, std::int32_t weight) {
    VIEW_FONT f;
    f.FaceName = face;
    f.Height = height;
    f.Weight = weight;
    return f;
}

TEST(MulDivRoundTest, RoundsHalvesAwayFromZeroAndRefusesZeroDivisor) {
    EXPECT_EQ(MulDivRound(8, 96, 72), 11);   // 10.67
    EXPECT_EQ(MulDivRound(10, 96, 72), 13);  // 13.33
    EXPECT_EQ(MulDivRound(3, 1, 2), 2);
    EXPECT_EQ(MulDivRound(-3, 1, 2), -2);
    EXPECT_EQ(MulDivRound(3, 1, -2), -2);
    EXPECT_EQ(MulDivRound(0x7FFFFFFF, 2, 2), 0x7FFFFFFF);
    EXPECT_EQ(MulDivRound(5, 5, 0), 0);
}

// Faces: vertical-writing, empty, duplicate and unstorable names go; the rest
// sorted as a sorted list shows them.
TEST_F(OptionPagesTest, FontFacesAreFilteredAndSorted) {
    const CFontPageModel page(Font("Sans", -13, 400),
                              {"Serif", "@Noto Sans CJK JP", "", "dejaVu Sans", "Sans", "Serif",
                               "A Face Name Much Longer Than Thirty-One Bytes"},
                              96);
    EXPECT_EQ(page.Faces(), (std::vector<std::string>{"dejaVu Sans", "Sans", "Serif"}));
    EXPECT_EQ(page.FaceSelection(), 1);
}

TEST_F(OptionPagesTest, FontSizesAreHeightsAtTheDisplayResolution) {
    const CFontPageModel at96(Font("Sans", -13, 400), {"Sans"}, 96);
    const std::vector<std::int32_t> heights96 = {-11, -12, -13, -15, -16, -19, -21,
                                                 -24, -27, -29, -32, -35, -37, -48};
    const std::vector<std::string> texts = at96.SizeTexts();
    ASSERT_EQ(texts.size(), heights96.size());
    EXPECT_EQ(texts.front(), "8");
    EXPECT_EQ(texts.back(), "36");
    for (std::size_t i = 0; i < heights96.size(); ++i)
        EXPECT_EQ(at96.SizeHeight(i), heights96[i]) << texts[i];
    EXPECT_EQ(at96.SizeSelection(), 2);  // -13 is 10 points
    const CFontPageModel at120(Font("Sans", -13, 400), {"Sans"}, 120);
    EXPECT_EQ(at120.SizeHeight(0), -13);
    EXPECT_EQ(at120.SizeSelection(), 0);  // 8 points at 120 dpi
}

// What the stored font selects: exact face, one of the sizes, one of the weights.
TEST_F(OptionPagesTest, FontSelectionsMatchOnlyExactValues) {
    struct Case {
        const char* what;
        VIEW_FONT font;
        int face, size, style;
    } const cases[] = {
        {"all match", Font("Sans", -16, 700), 0, 4, 1},
        {"face in another case", Font("sans", -16, 400), -1, 4, 0},
        {"face not installed", Font("Gone", -16, 400), -1, 4, 0},
        {"height of no size", Font("Sans", -14, 400), 0, -1, 0},
        {"positive height", Font("Sans", 16, 400), 0, -1, 0},
        {"weight 600", Font("Sans", -16, 600), 0, 4, -1},
    };
    for (const Case& c : cases) {
        const CFontPageModel page(c.font, {"Sans", "Serif"}, 96);
        EXPECT_EQ(page.FaceSelection(), c.face) << c.what;
        EXPECT_EQ(page.SizeSelection(), c.size) << c.what;
        EXPECT_EQ(page.StyleSelection(), c.style) << c.what;
    }
}

// Confirming: a page never shown writes nothing; lists without selection
// keep the stored values; selected entries replace them.
TEST_F(OptionPagesTest, FontApplyTable) {
    struct Case {
        const char* what;
        bool shown;
        int face, size, style;
        std::string wantFace;
        std::uint32_t wantHeight, wantWeight;
    } const cases[] = {
        {"never shown", false, 1, 0, 1, "(missing)", 0xDEAD, 0xDEAD},
        {"shown, nothing selected", true, -1, -1, -1, "Gone", static_cast<std::uint32_t>(-14), 600},
        {"shown, all selected", true, 1, 0, 1, "Serif", static_cast<std::uint32_t>(-11), 700},
        {"shown, size only", true, -1, 13, -1, "Gone", static_cast<std::uint32_t>(-48), 600},
        {"selection past the list", true, 7, 14, 2, "Gone", static_cast<std::uint32_t>(-14), 600},
    };
    for (const Case& c : cases) {
        user_->DeleteKey(kSettingsKey);
        CFontPageModel page(Font("Gone", -14, 600), {"Sans", "Serif"}, 96);
        if (c.shown) page.MarkShown();
        EXPECT_TRUE(page.Apply(c.face, c.size, c.style, *user_)) << c.what;
        EXPECT_EQ(Str("ViewFont FaceName"), c.wantFace) << c.what;
        EXPECT_EQ(U32("ViewFont Height"), c.wantHeight) << c.what;
        EXPECT_EQ(U32("ViewFont Weight"), c.wantWeight) << c.what;
    }
}

TEST_F(OptionPagesTest, FontApplyRefusedWhenTheSettingsCannotBeWritten) {
    auto broken = BrokenStore();
    CFontPageModel page(Font("Sans", -13, 400), {"Sans", "Serif"}, 96);
    page.MarkShown();
    EXPECT_FALSE(page.Apply(1, 0, 1, *broken));
    EXPECT_EQ(page.Font().FaceName, "Sans");
    EXPECT_EQ(page.Font().Height, -13);
}

TEST_F(OptionPagesTest, UnitListsHoldEveryCodeOfTheirCategory) {
    const std::array<UNIT_SETTING, 4> units{{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}};
    struct Case {
        std::uint32_t category;
        std::vector<std::uint32_t> codes;
        std::vector<std::string> keys, keysJ;
    } const cases[] = {
        {1, {1200, 1201}, {"IDL_RES_UINT_KMH", "IDL_RES_UNIT_MPH"}, {"IDL_RES_UINT_KMH", "IDL_RES_UNIT_MPH"}},
        {2,
         {1202, 1203},
         {"IDL_RES_UNIT_DEGC", "IDL_RES_UNIT_DEGF"},
         {"IDL_RES_UNIT_DEGC_J", "IDL_RES_UNIT_DEGF_J"}},
        {3,
         {1204, 1205, 1206, 1207},
         {"IDL_RES_UINT_KPA", "IDL_RES_UNIT_MMHG", "IDL_RES_UNIT_INHG", "IDL_RES_UNIT_PSIG"},
         {"IDL_RES_UINT_KPA", "IDL_RES_UNIT_MMHG", "IDL_RES_UNIT_INHG", "IDL_RES_UNIT_PSIG"}},
        {4, {1208, 1209}, {"IDL_RES_UNIT_GS", "IDL_RES_UNIT_LBM"}, {"IDL_RES_UNIT_GS", "IDL_RES_UNIT_LBM"}},
    };
    // The system language decides, not the language the program runs in.
    const CUnitPageModel english(units, 0x409);
    const CUnitPageModel japanese(units, 0x411);
    for (const Case& c : cases) {
        for (const auto& [page, keys] : {std::pair{&english, &c.keys}, std::pair{&japanese, &c.keysJ}}) {
            const auto& entries = page->Entries(c.category);
            ASSERT_EQ(entries.size(), c.codes.size()) << c.category;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(entries[i].Code, c.codes[i]);
                ASSERT_NE(entries[i].Key, nullptr);
                EXPECT_EQ(std::string(entries[i].Key), (*keys)[i]);
            }
        }
    }
    EXPECT_TRUE(english.Entries(0).empty());
    EXPECT_TRUE(english.Entries(5).empty());
}

// A stored choice is a number from the settings file: one that names no unit selects nothing.
TEST_F(OptionPagesTest, UnitSelectionsAreRangeChecked) {
    const std::array<UNIT_SETTING, 4> units{{{1, 1, 0}, {2, 2, 0}, {3, 3, 1}, {4, 0xFFFFFFFF, 0}}};
    const CUnitPageModel page(units, 0x409);
    EXPECT_EQ(page.Selection(1), 1);
    EXPECT_EQ(page.Selection(2), -1);
    EXPECT_EQ(page.Selection(3), 3);
    EXPECT_EQ(page.Selection(4), -1);
    EXPECT_EQ(page.Selection(0), -1);
    // A table without a category's row selects nothing for it.
    const CUnitPageModel noSpeed({{{2, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 0, 0}}}, 0x409);
    EXPECT_EQ(noSpeed.Selection(1), -1);
    EXPECT_EQ(noSpeed.Selection(2), 0);  // the first row of the category
}

TEST_F(OptionPagesTest, UnitApplyTable) {
    const std::array<UNIT_SETTING, 4> start{{{1, 0, 1}, {2, 9, 1}, {3, 2, 1}, {4, 1, 1}}};
    struct Case {
        const char* what;
        bool shown;
        std::array<int, 4> selections;
        std::array<std::uint32_t, 4> want;
    } const cases[] = {
        {"never shown", false, {1, 1, 3, 0}, {0, 9, 2, 1}},
        {"shown, nothing selected", true, {-1, -1, -1, -1}, {0, 9, 2, 1}},
        {"shown, all changed", true, {1, 1, 3, 0}, {1, 1, 3, 0}},
        {"shown, temperature only", true, {-1, 0, -1, -1}, {0, 0, 2, 1}},
        {"positions past the lists", true, {2, 2, 4, 8}, {0, 9, 2, 1}},
    };
    for (const Case& c : cases) {
        CUnitPageModel page(start, 0x409);
        if (c.shown) page.MarkShown();
        page.Apply(c.selections);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(page.Units()[i].nCategory, i + 1) << c.what;
            EXPECT_EQ(page.Units()[i].nChoice, c.want[i]) << c.what << " row " << i;
            EXPECT_EQ(page.Units()[i].bSI, 1u) << c.what;  // the SI key's business
        }
    }
}

std::map<std::string, std::string> Names() {
    return {{"IDL_RES_LANG_DEU", "Deutsch"},
            {"IDL_RES_LANG_ENU", "English"},
            {"IDL_RES_LANG_FRA",
             "Fran\xC3\xA7"
             "ais"},
            {"IDL_RES_LANG_ESP", "espa\xC3\xB1ol"}};
}

CLanguagePageModel::TextLookup Lookup() {
    return [names = Names()](const std::string& key) {
        auto it = names.find(key);
        return it == names.end() ? std::string() : it->second;
    };
}

TEST_F(OptionPagesTest, LanguageListHoldsKnownDictionariesWithNamesSorted) {
    const CLanguagePageModel page(
        {"ENU.csv", "fra.csv", "DEU.CSV", "XYZ.csv", "JPN.csv", "ESP.csv", "ENU.Csv", "DEU.txt", "FRA"},
        0x407, 0x409, Lookup());
    // fra: lower-case code; XYZ: no such language; JPN: no name text; DEU.txt and FRA: no dictionaries.
    std::vector<std::string> texts;
    for (const auto& e : page.Entries()) texts.push_back(e.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Deutsch", "English", "espa\xC3\xB1ol"}));
    EXPECT_EQ(page.Entries()[0].LangId, 0x407);
    EXPECT_EQ(page.Entries()[2].LangId, 0x40A);
    EXPECT_EQ(page.Selection(), 0);
}

TEST_F(OptionPagesTest, LanguageSelectionFollowsTheStoredOrRunningLanguage) {
    const std::vector<std::string> files = {"DEU.csv", "ENU.csv"};
    EXPECT_EQ(CLanguagePageModel(files, 0, 0x409, Lookup()).Selection(), 1);
    EXPECT_EQ(CLanguagePageModel(files, 0x407, 0x409, Lookup()).Selection(), 0);
    EXPECT_EQ(CLanguagePageModel(files, 0xFFFF, 0x409, Lookup()).Selection(), -1);
    EXPECT_EQ(CLanguagePageModel(files, 0x40C, 0x409, Lookup()).Selection(), -1);
}

TEST_F(OptionPagesTest, LanguageApplyTable) {
    struct Case {
        const char* what;
        bool shown;
        int selection;
        std::uint32_t want;
    } const cases[] = {
        {"never shown", false, 0, 0x409},
        {"shown, nothing selected", true, -1, 0x409},
        {"shown, German", true, 0, 0x407},
        {"shown, English again", true, 1, 0x409},
        {"selection past the list", true, 2, 0x409},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(user_->SetU32(kSettingsKey, "LanguageId", 0x409));
        CLanguagePageModel page({"DEU.csv", "ENU.csv"}, 0x409, 0x409, Lookup());
        if (c.shown) page.MarkShown();
        EXPECT_TRUE(page.Apply(c.selection, *user_)) << c.what;
        EXPECT_EQ(U32("LanguageId"), c.want) << c.what;
    }
    auto broken = BrokenStore();
    CLanguagePageModel page({"DEU.csv"}, 0, 0x409, Lookup());
    page.MarkShown();
    EXPECT_FALSE(page.Apply(0, *broken));
}

TEST_F(OptionPagesTest, DictionaryFilesAreFoundWhateverTheExtensionCase) {
    const fs::path locale = root_ / "Locale";
    fs::create_directories(locale / "SUB.csv");
    for (const char* name : {"ENU.csv", "DEU.CSV", "FRA.Csv", "readme.txt", "ITA.csv.bak", ".csv"})
        std::ofstream(locale / name) << "ID1,ENU\n";
    EXPECT_EQ(CLanguagePageModel::ListDictionaryFiles(locale.string()),
              (std::vector<std::string>{"DEU.CSV", "ENU.csv", "FRA.Csv"}));
    EXPECT_TRUE(CLanguagePageModel::ListDictionaryFiles((root_ / "none").string()).empty());
}

}  // namespace
