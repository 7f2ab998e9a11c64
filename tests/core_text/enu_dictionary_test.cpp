// The shipped English dictionary, read with the real loader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/text/dictionary.h"
#include "core/text/language_table.h"
#include "core/text/text_format.h"

namespace {

// The environment variable lets the tests read another source tree. Unset or empty, it gives way
// to the path fixed at build time.
std::string EnuPath() {
    const char* root = std::getenv("QUENTA_SOURCE_DIR");
    return std::string(root && *root ? root : CORE_TEXT_REPO_ROOT) + "/data/Locale/ENU.csv";
}

// The dictionary is loaded once and shared by the tests of this suite, which only look texts up. A
// failed load is remembered together with its message and reported by each test.
class EnuDictionary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dictionary_ = new CDictionary;
        // The callback needs no capture because message_ is static. It keeps the last message for
        // SetUp to show.
        loaded_ = dictionary_->Load(EnuPath(), [](const std::string& text) { message_ = text; });
    }
    static void TearDownTestSuite() {
        delete dictionary_;
        dictionary_ = nullptr;
    }
    // A fatal failure here keeps the test body from running, so no test searches a table that did
    // not load.
    void SetUp() override { ASSERT_TRUE(loaded_) << message_; }

    static CDictionary* dictionary_;
    static bool loaded_;
    static std::string message_;
};

CDictionary* EnuDictionary::dictionary_ = nullptr;
bool EnuDictionary::loaded_ = false;
std::string EnuDictionary::message_;

TEST_F(EnuDictionary, EveryResultMessageHasAText) {
    // Both ends are included, which makes 21, 20 and 17 numbers, 58 messages in all.
    const std::pair<int, int> ranges[] = {{4000, 4020}, {4100, 4119}, {4200, 4216}};
    for (const auto& [first, last] : ranges) {
        for (int n = first; n <= last; ++n) {
            const std::string text = dictionary_->Lookup("IDL_RES_ERRMSG_" + std::to_string(n));
            EXPECT_FALSE(text.empty()) << n;
            // The message text is shown as it stands, never as a format.
            EXPECT_EQ(text.find('%'), std::string::npos) << n;
        }
    }
    // This key has a suffix after its number, so the loop above does not reach it.
    EXPECT_FALSE(dictionary_->Lookup("IDL_RES_ERRMSG_4208_2").empty());
}

// The names are looked up through the key in each table row, so a language added to the table
// needs a text in this file too.
TEST_F(EnuDictionary, EveryLanguageHasAName) {
    for (const auto& row : LanguageTable())
        EXPECT_FALSE(dictionary_->Lookup(row.nameKey).empty()) << row.code;
}

TEST_F(EnuDictionary, KeysTheProgramUsesResolve) {
    // Lookup compares keys exactly, so odd spellings such as COMUMN and UINT must stay as they are
    // in both places. Correcting one side alone would give empty text.
    const char* keys[] = {
        "IDL_RES_MAINFRAME",        "IDL_RES_OK",
        "IDL_RES_CANCEL",           "IDL_RES_FUNCKEY_HELP",
        "IDL_RES_FUNCKEY_EXIT",     "IDL_RES_FUNCKEY_PRINT",
        "IDL_RES_FUNCKEY_SI",       "IDL_RES_FUNCKEY_NONSI",
        "IDL_RES_FUNCKEY_CLEARDTC", "IDL_RES_FUNCKEY_HOLD",
        "IDL_RES_MENUBAR_FILE",     "IDL_RES_MENUBAR_VIEW",
        "IDL_RES_MENUBAR_TOOL",     "IDL_RES_MENUBAR_HELP",
        "IDL_RES_UINT_KMH",         "IDL_RES_UNIT_MPH",
        "IDL_RES_UNIT_DEGC",        "IDL_RES_UNIT_DEGF",
        "IDL_RES_UINT_KPA",         "IDL_RES_UNIT_PSIG",
        "IDL_RES_DL_COMUMN_ITEM",   "IDL_RES_DL_COMUMN_VALUE",
        "IDL_RES_DL_COMUMN_UNIT",   "IDL_RES_DTC_UNDEFINED",
        "IDL_RES_CLEARDTC_CONFIRM", "IDL_RES_CLEARDTC_SUCCESS",
        "IDL_RES_INITIALIZING_ECU", "IDL_RES_ASK_SAVE_ONERROR",
        "IDL_FILENAME_NODATA",      "IDL_FILENAME_SAMPLING_DATA",
        "IDL_MSG_CANNOT_COMPARE",   "IDL_RES_FILTER_PDS",
        "IDL_RES_FILEVERSION",      "IDL_SEV_NO_DTC",
        "IDL_MENUITEM_DTC",         "IDL_MENUITEM_DATALIST",
        "IDL_MENUITEM_QUIT",        "IDL_RES_MENUITEM_UNREG",
    };
    for (const char* key : keys) EXPECT_FALSE(dictionary_->Lookup(key).empty()) << key;
    // The function keys run from F2 to F12; F1 is not checked.
    for (int f = 2; f <= 12; ++f) {
        EXPECT_FALSE(dictionary_->Lookup("IDL_RES_FUNCKEY_F" + std::to_string(f)).empty()) << f;
    }
}

