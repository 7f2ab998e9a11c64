#include "core/comm/result_code.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct NumberRow {
    std::uint32_t Code;
    int Number;  // -1: none
};

class ResultNumbers : public ::testing::TestWithParam<NumberRow> {};

TEST_P(ResultNumbers, RangeEdges) {
    const NumberRow& row = GetParam();
    const std::optional<unsigned> number = ResultMessageNumber(row.Code);
    if (row.Number < 0) {
        EXPECT_FALSE(number.has_value()) << std::hex << row.Code;
    } else {
        ASSERT_TRUE(number.has_value()) << std::hex << row.Code;
        EXPECT_EQ(*number, static_cast<unsigned>(row.Number)) << std::hex << row.Code;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Space, ResultNumbers,
    ::testing::Values(NumberRow{0, -1}, NumberRow{1, 4000}, NumberRow{0x10, 4015}, NumberRow{0x15, 4020},
                      NumberRow{0x16, -1}, NumberRow{0x80000007, 4100}, NumberRow{0x800E0007, 4114},
                      NumberRow{0x80130007, 4119}, NumberRow{0x80140007, -1}, NumberRow{0x7FFF0007, -1},
                      // Inside the extended range by value, but not an extended code.
                      NumberRow{0x80000008, -1}, NumberRow{0x800E0000, -1}, NumberRow{0x80010006, -1},
                      NumberRow{0x80120008, -1}, NumberRow{0xC0000000, 4200}, NumberRow{0xC0080000, 4208},
                      NumberRow{0xC0100000, 4216}, NumberRow{0xC0110000, -1}, NumberRow{0xBFFF0000, -1},
                      NumberRow{0xC0000001, -1}, NumberRow{0xC00F8000, -1}, NumberRow{0xFFFFFFFF, -1}));

const std::map<std::string, std::string> kDictionary = {
    {"IDL_RES_ERRMSG_4000", "Not supported."},
    {"IDL_RES_ERRMSG_4020", "Protocol mismatch."},
    {"IDL_RES_ERRMSG_4119", "Box fault."},
    {"IDL_RES_ERRMSG_4216", "No ECU answered."},
    {"IDL_RES_ERRMSG_4208", "The printer cannot print pictures."},
    {"IDL_RES_ERRMSG_4208_2", "Choose another printer."},
    {"IDL_RES_ERR_CTRL_UNDEFINED_FORM", "Undefined code %08X."},
    {"IDL_RES_MAINFRAME", "Quenta"},
};

std::string Look(const std::map<std::string, std::string>& dictionary, const std::string& key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? std::string() : it->second;
}

DictionaryLookup With(std::map<std::string, std::string> dictionary) {
    return [dictionary](const std::string& key) { return Look(dictionary, key); };
}

TEST(ErrorText, NumberInBracketsThenDictionaryText) {
    const DictionaryLookup lookup = With(kDictionary);
    EXPECT_EQ(BuildErrorText(0x01, lookup), "[4000]\nNot supported.");
    EXPECT_EQ(BuildErrorText(0x15, lookup), "[4020]\nProtocol mismatch.");
    EXPECT_EQ(BuildErrorText(0x80130007, lookup), "[4119]\nBox fault.");
    EXPECT_EQ(BuildErrorText(0xC0100000, lookup), "[4216]\nNo ECU answered.");
    // A missing dictionary entry still shows the number.
    EXPECT_EQ(BuildErrorText(0x02, lookup), "[4001]\n");
    EXPECT_EQ(ResultMessageKey(4203), "IDL_RES_ERRMSG_4203");
}

TEST(ErrorText, PrinterMessageJoinsTwoTexts) {
    EXPECT_EQ(BuildErrorText(0xC0080000, With(kDictionary)),
              "[4208]\nThe printer cannot print pictures.\nChoose another printer.");
}

TEST(ErrorText, UndefinedCodesUseTheCheckedFormat) {
    const DictionaryLookup lookup = With(kDictionary);
    EXPECT_EQ(BuildErrorText(0xC0110000, lookup), "Undefined code C0110000.");
    EXPECT_EQ(BuildErrorText(0xFFFFFFFF, lookup), "Undefined code FFFFFFFF.");
    EXPECT_EQ(BuildErrorText(0x80140007, lookup), "Undefined code 80140007.");

    struct Row {
        const char* Format;
        const char* Expected;
    };
    const Row rows[] = {
        {"Code %lu (%%)", "Code 3222339584 (%)"},
        {"0x%lX", "0xC0110000"},
        // Anything but one integer conversion falls back to a fixed text.
        {"Code %s", "Undefined error code 0xC0110000"},
        {"Code %n", "Undefined error code 0xC0110000"},
        {"%d and %d", "Undefined error code 0xC0110000"},
        {"%999999d", "Undefined error code 0xC0110000"},
        {"no conversion", "Undefined error code 0xC0110000"},
        {"trailing %", "Undefined error code 0xC0110000"},
        {"", "Undefined error code 0xC0110000"},
    };
    for (const Row& row : rows) {
        auto dictionary = kDictionary;
        dictionary["IDL_RES_ERR_CTRL_UNDEFINED_FORM"] = row.Format;
        EXPECT_EQ(BuildErrorText(0xC0110000, With(dictionary)), row.Expected) << row.Format;
    }
    EXPECT_EQ(BuildErrorText(0xC0110000, DictionaryLookup{}), "Undefined error code 0xC0110000");
}

class MessageBoxes : public ::testing::Test {
protected:
    void TearDown() override {
        SetMessageServices(nullptr, nullptr);
        NoteLibraryErrorText(0, std::string());
    }
};

TEST_F(MessageBoxes, ShowErrorPassesTextCaptionTypeAndResult) {
    std::string text, caption;
    unsigned type = 0;
    SetMessageServices(With(kDictionary), [&](const std::string& t, const std::string& c, unsigned ty) {
        text = t;
        caption = c;
        type = ty;
        return 6;
    });
    EXPECT_EQ(ShowError(0x15, 0x34), 6);
    EXPECT_EQ(text, "[4020]\nProtocol mismatch.");
    EXPECT_EQ(caption, "Quenta");
    EXPECT_EQ(type, 0x34u);

    EXPECT_EQ(ShowMessage("Plain words", 0x30), 6);
    EXPECT_EQ(text, "Plain words");
    EXPECT_EQ(caption, "Quenta");
    EXPECT_EQ(type, 0x30u);
}

// The library's words for a port it could not open reach the technician with that code's message
// only, until a later connection forgets them.
TEST_F(MessageBoxes, TheLibrarysWordsFollowTheMessageOfTheCodeTheyWereNotedFor) {
    std::string text;
    SetMessageServices(With(kDictionary), [&](const std::string& t, const std::string&, unsigned) {
        text = t;
        return 1;
    });
    const std::string words = "No permission to open /dev/ttyUSB0: add the user to the dialout group.";
    NoteLibraryErrorText(0x80130007, words);
    ShowError(0x80130007, 0);
    EXPECT_EQ(text, "[4119]\nBox fault.\n" + words);
    ShowError(0x15, 0);
    EXPECT_EQ(text, "[4020]\nProtocol mismatch.");
    NoteLibraryErrorText(0, std::string());
    ShowError(0x80130007, 0);
    EXPECT_EQ(text, "[4119]\nBox fault.");
}

TEST_F(MessageBoxes, WithoutABoxNothingIsShown) {
    SetMessageServices(With(kDictionary), nullptr);
    EXPECT_EQ(ShowError(0x15, 0), 0);
    EXPECT_EQ(ShowMessage("x", 0), 0);
}

}  // namespace
