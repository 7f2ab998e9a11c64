// Drawing of the data list and graph control: table rows, graph panes with
// their scales and traces, the time axis, and printed pages.
#ifndef QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_PAINTER_H
#define QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_PAINTER_H

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "controls/datagraph/data_graph_model.h"
#include "controls/datagraph/graph_canvas.h"

struct GRAPH_LABEL {
    std::int32_t y = -1;  // -1: empty
    std::string text;
};
using GraphLabels = std::array<GRAPH_LABEL, 32>;

// Sizes that differ between the screen and a printer.
struct DG_METRICS {
    std::int32_t textHeight = 16;
    std::int32_t rowHeight = 20;
    std::int32_t axisHeight = 0;
};

// Rows of each printed page, [first, end): a page takes rows while the fixed
// height and the rows stay below the page's height; every page takes at
// least one row, so a row taller than a page still makes progress.
std::vector<std::pair<int, int>> PaginateRows(int rows, std::int64_t rowHeight, std::int64_t fixedHeight,
                                              std::int64_t firstPageHeight, std::int64_t otherPageHeight);

class CDataGraphPainter {
public:
    CDataGraphPainter(CDataGraphModel& model, IGraphCanvas& canvas, const DG_METRICS& metrics, bool printing);

    // Column widths other than the header's (a printout's).
    void SetColumnWidths(std::vector<std::int32_t> widths) { m_Widths = std::move(widths); }
    // The whole client area of the window.
    void PaintWindow();
    // Shown rows [firstRow, endRow) from `top`, with the row's left at `left`; returns the bottom.
    std::int32_t DrawRows(int firstRow, int endRow, std::int32_t left, std::int32_t top);
    void DrawTableRow(int item, bool cursor, const CTRL_RECT& row);
    void DrawGraphRow(int item, bool cursor, const CTRL_RECT& row, bool firstOnPage);
    void DrawTimeAxis(const CTRL_RECT& axis);
    void DrawTableHeader(std::int32_t left, std::int32_t top);
    // The plot of one item: labels for the scale column and the trigger y.
    void DrawGraphPane(const CTRL_RECT& plot, const CGraphItem& item, GraphLabels& labels,
                       std::int32_t* triggerY);
    void DrawDashedHLine(std::int32_t from, std::int32_t to, std::int32_t y, CTRL_COLOR color);
    void DrawDashedVLine(std::int32_t from, std::int32_t to, std::int32_t x, CTRL_COLOR color);

    // Value to y and time to x in a plot.
    static std::int32_t ValueY(const CTRL_RECT& plot, const CValueFormat& format, std::int64_t value);
    std::int32_t TimeX(const CTRL_RECT& plot, std::int64_t time) const;

private:
    void DrawNameAndValues(const CGraphItem& item, const CTRL_RECT& row, std::int32_t w0, bool icon,
                           CTRL_COLOR bg, CTRL_COLOR fg);
    void DrawTrace(const CTRL_RECT& plot, const CGraphItem& item, CSampleCursor* set, int penWidth);
    void Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

    CDataGraphModel& m_Model;
    IGraphCanvas& m_Canvas;
    DG_METRICS m_Metrics;
    bool m_bPrinting;
    std::vector<std::int32_t> m_Widths;
};

#endif
