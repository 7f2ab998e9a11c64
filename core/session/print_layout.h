// Page layout arithmetic of a printing screen.
#ifndef QUENTA_CORE_SESSION_PRINT_LAYOUT_H
#define QUENTA_CORE_SESSION_PRINT_LAYOUT_H

#include <cstdint>
#include <vector>

struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PrintRect&) const = default;
};

// What the printer reports (device pixels).
struct PrinterMetrics {
    int horzRes = 0;  // printable width
    int vertRes = 0;  // printable height
    int ppiX = 0;
    int ppiY = 0;
    int physWidth = 0;
    int physHeight = 0;
    int offsetX = 0;  // unprintable left edge
    int offsetY = 0;  // unprintable top edge
};

// Page margins in thousandths of an inch: left, top, right, bottom.
struct PageMargins {
    int left = 787;
    int top = 787;
    int right = 787;
    int bottom = 787;
};

struct PrintLayout {
    int PageWidth = 0;  // logical units = screen pixels
    int PageHeight = 0;
    int DeviceWidth = 0;  // printer pixels
    int DeviceHeight = 0;
    int OriginX = 0;  // viewport origin in printer pixels
    int OriginY = 0;
    // Pixels of the context drawn on per printer pixel: 1 on the printer,
    // the preview's bitmap size over the page's size on a preview.
    double DeviceScaleX = 1.0;
    double DeviceScaleY = 1.0;
    PrintRect FirstPageBody;
    PrintRect OtherPageBody;
};

// Steps 1-5: page, device size and origin; the bodies are left empty.
PrintLayout ComputePageMapping(const PrinterMetrics& printer, int screenPpiX, int screenPpiY,
                               const PageMargins& margins = {});

// The context drawn on is `contextWidth` x `contextHeight` pixels for a page
// of `pageWidth` x `pageHeight` printer pixels (a preview draws on a bitmap
// of the zoomed page). Sizes that are not positive leave the scale at 1.
void SetContextScale(PrintLayout& layout, int contextWidth, int contextHeight, int pageWidth, int pageHeight);

// User scale and device origin that put logical (screen-pixel) units on the context.
struct PrintMapping {
    double scaleX = 1.0;
    double scaleY = 1.0;
    int originX = 0;
    int originY = 0;
};
PrintMapping MappingOf(const PrintLayout& layout);

// Step 6: the two body rectangles from the line height in logical units.
void ComputePageBodies(PrintLayout& layout, int lineHeight, int firstHeaderLines, int firstFooterHeight,
                       int otherHeaderLines, int otherFooterHeight);

// A printout `contentWidth` logical units wide on a narrower page is drawn
// smaller as a whole: page and bodies grow by the width's ratio (so more rows
// fit on a page), the mapping onto the device shrinks by it. A printout that
// fits is left as it is.
void FitContentWidth(PrintLayout& layout, int contentWidth);

// Left edge of the value column of a printout header: one character right of
// the widest label among lines that have a value (0 when none has).
int HeaderValueColumn(const std::vector<int>& labelWidths, const std::vector<bool>& hasValue, int charWidth);

#endif
