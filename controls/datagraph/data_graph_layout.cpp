#include <algorithm>

#include "controls/datagraph/data_graph_model.h"

std::int32_t CDataGraphModel::MinPaneHeight() const {
    return std::max(2 * TextHeight + 16, 100);
}

const std::vector<CGraphColumn>& CDataGraphModel::CurrentColumns() const {
    return GraphColumnsCurrent ? GraphColumns : TableColumns;
}

std::int32_t CDataGraphModel::MinColumnWidth(int column) const {
    switch (column) {
        case 0:
            return 10 * AvgCharWidth;
        case 1:
            return 5 * AvgCharWidth;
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
    HeaderItemWidths.clear();
    const std::vector<CGraphColumn>& columns = CurrentColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int col = static_cast<int>(i);
        const std::int64_t w = columns[i].GetWidth();
        std::int64_t width = ColumnExtra(col) + (w >= 0 ? w : -w * AvgCharWidth);
        if (GraphColumnsCurrent) width = std::max<std::int64_t>(width, MinColumnWidth(col));
        HeaderItemWidths.push_back(static_cast<std::int32_t>(std::min<std::int64_t>(width, 1 << 24)));
    }
}

void CDataGraphModel::WindowCreated(std::int32_t cx, std::int32_t cy) {
    WindowExists = true;
    ClientCx = cx;
    ClientCy = cy;
    RebuildHeader();
    SetMode(ModeWord);
}

void CDataGraphModel::Resize(std::int32_t cx, std::int32_t cy) {
    ClientCx = std::max(cx, 0);
    ClientCy = std::max(cy, 0);
    Layout();
}

std::int64_t CDataGraphModel::AvailableHeight() const {
    return std::int64_t{ClientCy} - HeaderHeight() - AxisHeight - CyHScroll;
}

// The rows' page leaves room for a horizontal bar whether or not it shows, so
// that a bar appearing never hides the last row.
std::int64_t CDataGraphModel::RowsAreaHeight() const {
    return AvailableHeight();
}

CTRL_RECT CDataGraphModel::BodyRect() const {
    CTRL_RECT r{0, HeaderHeight(), ClientCx - (VBar.visible ? CxVScroll : 0),
                ClientCy - (HBar.visible ? CyHScroll : 0)};
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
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
    std::vector<std::int64_t> edges{std::int64_t{body.left} - HBar.pos};
    for (std::int32_t w : HeaderItemWidths) edges.push_back(edges.back() + w);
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
    if (!WindowExists) return;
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
        RowHeightPx = std::max(TextHeight, 16) + 4;
    }
    std::int64_t contentWidth = 0;
    for (std::int32_t w : HeaderItemWidths) contentWidth += w;
    auto contentHeight = [&] { return std::int64_t{shown} * RowHeightPx; };

    HBar.visible = contentWidth > ClientCx;
    VBar.visible = HeaderHeight() + contentHeight() + AxisHeight + (HBar.visible ? CyHScroll : 0) > ClientCy;
    if (VBar.visible && contentWidth > ClientCx - CxVScroll) HBar.visible = true;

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
    if (VBar.visible) {
        FirstVisibleRow = std::clamp(FirstVisibleRow, 0, std::max(shown - 1, 0));
        while (std::int64_t{FirstVisibleRow} * RowHeightPx + page > height && FirstVisibleRow > 0)
            --FirstVisibleRow;
    } else {
        FirstVisibleRow = 0;
    }
    VBar.range = static_cast<std::int32_t>(std::max<std::int64_t>(height - 1, 0));
    VBar.page = static_cast<std::int32_t>(page);
    VBar.pos = static_cast<std::int32_t>(std::int64_t{FirstVisibleRow} * RowHeightPx);
    const std::int32_t barBottom = ClientCy - (HBar.visible ? CyHScroll : 0);
    VBar.rect = {ClientCx - CxVScroll, 0, ClientCx, barBottom};

    HBar.range = static_cast<std::int32_t>(std::max<std::int64_t>(contentWidth - 1, 0));
    HBar.page = std::max(ClientCx - (VBar.visible ? CxVScroll : 0), 0);
    ClampHScroll();
    HBar.rect = {0, ClientCy - CyHScroll, ClientCx - (VBar.visible ? CxVScroll : 0), ClientCy};

    PlaceRangeChildren();
    Header.visible = true;
    Header.rect = {-HBar.pos, 0, ClientCx, HeaderHeight()};
    Host->ChildrenChanged();
    Host->Invalidate();
}

void CDataGraphModel::ClampHScroll() {
    if (!HBar.visible) {
        HBar.pos = 0;
        return;
    }
    const std::int64_t end = std::int64_t{HBar.range} - HBar.page + 1;
    HBar.pos =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(HBar.pos, 0, std::max<std::int64_t>(end, 0)));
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
    const std::int32_t w0 = HeaderItemWidths.size() > 0 ? HeaderItemWidths[0] : 0;
    const std::int32_t w1 = HeaderItemWidths.size() > 1 ? HeaderItemWidths[1] : 0;
    const std::int32_t colLeft = w0 - HBar.pos;
    const std::int32_t spinWidth = std::max(2 * AvgCharWidth, MinSpinWidth);
    const std::int32_t editHeight = std::max(TextHeight + 4, MinEditHeight);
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
    const std::int32_t boxHeight = std::max(TextHeight + 8, MinBoxHeight);
    const std::int32_t boxTop = axisTop + (AxisHeight - boxHeight) / 2;
    Combo.rect = {0, boxTop, 20 * AvgCharWidth, boxTop + boxHeight};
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
    const std::int64_t end = std::int64_t{HBar.range} - HBar.page + 1;
    std::int64_t pos = HBar.pos;
    switch (code) {
        case SB_LINEUP:
            pos -= AvgCharWidth;
            break;
        case SB_LINEDOWN:
            pos += AvgCharWidth;
            break;
        case SB_PAGEUP:
            pos -= HBar.page;
            break;
        case SB_PAGEDOWN:
            pos += HBar.page;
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
    HBar.pos = static_cast<std::int32_t>(std::clamp<std::int64_t>(pos, 0, std::max<std::int64_t>(end, 0)));
    Layout();
    return true;
}

void CDataGraphModel::OnVScroll(int code, std::int32_t thumb) {
    ScrollV(code, thumb);
}

void CDataGraphModel::OnHScroll(int code, std::int32_t thumb) {
    ScrollH(code, thumb);
}
