#include "core/session/print_layout.h"

#include <gtest/gtest.h>

#include "tests/core_session/a4_printer.h"

namespace {

TEST(PrintLayoutTest, MarginsMappingAndOrigin) {
    const PrintLayout l = ComputePageMapping(A4at600(), 96, 96);
    // 787/1000 inch at 600 dpi = 472 pixels on every side.
    EXPECT_EQ(l.DeviceWidth, 4960 - 2 * 472);
    EXPECT_EQ(l.DeviceHeight, 7016 - 2 * 472);
    EXPECT_EQ(l.PageWidth, 643);   // 642.56 rounds up
    EXPECT_EQ(l.PageHeight, 972);  // 971.52 rounds up
    EXPECT_EQ(l.OriginX, 472 - 100);
    EXPECT_EQ(l.OriginY, 472 - 100);
}

TEST(PrintLayoutTest, UnprintableEdgesWiderThanTheMargins) {
    PrinterMetrics p = A4at600();
    p.offsetX = 500;
    p.horzRes = 4960 - 500 - 600;  // 600 unprintable on the right
    const PrintLayout l = ComputePageMapping(p, 96, 96);
    EXPECT_EQ(l.DeviceWidth, 4960 - 500 - 600);
    EXPECT_EQ(l.OriginX, 0);
}

TEST(PrintLayoutTest, ZeroResolutionGivesAnEmptyPageNotACrash) {
    PrinterMetrics p;
    const PrintLayout l = ComputePageMapping(p, 96, 96);
    EXPECT_EQ(l.PageWidth, 0);
    EXPECT_EQ(l.PageHeight, 0);
}

TEST(PrintLayoutTest, BodiesLeaveHeaderLinesAndOneEmptyLine) {
    PrintLayout l = ComputePageMapping(A4at600(), 96, 96);
    ComputePageBodies(l, 16, 6, 16, 0, 16);
    EXPECT_EQ(l.FirstPageBody, (PrintRect{0, 7 * 16, l.PageWidth, l.PageHeight - 16}));
    EXPECT_EQ(l.OtherPageBody, (PrintRect{0, 16, l.PageWidth, l.PageHeight - 16}));
}

// A preview draws on a bitmap of the zoomed page: the logical page must fill
// the same part of the bitmap as of the paper, whatever the bitmap's size.
TEST(PrintLayoutTest, MappingOnAPreviewBitmapKeepsThePageProportions) {
    PrintLayout printer = ComputePageMapping(A4at600(), 96, 96);
    const PrintMapping onPaper = MappingOf(printer);
    EXPECT_DOUBLE_EQ(onPaper.scaleX, static_cast<double>(printer.DeviceWidth) / printer.PageWidth);
    EXPECT_EQ(onPaper.originX, printer.OriginX);

    struct Case {
        int screenPpi;
        int zoomPercent;
    };
    for (const Case c : {Case{96, 100}, Case{96, 70}, Case{144, 100}, Case{144, 35}}) {
        PrintLayout l = ComputePageMapping(A4at600(), c.screenPpi, c.screenPpi);
        const int bitmapW = (4960 - 200) * c.screenPpi / 600 * c.zoomPercent / 100;
        const int bitmapH = (7016 - 200) * c.screenPpi / 600 * c.zoomPercent / 100;
        SetContextScale(l, bitmapW, bitmapH, 4960 - 200, 7016 - 200);
        const PrintMapping m = MappingOf(l);
        // The page's right and bottom edges land where the margins end on the bitmap.
        const double right = m.originX + l.PageWidth * m.scaleX;
        const double bottom = m.originY + l.PageHeight * m.scaleY;
        const double f = static_cast<double>(bitmapW) / (4960 - 200);
        EXPECT_NEAR(m.originX, (472 - 100) * f, 1.0) << c.screenPpi << " " << c.zoomPercent;
        EXPECT_NEAR(right, (472 - 100 + 4960 - 2 * 472) * f, 1.0) << c.screenPpi << " " << c.zoomPercent;
        EXPECT_NEAR(bottom, (472 - 100 + 7016 - 2 * 472) * static_cast<double>(bitmapH) / (7016 - 200), 1.0);
        EXPECT_LT(right, bitmapW);
        EXPECT_LT(bottom, bitmapH);
    }
    PrintLayout l = ComputePageMapping(A4at600(), 96, 96);
    SetContextScale(l, 0, 100, 4760, 6816);
    EXPECT_DOUBLE_EQ(l.DeviceScaleX, 1.0);
}

struct FitCase {
    const char* name;
    int contentWidth;
    bool shrinks;
};

// A table wider than the page fits it whole, drawn smaller: its right edge
// lands inside the page on the device, and the bodies keep their proportions.
TEST(PrintLayoutTest, ATableWiderThanThePageFitsItsWidth) {
    for (const FitCase& c : {FitCase{"narrower", 500, false}, FitCase{"as wide", 643, false},
                             FitCase{"wider", 900, true}, FitCase{"twice as wide", 1286, true}}) {
        SCOPED_TRACE(c.name);
        PrintLayout l = ComputePageMapping(A4at600(), 96, 96);
        ComputePageBodies(l, 16, 3, 40, 1, 40);
        const PrintLayout before = l;
        FitContentWidth(l, c.contentWidth);
        const PrintMapping m = MappingOf(l);
        EXPECT_LE(c.contentWidth * m.scaleX, l.DeviceWidth + 0.5) << "the table's right edge is on the page";
        EXPECT_LE(l.FirstPageBody.right * m.scaleX, l.DeviceWidth + 0.5);
        EXPECT_LE(l.FirstPageBody.bottom * m.scaleY, l.DeviceHeight + 0.5)
            << "the body stays above the page end";
        EXPECT_NEAR(m.scaleX, m.scaleY, 0.01) << "text is not distorted";
        if (!c.shrinks) {
            EXPECT_EQ(l.PageWidth, before.PageWidth);
            EXPECT_EQ(l.FirstPageBody, before.FirstPageBody);
            continue;
        }
        EXPECT_EQ(l.FirstPageBody.right, c.contentWidth);
        EXPECT_GT(l.OtherPageBody.bottom - l.OtherPageBody.top,
                  before.OtherPageBody.bottom - before.OtherPageBody.top)
            << "more rows fit on a page";
        EXPECT_NEAR(static_cast<double>(l.FirstPageBody.top) / l.PageHeight,
                    static_cast<double>(before.FirstPageBody.top) / before.PageHeight, 0.002);
    }
}

TEST(PrintLayoutTest, HeaderValueColumn) {
    EXPECT_EQ(HeaderValueColumn({200, 50, 80}, {false, true, true}, 7), 87);
    EXPECT_EQ(HeaderValueColumn({200}, {false}, 7), 0);
    EXPECT_EQ(HeaderValueColumn({}, {}, 7), 0);
}

}  // namespace
