#include "controls/control_column.h"

#include <gtest/gtest.h>

using namespace win;

namespace {

struct FormatCase {
    std::uint32_t align;
    std::uint32_t textFormat;
    std::uint32_t headerFormat;
};

class ColumnFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ColumnFormats, DerivedFromAlignFlags) {
    const FormatCase& c = GetParam();
    const COLUMN_DEF def{"Title", c.align, 120, 7};
    const CControlColumn column(def);
    EXPECT_EQ(column.GetTextFormat(), c.textFormat);
    EXPECT_EQ(column.GetHeaderFormat(), c.headerFormat);
    EXPECT_EQ(column.GetAlign(), c.align);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColumnFormats,
    ::testing::Values(FormatCase{0, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE, HDF_LEFT},
                      FormatCase{1, DT_CENTER | DT_NOPREFIX | DT_SINGLELINE, HDF_CENTER},
                      FormatCase{2, DT_RIGHT | DT_NOPREFIX | DT_SINGLELINE, HDF_RIGHT},
                      // centre wins over right
                      FormatCase{3, DT_CENTER | DT_NOPREFIX | DT_SINGLELINE, HDF_CENTER},
                      FormatCase{0x80000000u, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK, HDF_LEFT},
                      FormatCase{0x80000002u, DT_RIGHT | DT_NOPREFIX | DT_WORDBREAK, HDF_RIGHT},
                      FormatCase{0x80000001u, DT_CENTER | DT_NOPREFIX | DT_WORDBREAK, HDF_CENTER},
                      // other bits change nothing
                      FormatCase{0x7FFFFFF0u, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE, HDF_LEFT}));

TEST(ControlColumn, DefaultHasNoTitleWidthOrFlagsAndPrefixFreeLeftFormat) {
    const CControlColumn column;
    EXPECT_EQ(column.GetTitle(), "");
    EXPECT_EQ(column.GetWidth(), 0);
    EXPECT_EQ(column.GetContent(), 0u);
    EXPECT_EQ(column.GetAlign(), 0u);
    EXPECT_EQ(column.GetTextFormat(), DT_NOPREFIX);
    EXPECT_EQ(column.GetHeaderFormat(), HDF_LEFT);
}

TEST(ControlColumn, CopiesDefinitionAndAssignmentCopiesEverything) {
    const COLUMN_DEF def{"Value", 0x80000002u, -12, 0x55};
    const CGraphColumn source(def);
    EXPECT_EQ(source.GetTitle(), "Value");
    EXPECT_EQ(source.GetWidth(), -12);
    EXPECT_EQ(source.GetContent(), 0x55u);

    CListColumn target;
    target = source;
    EXPECT_EQ(target.GetTitle(), "Value");
    EXPECT_EQ(target.GetWidth(), -12);
    EXPECT_EQ(target.GetContent(), 0x55u);
    EXPECT_EQ(target.GetAlign(), 0x80000002u);
    EXPECT_EQ(target.GetTextFormat(), DT_RIGHT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_EQ(target.GetHeaderFormat(), HDF_RIGHT);
}

TEST(ControlColumn, NullTitleBecomesEmptyAndReassignRecomputesFormats) {
    CControlColumn column(COLUMN_DEF{"A", 1, 5, 0});
    column.Assign(COLUMN_DEF{nullptr, 0, 9, 3});
    EXPECT_EQ(column.GetTitle(), "");
    EXPECT_EQ(column.GetWidth(), 9);
    EXPECT_EQ(column.GetTextFormat(), DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
    EXPECT_EQ(column.GetHeaderFormat(), HDF_LEFT);
}

}  // namespace
