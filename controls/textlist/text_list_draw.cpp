// Painting and printing of the text list through the graph canvas.
#include <algorithm>

#include "controls/datagraph/graph_canvas.h"
#include "controls/textlist/text_list_model.h"

using namespace win;

void CTextListModel::DrawRows(IGraphCanvas& canvas, int first, int last, std::int32_t left, std::int32_t top,
                              std::int32_t width, bool printing) const {
    const CTRL_COLOR grid = CTRL_COLOR::Rgb(TL_GRID_COLOUR);
    const CTRL_RECT clip = canvas.GetClipBox();
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(m_Rows.size()));
    CTRL_RECT rect{left, top, left + width, top};
    for (int i = first; i < last; ++i) {
        rect.top = rect.bottom;
        rect.bottom = rect.top + RowHeight(i);
        // Rows are laid out downwards: nothing below the clip box can show.
        if (rect.top >= clip.bottom) break;
        if (rect.bottom <= clip.top) continue;
        const CListRow& row = m_Rows[static_cast<std::size_t>(i)];
        if (row.m_nKind == TL_ROW_GROUP) {
            canvas.SetTextColor(CTRL_COLOR::Sys(COLOR_BTNTEXT));
            canvas.SetBkColor(CTRL_COLOR::Sys(COLOR_BTNFACE));
            canvas.FillRect(rect, CTRL_COLOR::Sys(COLOR_BTNFACE));
            canvas.DrawEdge(rect, BDR_RAISEDINNER, BF_RECT);
            const CTRL_RECT text{rect.left + TL_CELL_INSET_X, rect.top + TL_CELL_INSET_Y,
                                 rect.right - TL_CELL_INSET_X, rect.bottom - TL_CELL_INSET_Y};
            canvas.DrawText(row.m_Cells.empty() ? std::string() : row.m_Cells[0], text,
                            DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            continue;
        }
        canvas.SetTextColor(CTRL_COLOR::Sys(COLOR_WINDOWTEXT));
        canvas.SetBkColor(CTRL_COLOR::Sys(COLOR_WINDOW));
        // On screen the body was just filled with this colour.
        if (printing) canvas.FillRect(rect, CTRL_COLOR::Sys(COLOR_WINDOW));
        // Filling may take the pen away: the grid sets it for each row.
        canvas.SetPen(grid, 1, PenStyle::kSolid);
        std::int32_t x = rect.left;
        for (std::size_t c = 0; c < m_Columns.size() && c < m_HeaderWidths.size(); ++c) {
            const std::int32_t w = m_HeaderWidths[c];
            const std::vector<TL_CELL_LAYOUT>& cells = m_Layouts[static_cast<std::size_t>(i)];
            if (x < clip.right && x + w > clip.left && c < cells.size() && !cells[c].lines.empty()) {
                const CTRL_RECT text{x + TL_CELL_INSET_X, rect.top + TL_CELL_INSET_Y, x + w - TL_CELL_INSET_X,
                                     rect.bottom - TL_CELL_INSET_Y};
                DrawCell(canvas, cells[c], text, m_Columns[c].GetTextFormat());
            }
            x += w;
            canvas.MoveTo(x - 1, rect.top);
            canvas.LineTo(x - 1, rect.bottom);
        }
        if (printing) {
            canvas.MoveTo(rect.left, rect.top);
            canvas.LineTo(rect.left, rect.bottom);
        }
        canvas.MoveTo(std::max(rect.left, clip.left), rect.bottom - 1);
        canvas.LineTo(std::min(rect.right, clip.right), rect.bottom - 1);
    }
}

// The kept lines one by one: the canvas neither wraps nor measures them
// again, and only a cell that does not fit is clipped and cut with an ellipsis.
void CTextListModel::DrawCell(IGraphCanvas& canvas, const TL_CELL_LAYOUT& cell, const CTRL_RECT& area,
                              std::uint32_t format) const {
    // What fits needs neither an ellipsis nor clipping.
    const std::uint32_t ellipsis = cell.fits ? DT_NOCLIP : DT_END_ELLIPSIS;
    if ((format & DT_SINGLELINE) != 0 || cell.lines.size() == 1) {
        canvas.DrawText(cell.lines[0], area, (format & ~DT_WORDBREAK) | DT_SINGLELINE | ellipsis);
        return;
    }
    CTRL_RECT line{area.left, area.top, area.right, area.top + m_nTextHeight};
    for (const std::string& text : cell.lines) {
        canvas.DrawText(text, line, (format & ~DT_WORDBREAK) | DT_SINGLELINE | ellipsis);
        line.top = line.bottom;
        line.bottom += m_nTextHeight;
    }
}

