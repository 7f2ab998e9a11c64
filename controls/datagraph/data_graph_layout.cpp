/*
 * Computes the control's geometry: row height, visible panes, scroll bars, column widths and the
 * places of the range set-up children. Layout is the centre and works in a fixed order, since the
 * bars depend on row height and column widths, and the children on the scroll positions. Scrolling
 * and resizing change their own state and then call it; it does nothing before WindowCreated.
 * LiveParts uses the kept name layouts to find what a data update has to repaint.
 */
#include <algorithm>

#include "controls/datagraph/data_graph_model.h"

using namespace win;

std::int32_t CDataGraphModel::MinPaneHeight() const {
    return std::max(2 * m_nTextHeight + 16, 100);
}

const std::vector<CGraphColumn>& CDataGraphModel::CurrentColumns() const {
    return m_bGraphColumnsCurrent ? m_GraphColumns : m_TableColumns;
}

// The spin part of column 1 must match spinWidth in PlaceRangeChildren, or the edit there becomes
// narrower than its widest measured text.
std::int32_t CDataGraphModel::MinColumnWidth(int column) const {
    switch (column) {
        case 0:
            return 10 * m_nAvgCharWidth;
        case 1:
            // Range set-up puts an edit and its spin button in this column.
            return std::max(5 * m_nAvgCharWidth,
                            RangeEditWidth() + std::max(2 * m_nAvgCharWidth, m_nMinSpinWidth));
        case 2:
            return 200;
        default:
            return 0;
    }
}

std::int32_t CDataGraphModel::RangeEditWidth() const {
    std::int32_t width = 0;
    for (const CGraphItem& item : m_Items) {
        if (item.IsState()) continue;
        const CValueFormat& f = item.m_Format;
        for (std::uint32_t raw : {f.m_nLowest, f.m_nHighest, f.m_nBottom, f.m_nTop})
            width = std::max(width, m_pHost->EditWidthFor(ValueText(item.m_nId, raw)));
    }
    return width;
}

// The part of a header width that is not stored with the column. RebuildHeader passes it in and
// OnHeaderEndTrack takes it off again, so both must get the same figure.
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
                                                 m_bGraphColumnsCurrent ? MinColumnWidth(col) : 0));
    }
}

// Gives the last graph column the width it wants or the room that is left, but at least its
// minimum. In a client width of 800, with a bar of 16 and other columns of 250, a wanted 600
// becomes 534. The stored width stays, so a wider window lets the column grow back.
void CDataGraphModel::FitPlotColumn(bool vBar) {
    if (m_HeaderWidths.empty() || m_HeaderWidths.size() != m_GraphColumns.size()) return;
    const std::size_t last = m_HeaderWidths.size() - 1;
    const int col = static_cast<int>(last);
    std::int64_t room = std::int64_t{m_nClientCx} - (vBar ? m_nCxVScroll : 0);
    for (std::size_t i = 0; i < last; ++i) room -= m_HeaderWidths[i];
    const std::int32_t wanted =
        HeaderItemWidth(m_GraphColumns[last].GetWidth(), ColumnExtra(col), MinColumnWidth(col));
    m_HeaderWidths[last] = static_cast<std::int32_t>(
        std::max<std::int64_t>(std::min<std::int64_t>(wanted, room), MinColumnWidth(col)));
}

void CDataGraphModel::WindowCreated(std::int32_t cx, std::int32_t cy) {
    m_bWindowExists = true;
    m_nClientCx = cx;
    m_nClientCy = cy;
    RebuildHeader();
    SetMode(m_nMode);
}

void CDataGraphModel::Resize(std::int32_t cx, std::int32_t cy) {
    SetClientSize(cx, cy);
    Layout();
}

std::int64_t CDataGraphModel::AvailableHeight() const {
    return std::int64_t{m_nClientCy} - HeaderHeight() - m_nAxisHeight - m_nCyHScroll;
}

