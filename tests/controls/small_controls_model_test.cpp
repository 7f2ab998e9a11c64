#include "controls/small_controls_model.h"

#include <gtest/gtest.h>

#include <string>

using namespace win;

namespace {

std::string TypeIntoNumEdit(const std::string& typed) {
    std::string kept;
    for (unsigned char c : typed)
        if (NumEditAcceptsChar(c)) kept += static_cast<char>(c);
    return kept;
}

TEST(NumEdit, KeepsDigitsSignsAndSeparatorsOnly) {
    EXPECT_EQ(TypeIntoNumEdit("12a.5"), "12.5");
    // the form of the number is not checked
    EXPECT_EQ(TypeIntoNumEdit("12-"), "12-");
    EXPECT_EQ(TypeIntoNumEdit("1,,2"), "1,,2");
    EXPECT_EQ(TypeIntoNumEdit("+e 3"), "3");
    EXPECT_TRUE(NumEditAcceptsChar('\b'));
    EXPECT_TRUE(NumEditAcceptsChar(31));
    EXPECT_FALSE(NumEditAcceptsChar(0x00E9));  // a letter beyond ASCII
}

TEST(NumEdit, EnterAndTabGoToTheParent) {
    EXPECT_TRUE(NumEditForwardsKey(VK_RETURN));
    EXPECT_TRUE(NumEditForwardsKey(VK_TAB));
    EXPECT_FALSE(NumEditForwardsKey(VK_LEFT));
    EXPECT_FALSE(NumEditForwardsKey(VK_SPACE));
}

TEST(TabComboBox, OnlyTabGoesToTheParent) {
    EXPECT_TRUE(TabComboForwardsKey(VK_TAB));
    EXPECT_FALSE(TabComboForwardsKey(VK_RETURN));
    EXPECT_FALSE(TabComboForwardsKey(VK_DOWN));
}

TEST(EnterButton, EnterActsAsSpace) {
    EXPECT_EQ(EnterButtonKey(VK_RETURN), VK_SPACE);
    EXPECT_EQ(EnterButtonKey(VK_SPACE), VK_SPACE);
    EXPECT_EQ(EnterButtonKey(VK_TAB), VK_TAB);
}

TEST(KeyForwardList, EmptyForwardsNothingAndDuplicatesChangeNothing) {
    CKeyForwardList keys;
    EXPECT_FALSE(keys.Forwards(VK_LEFT));
    keys.AddKey(VK_PRIOR);
    keys.AddKey(VK_PRIOR);
    keys.AddKey(VK_NEXT);
    EXPECT_EQ(keys.GetCount(), 3u);
    EXPECT_TRUE(keys.Forwards(VK_PRIOR));
    EXPECT_TRUE(keys.Forwards(VK_NEXT));
    EXPECT_FALSE(keys.Forwards(VK_LEFT));
}

}  // namespace