void CTextListModel::Paint(IGraphCanvas& canvas) const {
    const CTRL_RECT body = BodyRect();
    canvas.FillRect(body, CTRL_COLOR::Sys(COLOR_WINDOW));
    canvas.PushClip(body);
    const std::int64_t width =
        std::max<std::int64_t>(ContentWidth(), std::int64_t{body.Width()} + m_HBar.pos);
    DrawRows(canvas, m_nFirstVisibleRow, static_cast<int>(m_Rows.size()), -m_HBar.pos, body.top,
             static_cast<std::int32_t>(std::min<std::int64_t>(width, 1 << 24)), false);
    canvas.PopClip();
    if (m_VBar.visible && m_HBar.visible) {
        canvas.FillRect({m_nClientCx - m_nCxVScroll, m_nClientCy - m_nCyHScroll, m_nClientCx, m_nClientCy},
                        CTRL_COLOR::Sys(COLOR_BTNFACE));
    }
}

// Each page takes rows while the header line and the rows stay below the
// page's height; a row that would reach it starts the next page, but every
// page takes at least one row, so a row taller than a page cannot stall the
// printout.
std::vector<int> CTextListModel::PageStarts(const CTRL_RECT* pages) const {
    std::vector<int> starts{0};
    if (pages == nullptr) return starts;
    const int count = static_cast<int>(m_Rows.size());
    const std::int64_t headerLine = HeaderHeight();
    int row = 0;
    while (row < count) {
        const CTRL_RECT& page = pages[starts.size() == 1 ? 0 : 1];
        std::int64_t used = headerLine + RowHeight(row);
        int next = row + 1;
        while (next < count && used + RowHeight(next) < page.Height()) used += RowHeight(next++);
        row = next;
        if (row < count) starts.push_back(row);
    }
    return starts;
}

std::uint32_t CTextListModel::Measure(IGraphCanvas*, PRINT_STATE* state, const CTRL_RECT* pages) const {
    if (state == nullptr || pages == nullptr) return CTRL_REFUSED;
    state->lastPage = static_cast<std::uint32_t>(PageStarts(pages).size());
    return CTRL_OK;
}

void CTextListModel::DrawPrintHeader(IGraphCanvas& canvas, std::int32_t left, std::int32_t top) const {
    std::int32_t x = left;
    for (std::size_t c = 0; c < m_Columns.size() && c < m_HeaderWidths.size(); ++c) {
        const CTRL_RECT cell{x, top, x + m_HeaderWidths[c], top + HeaderHeight()};
        canvas.FillRect(cell, CTRL_COLOR::Sys(COLOR_BTNFACE));
        canvas.SetTextColor(CTRL_COLOR::Sys(COLOR_BTNTEXT));
        canvas.SetBkColor(CTRL_COLOR::Sys(COLOR_BTNFACE));
        canvas.DrawEdge(cell, BDR_RAISEDINNER, BF_RECT);
        const CTRL_RECT text{cell.left + TL_CELL_INSET_X, cell.top + TL_CELL_INSET_Y,
                             cell.right - TL_CELL_INSET_X, cell.bottom - TL_CELL_INSET_Y};
        canvas.DrawText(m_Columns[c].GetTitle(), text,
                        m_Columns[c].GetTextFormat() | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        x = cell.right;
    }
}

std::uint32_t CTextListModel::DrawToDC(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) const {
    if (dc == nullptr || state == nullptr || pages == nullptr) return CTRL_REFUSED;
    const std::vector<int> starts = PageStarts(pages);
    const std::size_t page = state->currentPage > 0 ? state->currentPage - 1 : 0;
    if (page >= starts.size()) {
        state->continuePrinting = 0;
        return CTRL_OK;
    }
    const CTRL_RECT& rect = pages[page == 0 ? 0 : 1];
    const int first = starts[page];
    const int last = page + 1 < starts.size() ? starts[page + 1] : static_cast<int>(m_Rows.size());
    DrawPrintHeader(*dc, rect.left, rect.top);
    const std::int64_t width = ContentWidth();
    DrawRows(*dc, first, last, rect.left, rect.top + HeaderHeight(),
             static_cast<std::int32_t>(std::min<std::int64_t>(width, 1 << 24)), true);
    state->continuePrinting = last < static_cast<int>(m_Rows.size()) ? 1 : 0;
    return CTRL_OK;
}