// The rows' page leaves room for a horizontal bar whether or not it shows, so
// that a bar appearing never hides the last row.
std::int64_t CDataGraphModel::RowsAreaHeight() const {
    return AvailableHeight();
}

int CDataGraphModel::DrawnRowCount() const {
    const int remaining = std::max(ShownCount() - m_nFirstVisibleRow, 0);
    if (IsGraphView()) return std::min(m_nVisiblePanes, remaining);
    const CTRL_RECT body = BodyRect();
    const int fit = std::max(body.Height() / std::max(m_nRowHeight, 1), 1);
    return std::min(fit, remaining);
}

// Lists the rectangles that change with the data, clipped to the body. In the table these are the
// columns after the first; in the graph view they are the plot and, for each pane, the part of
// column 0 below the name, while column 1 is left out.
std::vector<CTRL_RECT> CDataGraphModel::LiveParts() const {
    const CTRL_RECT body = BodyRect();
    // Column boundaries in client coordinates, shifted by the scroll position: with body.left 0,
    // widths 100 and 50 at position 30 give -30, 70 and 120.
    std::vector<std::int64_t> edges{std::int64_t{body.left} - m_HBar.pos};
    for (std::int32_t w : m_HeaderWidths) edges.push_back(edges.back() + w);
    const std::int64_t rowsBottom = std::int64_t{body.top} + std::int64_t{DrawnRowCount()} * m_nRowHeight;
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
        // The names stay: only the lines below them change.
        std::int64_t top = body.top;
        for (int row = m_nFirstVisibleRow; top < rowsBottom; ++row, top += m_nRowHeight) {
            const int index = RowToItem(row);
            const CGraphItem* item = index < 0 ? nullptr : &m_Items[static_cast<std::size_t>(index)];
            const NameLayout* name = item ? FindNameLayout(item->m_nId) : nullptr;
            // Laid out where the row is now, as the painter lays it out.
            const std::int64_t left =
                edge(0) + ((item && (item->m_nFlags & GRAPH_FLAG_NOICON)) ? 0 : DG_ICON_COLUMN) + 4;
            // The kept name can stay only if it was laid out at this very place with the same text
            // and text height; otherwise the cell is listed from the row's top.
            const bool placed = name != nullptr && name->area.left == left &&
                                name->area.right == edge(1) - 4 && name->area.top == top + 6 &&
                                name->area.bottom == top + m_nRowHeight &&
                                name->textHeight == m_nTextHeight && name->name == item->m_strName;
            add(edge(0), placed ? NameBottom(*name) : top, edge(1), top + m_nRowHeight);
        }
        add(edge(2), body.top, edge(3), rowsBottom);
    } else {
        add(edge(1), body.top, edges.back(), rowsBottom);
    }
    return parts;
}

const CDataGraphModel::NameLayout* CDataGraphModel::FindNameLayout(std::uint32_t itemId) const {
    const auto it = m_NameLayouts.find(itemId);
    return it == m_NameLayouts.end() ? nullptr : &it->second;
}

void CDataGraphModel::KeepNameLayout(std::uint32_t itemId, NameLayout layout) const {
    m_NameLayouts[itemId] = std::move(layout);
}

// Bottom of the name lines that fit above one more text line and a margin of 8. With text 16 high,
// an area bottom of 120 and a name from 6 to 118, the limit is 96, so (96 - 6) / 16 = 5 lines end
// at 86.
std::int32_t CDataGraphModel::NameBottom(const NameLayout& layout) {
    const std::int32_t th = std::max(layout.textHeight, 1);
    const std::int32_t limit = layout.area.bottom - layout.textHeight - 8;
    if (layout.rect.bottom <= limit) return layout.rect.bottom;
    return layout.rect.top + std::max((limit - layout.rect.top) / th, 0) * th;
}

