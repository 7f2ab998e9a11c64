#include <algorithm>

#include "controls/datagraph/data_graph_model.h"

using namespace win;

std::int32_t CDataGraphModel::MinPaneHeight() const {
    return std::max(2 * m_nTextHeight + 16, 100);
}

const std::vector<CGraphColumn>& CDataGraphModel::CurrentColumns() const {
    return GraphColumnsCurrent ? GraphColumns : TableColumns;
}

std::int32_t CDataGraphModel::MinColumnWidth(int column) const {
    switch (column) {
        case 0:
            return 10 * m_nAvgCharWidth;
        case 1:
            return 5 * m_nAvgCharWidth;
        case 2:
            return 200;
        default:
            return 0;
    }
}

std::int32_t CDataGraphModel::ColumnExtra(int column) const {
    if (column != 0) return 12;
    const std::vector<CGraphColumn>& columns = CurrentColumns();
    if (!columns.empty() && (columns[0].GetContent() & COLUMN_CONTENT_NARROW) != 0) return 8;
    return 28;
}

void CDataGraphModel::RebuildHeader() {
    m_HeaderWidths.clear();
    const std::vector<CGraphColumn>& columns = CurrentColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int col = static_cast<int>(i);
        m_HeaderWidths.push_back(HeaderItemWidth(columns[i].GetWidth(), ColumnExtra(col),
                                                 GraphColumnsCurrent ? MinColumnWidth(col) : 0));
    }
}

void CDataGraphModel::WindowCreated(std::int32_t cx, std::int32_t cy) {
    m_bWindowExists = true;
    m_nClientCx = cx;
    m_nClientCy = cy;
    RebuildHeader();
    SetMode(ModeWord);
}

void CDataGraphModel::Resize(std::int32_t cx, std::int32_t cy) {
    SetClientSize(cx, cy);
    Layout();
}

std::int64_t CDataGraphModel::AvailableHeight() const {
    return std::int64_t{m_nClientCy} - HeaderHeight() - AxisHeight - m_nCyHScroll;
}

// The rows' page leaves room for a horizontal bar whether or not it shows, so
// that a bar appearing never hides the last row.
std::int64_t CDataGraphModel::RowsAreaHeight() const {
    return AvailableHeight();
}

int CDataGraphModel::DrawnRowCount() const {
    const int remaining = std::max(ShownCount() - FirstVisibleRow, 0);
    if (IsGraphView()) return std::min(VisiblePanes, remaining);
    const CTRL_RECT body = BodyRect();
    const int fit = std::max(body.Height() / std::max(RowHeightPx, 1), 1);
    return std::min(fit, remaining);
}

std::vector<CTRL_RECT> CDataGraphModel::LiveParts() const {
    const CTRL_RECT body = BodyRect();
    std::vector<std::int64_t> edges{std::int64_t{body.left} - m_HBar.pos};
    for (std::int32_t w : m_HeaderWidths) edges.push_back(edges.back() + w);
    const std::int64_t rowsBottom = std::int64_t{body.top} + std::int64_t{DrawnRowCount()} * RowHeightPx;
    std::vector<CTRL_RECT> parts;
    auto add = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
        const CTRL_RECT c{static_cast<std::int32_t>(std::max<std::int64_t>(l, body.left)),
                          static_cast<std::int32_t>(std::max<std::int64_t>(t, body.top)),
                          static_cast<std::int32_t>(std::min<std::int64_t>(r, body.right)),
                          static_cast<std::int32_t>(std::min<std::int64_t>(b, body.bottom))};
        if (c.right > c.left && c.bottom > c.top) parts.push_back(c);
    };
    auto edge = [&](std::size_t column) { return edges[std::min(column, edges.size() - 1)]; };
    if (IsGraphView()) {
        add(edge(0), body.top, edge(1), rowsBottom);
        add(edge(2), body.top, edge(3), rowsBottom);
        add(edge(0), rowsBottom, edges.back(), rowsBottom + AxisHeight);
    } else {
        add(edge(1), body.top, edges.back(), rowsBottom);
    }
    return parts;
}

void CDataGraphModel::KeepCursorInSight(bool bottomAligned) {
    const std::int64_t rows = std::max<std::int64_t>(RowsAreaHeight() / std::max(RowHeightPx, 1), 1);
    if (CursorRowNum < 0) CursorRowNum = 0;
    if (CursorRowNum < FirstVisibleRow) {
        FirstVisibleRow = CursorRowNum;
    } else if (CursorRowNum >= FirstVisibleRow + rows) {
        FirstVisibleRow = bottomAligned ? static_cast<int>(CursorRowNum - rows + 1) : CursorRowNum;
    }
}

