/*
 * Works out where a page's content lies on the paper and how screen-pixel units map to the device.
 * ComputePageMapping comes first; ComputePageBodies uses its page size, and FitContentWidth then
 * enlarges page and bodies together. MappingOf reads the result, including any scale from
 * SetContextScale, so it belongs last.
 */
#include "core/session/print_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

// Rounds halves away from zero: 4016 printer pixels at 600 per inch become 643 screen pixels at 96
// (642.56).
int ScaleRounded(int value, int numerator, int denominator) {
    if (denominator <= 0) return 0;
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const std::int64_t half = denominator / 2;
    const std::int64_t q = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(q);
}

int MarginPixels(int thousandths, int ppi) {
    return static_cast<int>(static_cast<std::int64_t>(thousandths) * ppi / 1000);
}

}  // namespace

PrintLayout ComputePageMapping(const PrinterMetrics& p, int screenPpiX, int screenPpiY,
                               const PageMargins& m) {
    // What remains of the paper after the printable width and the left edge; never negative, even
    // if the reported sizes disagree.
    const int unprintableRight = std::max(0, p.physWidth - p.horzRes - p.offsetX);
    const int unprintableBottom = std::max(0, p.physHeight - p.vertRes - p.offsetY);
    // A margin is at least as wide as the edge the printer cannot reach. 787 thousandths at 600
    // pixels per inch are 472 pixels.
    const int left = std::max(MarginPixels(m.left, p.ppiX), p.offsetX);
    const int right = std::max(MarginPixels(m.right, p.ppiX), unprintableRight);
    const int top = std::max(MarginPixels(m.top, p.ppiY), p.offsetY);
    const int bottom = std::max(MarginPixels(m.bottom, p.ppiY), unprintableBottom);

    PrintLayout l;
    l.DeviceWidth = p.physWidth - left - right;
    l.DeviceHeight = p.physHeight - top - bottom;
    l.PageWidth = ScaleRounded(l.DeviceWidth, screenPpiX, p.ppiX);
    l.PageHeight = ScaleRounded(l.DeviceHeight, screenPpiY, p.ppiY);
    // Measured from the corner of the printable area, not of the paper: margin 472 with offset 100
    // gives 372.
    l.OriginX = left - p.offsetX;
    l.OriginY = top - p.offsetY;
    return l;
}

void SetContextScale(PrintLayout& l, int contextWidth, int contextHeight, int pageWidth, int pageHeight) {
    // Reset first, so that unusable sizes do not leave an earlier scale in place.
    l.DeviceScaleX = 1.0;
    l.DeviceScaleY = 1.0;
    if (contextWidth <= 0 || contextHeight <= 0 || pageWidth <= 0 || pageHeight <= 0) return;
    l.DeviceScaleX = static_cast<double>(contextWidth) / pageWidth;
    l.DeviceScaleY = static_cast<double>(contextHeight) / pageHeight;
}

PrintMapping MappingOf(const PrintLayout& l) {
    PrintMapping m;
    if (l.PageWidth <= 0 || l.PageHeight <= 0) return m;
    m.scaleX = static_cast<double>(l.DeviceWidth) / l.PageWidth * l.DeviceScaleX;
    m.scaleY = static_cast<double>(l.DeviceHeight) / l.PageHeight * l.DeviceScaleY;
    // Adding 0.5 before the cast rounds to nearest, which works because ComputePageMapping never
    // yields a negative origin.
    m.originX = static_cast<int>(l.OriginX * l.DeviceScaleX + 0.5);
    m.originY = static_cast<int>(l.OriginY * l.DeviceScaleY + 0.5);
    return m;
}

void ComputePageBodies(PrintLayout& l, int lineHeight, int firstHeaderLines, int firstFooterHeight,
                       int otherHeaderLines, int otherFooterHeight) {
    // The extra line keeps one line height free below the header: 5 lines of 16 put the top at 96.
    l.FirstPageBody = {0, (firstHeaderLines + 1) * lineHeight, l.PageWidth, l.PageHeight - firstFooterHeight};
    l.OtherPageBody = {0, (otherHeaderLines + 1) * lineHeight, l.PageWidth, l.PageHeight - otherFooterHeight};
}

void FitContentWidth(PrintLayout& l, int contentWidth) {
    if (l.PageWidth <= 0 || contentWidth <= l.PageWidth) return;
    // Keeps the old width, since grow is still needed after PageWidth is overwritten.
    const int pageWidth = l.PageWidth;
    auto grow = [&](int v) { return ScaleRounded(v, contentWidth, pageWidth); };
    for (PrintRect* r : {&l.FirstPageBody, &l.OtherPageBody})
        *r = {grow(r->left), grow(r->top), grow(r->right), grow(r->bottom)};
    l.PageWidth = contentWidth;
    l.PageHeight = grow(l.PageHeight);
}

int HeaderValueColumn(const std::vector<int>& labelWidths, const std::vector<bool>& hasValue, int charWidth) {
    // Starts at -1 so that a line with a value but a zero-width label still counts and moves the
    // column by charWidth.
    int widest = -1;
    for (std::size_t i = 0; i < labelWidths.size() && i < hasValue.size(); ++i) {
        if (hasValue[i]) widest = std::max(widest, labelWidths[i]);
    }
    return widest < 0 ? 0 : widest + charWidth;
}