// Moves the first visible row only when the cursor lies outside the page. With 5 rows from row 0
// and the cursor on 7, bottom alignment makes row 3 the first, so that 7 is the last; otherwise 7
// itself comes to the top.
void CDataGraphModel::KeepCursorInSight(bool bottomAligned) {
    const std::int64_t rows = std::max<std::int64_t>(RowsAreaHeight() / std::max(m_nRowHeight, 1), 1);
    if (m_nCursorRow < 0) m_nCursorRow = 0;
    if (m_nCursorRow < m_nFirstVisibleRow) {
        m_nFirstVisibleRow = m_nCursorRow;
    } else if (m_nCursorRow >= m_nFirstVisibleRow + rows) {
        m_nFirstVisibleRow = bottomAligned ? static_cast<int>(m_nCursorRow - rows + 1) : m_nCursorRow;
    }
}

void CDataGraphModel::Layout(bool viewChanged) {
    if (!m_bWindowExists) return;
    // Typed bounds go in first, since PlaceRangeChildren below overwrites the edit texts. A commit
    // runs Layout again from ApplyBound; this ends because CommitEdit clears the edit's modified
    // flag before it applies the value.
    if (State() == DGM_RANGE) CommitAll();
    const int shown = ShownCount();
    const std::int64_t available = AvailableHeight();
    const bool graph = IsGraphView();
    // In the graph view this height is provisional: it serves the bar decisions, and the pane loop
    // below replaces it. In the table it is final.
    if (graph) {
        const int n = std::min(m_nPanes, shown);
        m_nRowHeight = n > 0
                           ? static_cast<std::int32_t>(std::max<std::int64_t>(MinPaneHeight(), available / n))
                           : MinPaneHeight();
    } else {
        m_nRowHeight = std::max(m_nTextHeight, 16) + 4;
    }
    auto contentHeight = [&] { return std::int64_t{shown} * m_nRowHeight; };
    if (graph && m_bGraphColumnsCurrent)
        FitPlotColumn(HeaderHeight() + contentHeight() + m_nAxisHeight > m_nClientCy);
    std::int64_t contentWidth = 0;
    for (std::int32_t w : m_HeaderWidths) contentWidth += w;

    // Each bar takes room from the other direction: a horizontal bar can force a vertical one, and
    // a vertical bar can make contents that just fitted need a horizontal one.
    m_HBar.visible = contentWidth > m_nClientCx;
    m_VBar.visible =
        HeaderHeight() + contentHeight() + m_nAxisHeight + (m_HBar.visible ? m_nCyHScroll : 0) > m_nClientCy;
    if (m_VBar.visible && contentWidth > m_nClientCx - m_nCxVScroll) m_HBar.visible = true;

    if (graph) {
        m_nVisiblePanes = m_nPanes;
        std::int64_t h = available / m_nVisiblePanes;
        // Drops panes until each is taller than the minimum: with 350 available, a minimum of 100
        // and 4 panes, 87 is too low and 3 panes of 116 remain. A single pane keeps the minimum
        // even if the window is lower.
        while (h <= MinPaneHeight() && m_nVisiblePanes > 1) {
            --m_nVisiblePanes;
            h = available / m_nVisiblePanes;
        }
        if (m_nVisiblePanes == 1) h = std::max<std::int64_t>(h, MinPaneHeight());
        m_nRowHeight = static_cast<std::int32_t>(std::max<std::int64_t>(h, 1));
    }
    // Has to wait for the final row height, which decides how many rows make a page.
    if (viewChanged) KeepCursorInSight(true);

    // Vertical bar in pixels over the rows.
    const std::int64_t height = contentHeight();
    const std::int64_t page = std::max<std::int64_t>(m_nRowHeight, RowsAreaHeight());
    if (m_VBar.visible) {
        m_nFirstVisibleRow = std::clamp(m_nFirstVisibleRow, 0, std::max(shown - 1, 0));
        // Pulls the view back so that no blank space follows the last row: 10 rows of 100, a page
        // of 400 and first row 8 go back to row 6, as 600 + 400 = 1000.
        while (std::int64_t{m_nFirstVisibleRow} * m_nRowHeight + page > height && m_nFirstVisibleRow > 0)
            --m_nFirstVisibleRow;
    } else {
        m_nFirstVisibleRow = 0;
    }
    m_VBar.range = static_cast<std::int32_t>(std::max<std::int64_t>(height - 1, 0));
    m_VBar.page = static_cast<std::int32_t>(page);
    m_VBar.pos = static_cast<std::int32_t>(std::int64_t{m_nFirstVisibleRow} * m_nRowHeight);
    const std::int32_t barBottom = m_nClientCy - (m_HBar.visible ? m_nCyHScroll : 0);
    m_VBar.rect = {m_nClientCx - m_nCxVScroll, 0, m_nClientCx, barBottom};

    m_HBar.range = static_cast<std::int32_t>(std::max<std::int64_t>(contentWidth - 1, 0));
    m_HBar.page = std::max(m_nClientCx - (m_VBar.visible ? m_nCxVScroll : 0), 0);
    // Needs the new range and page, and the header and range children placed below use the clamped
    // position.
    ClampHScroll();
    m_HBar.rect = {0, m_nClientCy - m_nCyHScroll, m_nClientCx - (m_VBar.visible ? m_nCxVScroll : 0),
                   m_nClientCy};

    PlaceRangeChildren();
    m_Header.visible = true;
    m_Header.rect = {-m_HBar.pos, 0, m_nClientCx, HeaderHeight()};
    m_pHost->ChildrenChanged();
    m_pHost->Invalidate();
}