TEST_F(EnuDictionary, FormatKeysHoldExactlyTheConversionsTheirCallersPass) {
    // The second text lists the conversions in order, without the words around them: "%d%d" stands
    // for two whole numbers. A translation with a missing, extra or different conversion would no
    // longer fit the arguments its caller passes.
    const std::pair<const char*, const char*> formats[] = {
        {"IDL_RES_ERR_CTRL_UNDEFINED_FORM", "%08X"},
        {"IDL_RES_DTC_NUM_NONEZERO", "%d"},
        {"IDL_RES_ACABSHU_RESTTIME", "%d"},
        {"IDL_RES_TRG_STAT_POSTTRG_SEC", "%d"},
        {"IDL_RES_FRM_SAMPLINGCOUNT", "%d"},
        {"IDL_RES_FRM_CURSORPOS", "%d%d"},
        {"IDL_RES_FRM_POSTSAMPLING", "%d"},
        {"IDL_RES_FRM_DIV", "%d"},
        {"IDL_RES_FRM_RANGE_POSTSAMPLING", "%d%d"},
        {"IDL_RES_FRM_RANGE_DIV", "%d%d"},
        {"IDL_RES_FRM_TIMEDISTANCE_HEAD", "%f"},
        {"IDL_RES_FRM_TIMEDISTANCE_TRIGGER", "%f"},
        {"IDL_RES_TIMERANGE_TITLEFORM_SEC0", "%f"},
        {"IDL_RES_TIMERANGE_TITLEFORM_SEC1", "%f"},
        {"IDL_RES_TIMERANGE_DIVFORM_SEC0", "%f"},
        {"IDL_RES_TIMERANGE_DIVFORM_SEC1", "%f"},
        {"IDL_UNIT_FMT_0F", "%.0f"},
        {"IDL_UNIT_FMT_1F", "%.1f"},
        {"IDL_UNIT_FMT_2F", "%.2f"},
        {"IDL_UNIT_FMT_3F", "%.3f"},
        {"IDL_UNIT_FMT_S", "%s"},
        {"IDL_RES_APPVER", "%s"},
        {"IDL_RES_ASK_EXEC_AC_CTRL", "%s"},
        {"IDL_RES_DISP_SUCCEED_AC_CTRL", "%s"},
        {"IDL_DATADUMP_NEWCID", "%s"},
    };
    for (const auto& [key, expected] : formats) {
        const std::string text = dictionary_->Lookup(key);
        EXPECT_TRUE(FormatMatches(text, expected)) << key << " = \"" << text << "\"";
    }
    // The unit formats keep their number of decimals.
    EXPECT_EQ(FormatText(dictionary_->Lookup("IDL_UNIT_FMT_2F"), "%.2f", {1.0}), "1.00");
    // Only the first three characters are compared, which leaves further decimals and the words
    // after the number open.
    EXPECT_EQ(FormatText(dictionary_->Lookup("IDL_RES_TIMERANGE_TITLEFORM_SEC1"), "%f", {0.5}).substr(0, 3),
              "0.5");
}

TEST_F(EnuDictionary, TextsAreUtf8) {
    // The bytes C2 B0 are the degree sign in UTF-8. The literal is split because C is also a
    // hexadecimal digit and would otherwise be read as part of the second escape.
    EXPECT_EQ(dictionary_->Lookup("IDL_RES_UNIT_DEGC"),
              "\xC2\xB0"
              "C");
}

}  // namespace