void CDataGraphModel::Layout(bool viewChanged) {
    if (!m_bWindowExists) return;
    if (State() == DGM_RANGE) CommitAll();
    const int shown = ShownCount();
    const std::int64_t available = AvailableHeight();
    const bool graph = IsGraphView();
    if (graph) {
        const int n = std::min(Panes, shown);
        RowHeightPx = n > 0
                          ? static_cast<std::int32_t>(std::max<std::int64_t>(MinPaneHeight(), available / n))
                          : MinPaneHeight();
    } else {
        RowHeightPx = std::max(m_nTextHeight, 16) + 4;
    }
    std::int64_t contentWidth = 0;
    for (std::int32_t w : m_HeaderWidths) contentWidth += w;
    auto contentHeight = [&] { return std::int64_t{shown} * RowHeightPx; };

    m_HBar.visible = contentWidth > m_nClientCx;
    m_VBar.visible = HeaderHeight() + contentHeight() + AxisHeight + (m_HBar.visible ? m_nCyHScroll : 0) > m_nClientCy;
    if (m_VBar.visible && contentWidth > m_nClientCx - m_nCxVScroll) m_HBar.visible = true;

    if (graph) {
        VisiblePanes = Panes;
        std::int64_t h = available / VisiblePanes;
        while (h <= MinPaneHeight() && VisiblePanes > 1) {
            --VisiblePanes;
            h = available / VisiblePanes;
        }
        if (VisiblePanes == 1) h = std::max<std::int64_t>(h, MinPaneHeight());
        RowHeightPx = static_cast<std::int32_t>(std::max<std::int64_t>(h, 1));
    }
    if (viewChanged) KeepCursorInSight(true);

    // Vertical bar in pixels over the rows.
    const std::int64_t height = contentHeight();
    const std::int64_t page = std::max<std::int64_t>(RowHeightPx, RowsAreaHeight());
    if (m_VBar.visible) {
        FirstVisibleRow = std::clamp(FirstVisibleRow, 0, std::max(shown - 1, 0));
        while (std::int64_t{FirstVisibleRow} * RowHeightPx + page > height && FirstVisibleRow > 0)
            --FirstVisibleRow;
    } else {
        FirstVisibleRow = 0;
    }
    m_VBar.range = static_cast<std::int32_t>(std::max<std::int64_t>(height - 1, 0));
    m_VBar.page = static_cast<std::int32_t>(page);
    m_VBar.pos = static_cast<std::int32_t>(std::int64_t{FirstVisibleRow} * RowHeightPx);
    const std::int32_t barBottom = m_nClientCy - (m_HBar.visible ? m_nCyHScroll : 0);
    m_VBar.rect = {m_nClientCx - m_nCxVScroll, 0, m_nClientCx, barBottom};

    m_HBar.range = static_cast<std::int32_t>(std::max<std::int64_t>(contentWidth - 1, 0));
    m_HBar.page = std::max(m_nClientCx - (m_VBar.visible ? m_nCxVScroll : 0), 0);
    ClampHScroll();
    m_HBar.rect = {0, m_nClientCy - m_nCyHScroll, m_nClientCx - (m_VBar.visible ? m_nCxVScroll : 0), m_nClientCy};

    PlaceRangeChildren();
    m_Header.visible = true;
    m_Header.rect = {-m_HBar.pos, 0, m_nClientCx, HeaderHeight()};
    Host->ChildrenChanged();
    Host->Invalidate();
}

void CDataGraphModel::ClampHScroll() {
    if (!m_HBar.visible) {
        m_HBar.pos = 0;
        return;
    }
    const std::int64_t end = std::int64_t{m_HBar.range} - m_HBar.page + 1;
    m_HBar.pos =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(m_HBar.pos, 0, std::max<std::int64_t>(end, 0)));
}