void CDataGraphModel::ClampHScroll() {
    if (!m_HBar.visible) {
        m_HBar.pos = 0;
        return;
    }
    // Largest scroll position: contents 1000 wide in a page of 600 give 999 - 600 + 1 = 400.
    const std::int64_t end = std::int64_t{m_HBar.range} - m_HBar.page + 1;
    m_HBar.pos =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(m_HBar.pos, 0, std::max<std::int64_t>(end, 0)));
}

// Pane k owns edits and spins 2k (top) and 2k + 1 (bottom); OnSpin and ApplyBound tell the two
// bounds apart by this parity.
void CDataGraphModel::PlaceRangeChildren() {
    const bool range = State() == DGM_RANGE && IsGraphView();
    // Hidden first, so that children of state items or of panes that are gone do not linger from
    // an earlier layout.
    for (int n = 0; n < DG_RANGE_EDITS; ++n) {
        m_Edits[static_cast<std::size_t>(n)].visible = false;
        m_Spins[static_cast<std::size_t>(n)].visible = false;
    }
    m_Combo.visible = false;
    if (!range) return;
    const int shown = ShownCount();
    const std::int32_t w0 = m_HeaderWidths.size() > 0 ? m_HeaderWidths[0] : 0;
    const std::int32_t w1 = m_HeaderWidths.size() > 1 ? m_HeaderWidths[1] : 0;
    const std::int32_t colLeft = w0 - m_HBar.pos;
    const std::int32_t spinWidth = std::max(2 * m_nAvgCharWidth, m_nMinSpinWidth);
    const std::int32_t editHeight = std::max(m_nTextHeight + 4, m_nMinEditHeight);
    int drawn = 0;
    for (int k = 0; k < m_nVisiblePanes && m_nFirstVisibleRow + k < shown; ++k) {
        ++drawn;
        const int itemIndex = RowToItem(m_nFirstVisibleRow + k);
        const CGraphItem& item = m_Items[static_cast<std::size_t>(itemIndex)];
        const std::int32_t paneTop = HeaderHeight() + k * m_nRowHeight;
        const std::int32_t paneBottom = paneTop + m_nRowHeight;
        DG_EDIT& top = m_Edits[static_cast<std::size_t>(2 * k)];
        DG_EDIT& bottom = m_Edits[static_cast<std::size_t>(2 * k + 1)];
        DG_SPIN& topSpin = m_Spins[static_cast<std::size_t>(2 * k)];
        DG_SPIN& bottomSpin = m_Spins[static_cast<std::size_t>(2 * k + 1)];
        top.itemId = item.m_nId;
        bottom.itemId = item.m_nId;
        if (item.IsState()) continue;
        const CValueFormat& f = item.m_Format;
        top.visible = bottom.visible = topSpin.visible = bottomSpin.visible = true;
        top.rect = {colLeft, paneTop + 4, colLeft + w1 - spinWidth, paneTop + 4 + editHeight};
        topSpin.rect = {top.rect.right, top.rect.top, colLeft + w1, top.rect.bottom};
        bottom.rect = {colLeft, paneBottom - 4 - editHeight, colLeft + w1 - spinWidth, paneBottom - 4};
        bottomSpin.rect = {bottom.rect.right, bottom.rect.top, colLeft + w1, bottom.rect.bottom};
        top.text = ValueText(item.m_nId, f.m_nTop);
        top.modified = false;
        bottom.text = ValueText(item.m_nId, f.m_nBottom);
        bottom.modified = false;
        topSpin.min = f.m_nBottom;
        topSpin.max = f.m_nHighest;
        bottomSpin.min = f.m_nLowest;
        bottomSpin.max = f.m_nTop;
    }
    m_Combo.visible = true;
    m_Combo.selection = m_nRangeIndex;
    // The axis follows the last drawn pane, so with fewer items the combo moves up with it. It is
    // centred there: a box of 24 in an axis of 40 starts 8 below the axis top.
    const std::int32_t axisTop = HeaderHeight() + drawn * m_nRowHeight;
    const std::int32_t boxHeight = std::max(m_nTextHeight + 8, m_nMinBoxHeight);
    const std::int32_t boxTop = axisTop + (m_nAxisHeight - boxHeight) / 2;
    m_Combo.rect = {0, boxTop, 20 * m_nAvgCharWidth, boxTop + boxHeight};
}