void CDataGraphModel::PlaceRangeChildren() {
    const bool range = State() == DGM_RANGE && IsGraphView();
    for (int n = 0; n < DG_RANGE_EDITS; ++n) {
        Edits[static_cast<std::size_t>(n)].visible = false;
        Spins[static_cast<std::size_t>(n)].visible = false;
    }
    Combo.visible = false;
    if (!range) return;
    const int shown = ShownCount();
    const std::int32_t w0 = m_HeaderWidths.size() > 0 ? m_HeaderWidths[0] : 0;
    const std::int32_t w1 = m_HeaderWidths.size() > 1 ? m_HeaderWidths[1] : 0;
    const std::int32_t colLeft = w0 - m_HBar.pos;
    const std::int32_t spinWidth = std::max(2 * m_nAvgCharWidth, MinSpinWidth);
    const std::int32_t editHeight = std::max(m_nTextHeight + 4, MinEditHeight);
    int drawn = 0;
    for (int k = 0; k < VisiblePanes && FirstVisibleRow + k < shown; ++k) {
        ++drawn;
        const int itemIndex = RowToItem(FirstVisibleRow + k);
        const CGraphItem& item = GraphItems[static_cast<std::size_t>(itemIndex)];
        const std::int32_t paneTop = HeaderHeight() + k * RowHeightPx;
        const std::int32_t paneBottom = paneTop + RowHeightPx;
        DG_EDIT& top = Edits[static_cast<std::size_t>(2 * k)];
        DG_EDIT& bottom = Edits[static_cast<std::size_t>(2 * k + 1)];
        DG_SPIN& topSpin = Spins[static_cast<std::size_t>(2 * k)];
        DG_SPIN& bottomSpin = Spins[static_cast<std::size_t>(2 * k + 1)];
        top.itemId = item.Id;
        bottom.itemId = item.Id;
        if (item.IsState()) continue;
        const CValueFormat& f = item.Format;
        top.visible = bottom.visible = topSpin.visible = bottomSpin.visible = true;
        top.rect = {colLeft, paneTop + 4, colLeft + w1 - spinWidth, paneTop + 4 + editHeight};
        topSpin.rect = {top.rect.right, top.rect.top, colLeft + w1, top.rect.bottom};
        bottom.rect = {colLeft, paneBottom - 4 - editHeight, colLeft + w1 - spinWidth, paneBottom - 4};
        bottomSpin.rect = {bottom.rect.right, bottom.rect.top, colLeft + w1, bottom.rect.bottom};
        top.text = ValueText(item.Id, f.Top);
        top.modified = false;
        bottom.text = ValueText(item.Id, f.Bottom);
        bottom.modified = false;
        topSpin.min = f.Bottom;
        topSpin.max = f.Highest;
        bottomSpin.min = f.Lowest;
        bottomSpin.max = f.Top;
    }
    Combo.visible = true;
    Combo.selection = RangeIdx;
    const std::int32_t axisTop = HeaderHeight() + drawn * RowHeightPx;
    const std::int32_t boxHeight = std::max(m_nTextHeight + 8, MinBoxHeight);
    const std::int32_t boxTop = axisTop + (AxisHeight - boxHeight) / 2;
    Combo.rect = {0, boxTop, 20 * m_nAvgCharWidth, boxTop + boxHeight};
}

void CDataGraphModel::ScrollV(int code, std::int32_t thumb) {
    const int shown = ShownCount();
    const std::int64_t rh = std::max(RowHeightPx, 1);
    const std::int64_t height = std::int64_t{shown} * rh;
    const std::int64_t page = std::max<std::int64_t>(rh, RowsAreaHeight());
    // The last first row that the layout keeps: the page does not reach past the end.
    const int bottomRow = static_cast<int>(std::max<std::int64_t>((height - page) / rh, 0));
    auto rowAtPixel = [&](std::int64_t px) {
        if (px <= 0) return 0;
        if (px >= height) return bottomRow;
        return static_cast<int>(std::min<std::int64_t>(px / rh, bottomRow));
    };
    switch (code) {
        case SB_LINEUP:
            if (FirstVisibleRow > 0) --FirstVisibleRow;
            break;
        case SB_LINEDOWN:
            if (std::int64_t{FirstVisibleRow} * rh + page < height) ++FirstVisibleRow;
            break;
        case SB_PAGEUP:
            FirstVisibleRow = rowAtPixel(std::int64_t{FirstVisibleRow} * rh - page);
            break;
        case SB_PAGEDOWN:
            FirstVisibleRow = rowAtPixel(std::int64_t{FirstVisibleRow} * rh + page);
            break;
        case SB_THUMBPOSITION:
            FirstVisibleRow = rowAtPixel(thumb);
            break;
        case SB_TOP:
            FirstVisibleRow = 0;
            break;
        case SB_BOTTOM:
            FirstVisibleRow = bottomRow;
            break;
        default:
            return;
    }
    Layout();
}

bool CDataGraphModel::ScrollH(int code, std::int32_t thumb) {
    const std::int64_t end = std::int64_t{m_HBar.range} - m_HBar.page + 1;
    std::int64_t pos = m_HBar.pos;
    switch (code) {
        case SB_LINEUP:
            pos -= m_nAvgCharWidth;
            break;
        case SB_LINEDOWN:
            pos += m_nAvgCharWidth;
            break;
        case SB_PAGEUP:
            pos -= m_HBar.page;
            break;
        case SB_PAGEDOWN:
            pos += m_HBar.page;
            break;
        case SB_THUMBPOSITION:
            pos = thumb;
            break;
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            pos = end;
            break;
        default:
            return false;
    }
    m_HBar.pos = static_cast<std::int32_t>(std::clamp<std::int64_t>(pos, 0, std::max<std::int64_t>(end, 0)));
    Layout();
    return true;
}

void CDataGraphModel::OnVScroll(int code, std::int32_t thumb) {
    ScrollV(code, thumb);
}

void CDataGraphModel::OnHScroll(int code, std::int32_t thumb) {
    ScrollH(code, thumb);
}