// Reckons in pixels over the rows and turns the result into a row. With 10 rows of 100 and a page
// of 450, bottomRow is 550 / 100 = 5. Other codes leave the view untouched.
void CDataGraphModel::ScrollV(int code, std::int32_t thumb) {
    const int shown = ShownCount();
    const std::int64_t rh = std::max(m_nRowHeight, 1);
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
            if (m_nFirstVisibleRow > 0) --m_nFirstVisibleRow;
            break;
        case SB_LINEDOWN:
            if (std::int64_t{m_nFirstVisibleRow} * rh + page < height) ++m_nFirstVisibleRow;
            break;
        case SB_PAGEUP:
            m_nFirstVisibleRow = rowAtPixel(std::int64_t{m_nFirstVisibleRow} * rh - page);
            break;
        case SB_PAGEDOWN:
            // From row 0 with rows of 100 and a page of 450 this lands on pixel 450, row 4, so the
            // row cut off at the bottom comes to the top.
            m_nFirstVisibleRow = rowAtPixel(std::int64_t{m_nFirstVisibleRow} * rh + page);
            break;
        case SB_THUMBPOSITION:
            m_nFirstVisibleRow = rowAtPixel(thumb);
            break;
        case SB_TOP:
            m_nFirstVisibleRow = 0;
            break;
        case SB_BOTTOM:
            m_nFirstVisibleRow = bottomRow;
            break;
        default:
            return;
    }
    Layout();
}

bool CDataGraphModel::ScrollH(int code, std::int32_t thumb) {
    if (!ScrollHTo(code, thumb, std::int64_t{m_HBar.range} - m_HBar.page + 1)) return false;
    Layout();
    return true;
}

void CDataGraphModel::OnVScroll(int code, std::int32_t thumb) {
    ScrollV(code, thumb);
}

void CDataGraphModel::OnHScroll(int code, std::int32_t thumb) {
    ScrollH(code, thumb);
}
