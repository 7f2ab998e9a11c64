#include "controls/textlist/text_list_model.h"

#include <algorithm>

using namespace win;

ITextListHost CTextListModel::m_NullHost;

namespace {

std::string CellText(const LIST_ROW_DEF& row, std::uint32_t content) {
    int index = -1;
    if (content & LIST_CONTENT_TEXT0)
        index = 0;
    else if (content & LIST_CONTENT_TEXT1)
        index = 1;
    else if (content & LIST_CONTENT_TEXT2)
        index = 2;
    else if (content & LIST_CONTENT_EXTRA)
        index = 3 + static_cast<int>((content >> 8) & 0x1F);
    if (index < 0 || index >= kListRowTexts) return {};
    const char* text = row.texts[index];
    return text ? text : "";
}

}  // namespace

void CTextListModel::SetMetrics(std::int32_t charWidth, std::int32_t textHeight) {
    SetFontMetrics(charWidth, textHeight);
    m_CellCache.clear();
}

std::uint32_t CTextListModel::Init(int columnCount, const COLUMN_DEF* columns) {
    m_Columns.clear();
    for (int i = 0; i < columnCount && columns; ++i) m_Columns.emplace_back(columns[i]);
    return CTRL_OK;
}

std::uint32_t CTextListModel::SetSink(std::uint32_t reserved, ITextListSink* sink) {
    if (reserved != 0) return REGDB_E_IIDNOTREG;
    m_pSink = sink;
    return CTRL_OK;
}

std::uint32_t CTextListModel::SetRows(int groupCount, const LIST_GROUP* groups) {
    m_Rows.clear();
    for (int g = 0; g < groupCount && groups; ++g) {
        const LIST_GROUP& group = groups[g];
        CListRow header;
        header.m_nId = group.id;
        header.m_nKind = TL_ROW_GROUP;
        header.m_Cells.assign(std::max<std::size_t>(m_Columns.size(), 1), std::string());
        header.m_Cells[0] = group.title ? group.title : "";
        m_Rows.push_back(std::move(header));
        for (int r = 0; r < group.rowCount && group.rows; ++r) {
            CListRow row;
            row.m_nId = group.id;
            for (const CListColumn& column : m_Columns)
                row.m_Cells.push_back(CellText(group.rows[r], column.GetContent()));
            m_Rows.push_back(std::move(row));
        }
    }
    MeasureRows();
    Layout();
    return CTRL_OK;
}

std::uint32_t CTextListModel::GetWidth(int* width) const {
    if (width) *width = static_cast<int>(std::min<std::int64_t>(ContentWidth(), 0x7FFFFFFF));
    return CTRL_OK;
}

std::int64_t CTextListModel::ContentWidth() const {
    return HeaderWidthSum();
}

std::int32_t CTextListModel::PrintedWidth() const {
    return static_cast<std::int32_t>(std::min<std::int64_t>(ContentWidth(), 1 << 24));
}

void CTextListModel::BuildHeaderWidths() {
    m_HeaderWidths.clear();
    for (const CListColumn& column : m_Columns)
        m_HeaderWidths.push_back(HeaderItemWidth(column.GetWidth(), TL_HEADER_EXTRA));
}

std::int32_t CTextListModel::MeasureRow(const CListRow& row, std::vector<TL_CELL_LAYOUT>& cells) const {
    std::int32_t height = m_nTextHeight + 4;
    cells.clear();
    if (row.m_nKind == TL_ROW_GROUP) {
        TL_CELL_LAYOUT title;
        title.lines = {row.m_Cells.empty() ? std::string() : row.m_Cells[0]};
        title.fits = false;  // spans the visible width, which the layout does not know
        cells.push_back(std::move(title));
        return height;
    }
    for (std::size_t c = 0; c < m_Columns.size() && c < m_HeaderWidths.size(); ++c) {
        TL_CELL_LAYOUT cell;
        const std::string& text = c < row.m_Cells.size() ? row.m_Cells[c] : std::string();
        const std::int32_t width = m_HeaderWidths[c] - 2 * TL_CELL_INSET_X;
        if (text.empty()) {
            cells.push_back(std::move(cell));
            continue;
        }
        const bool wrapped = (m_Columns[c].GetTextFormat() & DT_SINGLELINE) == 0;
        cell = LayCell(text, width, wrapped);
        // The wrapped cell starts 2 pixels below the row top; the row is its height + 4.
        if (wrapped)
            height = std::max<std::int32_t>(height,
                                            static_cast<std::int32_t>(cell.lines.size()) * m_nTextHeight + 4);
        cells.push_back(std::move(cell));
    }
    return height;
}

// Answers repeat their texts: a text laid out once in a width is not
// measured again (the font never changes after the window is made).
const TL_CELL_LAYOUT& CTextListModel::LayCell(const std::string& text, std::int32_t width,
                                              bool wrapped) const {
    std::string key = std::to_string(width) + (wrapped ? "w" : "s");
    key += '\x1f';
    key += text;
    if (const auto found = m_CellCache.find(key); found != m_CellCache.end()) {
        found->second.used = m_nMeasurePass;
        return found->second.layout;
    }
    TL_CELL_LAYOUT cell;
    if (wrapped) {
        cell.lines = m_pHost->WrapText(text, width);
        for (const std::string& line : cell.lines)
            if (m_pHost->TextWidth(line) > width) cell.fits = false;
    } else {
        cell.lines = {text};
        cell.fits = m_pHost->TextWidth(text) <= width;
    }
    return m_CellCache.emplace(std::move(key), CachedCell{std::move(cell), m_nMeasurePass})
        .first->second.layout;
}

void CTextListModel::MeasureRows() {
    m_RowHeights.clear();
    m_RowHeights.reserve(m_Rows.size());
    m_Layouts.resize(m_Rows.size());
    ++m_nMeasurePass;
    for (std::size_t i = 0; i < m_Rows.size(); ++i)
        m_RowHeights.push_back(MeasureRow(m_Rows[i], m_Layouts[i]));
    if (m_CellCache.size() > kCellCacheLimit)
        std::erase_if(m_CellCache, [this](const auto& entry) { return entry.second.used != m_nMeasurePass; });
}

std::int32_t CTextListModel::RowHeight(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_RowHeights.size()) return 0;
    return m_RowHeights[static_cast<std::size_t>(row)];
}

std::int64_t CTextListModel::RowsHeight(int first, int last) const {
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(m_RowHeights.size()));
    std::int64_t sum = 0;
    for (int i = first; i < last; ++i) sum += m_RowHeights[static_cast<std::size_t>(i)];
    return sum;
}

void CTextListModel::WindowCreated(std::int32_t cx, std::int32_t cy) {
    m_bWindowExists = true;
    SetClientSize(cx, cy);
    BuildHeaderWidths();
    MeasureRows();
    Layout();
}

void CTextListModel::Resize(std::int32_t cx, std::int32_t cy) {
    SetClientSize(cx, cy);
    Layout();
}

std::int64_t CTextListModel::PageHeight() const {
    return std::max<std::int64_t>(
        std::int64_t{m_nClientCy} - HeaderHeight() - (m_HBar.visible ? m_nCyHScroll : 0), 0);
}

// The first row from which the remaining rows fit in the page; never past the last row.
int CTextListModel::BottomRow() const {
    const int count = static_cast<int>(m_Rows.size());
    const std::int64_t page = PageHeight();
    int first = count;
    std::int64_t height = 0;
    while (first > 0 && height + RowHeight(first - 1) <= page) {
        height += RowHeight(first - 1);
        --first;
    }
    return std::min(first, std::max(count - 1, 0));
}

int CTextListModel::RowAtOffset(std::int64_t offset) const {
    if (offset <= 0) return 0;
    std::int64_t top = 0;
    const int count = static_cast<int>(m_Rows.size());
    for (int i = 0; i < count; ++i) {
        top += RowHeight(i);
        if (offset < top) return i;
    }
    return std::max(count - 1, 0);
}

void CTextListModel::Layout() {
    if (!m_bWindowExists) return;
    const int count = static_cast<int>(m_Rows.size());
    const std::int64_t contentWidth = ContentWidth();
    const std::int64_t total = RowsHeight(0, count);

    m_HBar.visible = contentWidth > m_nClientCx;
    m_VBar.visible = HeaderHeight() + total + (m_HBar.visible ? m_nCyHScroll : 0) > m_nClientCy;
    if (m_VBar.visible && contentWidth > m_nClientCx - m_nCxVScroll) m_HBar.visible = true;

    const std::int64_t page = PageHeight();
    if (m_VBar.visible) {
        m_nFirstVisibleRow = std::clamp(m_nFirstVisibleRow, 0, std::max(count - 1, 0));
        m_nFirstVisibleRow = std::min(m_nFirstVisibleRow, BottomRow());
    } else {
        m_nFirstVisibleRow = 0;
    }
    m_VBar.range = static_cast<std::int32_t>(std::clamp<std::int64_t>(total - 1, 0, 0x7FFFFFFF));
    m_VBar.page = static_cast<std::int32_t>(std::min<std::int64_t>(page, 0x7FFFFFFF));
    m_VBar.pos =
        static_cast<std::int32_t>(std::min<std::int64_t>(RowsHeight(0, m_nFirstVisibleRow), 0x7FFFFFFF));
    m_VBar.rect = {m_nClientCx - m_nCxVScroll, 0, m_nClientCx,
                   m_nClientCy - (m_HBar.visible ? m_nCyHScroll : 0)};

    m_HBar.range = static_cast<std::int32_t>(std::clamp<std::int64_t>(contentWidth - 1, 0, 0x7FFFFFFF));
    m_HBar.page = std::max(m_nClientCx - (m_VBar.visible ? m_nCxVScroll : 0), 0);
    const std::int64_t maxPos = std::max<std::int64_t>(contentWidth - m_HBar.page, 0);
    m_HBar.pos = static_cast<std::int32_t>(std::clamp<std::int64_t>(m_HBar.pos, 0, maxPos));
    if (!m_HBar.visible) m_HBar.pos = 0;
    m_HBar.rect = {0, m_nClientCy - m_nCyHScroll, m_nClientCx - (m_VBar.visible ? m_nCxVScroll : 0),
                   m_nClientCy};

    m_Header.visible = true;
    m_Header.rect = {-m_HBar.pos, 0, m_nClientCx - (m_VBar.visible ? m_nCxVScroll : 0), HeaderHeight()};
    m_pHost->ChildrenChanged();
    m_pHost->Invalidate();
}

void CTextListModel::ScrollV(int code, std::int32_t thumb) {
    const int count = static_cast<int>(m_Rows.size());
    const std::int64_t page = PageHeight();
    int first = m_nFirstVisibleRow;
    switch (code) {
        case SB_LINEUP:
            first = std::max(first - 1, 0);
            break;
        case SB_LINEDOWN:
            if (first < count - 1 && RowsHeight(first, count) > page) ++first;
            break;
        case SB_PAGEUP: {
            std::int64_t height = 0;
            int back = first;
            while (back > 0 && height + RowHeight(back - 1) <= page) {
                height += RowHeight(back - 1);
                --back;
            }
            // A row taller than the page still moves the list by one.
            first = back == first ? std::max(first - 1, 0) : back;
            break;
        }
        case SB_PAGEDOWN: {
            const std::int64_t target = RowsHeight(0, first) + page;
            const int bottom = BottomRow();
            int next = target + page >= RowsHeight(0, count) ? bottom : RowAtOffset(target);
            if (next <= first && first < bottom) next = first + 1;
            first = std::max(next, first);
            break;
        }
        case SB_THUMBPOSITION:
            first = RowAtOffset(thumb);
            break;
        case SB_TOP:
            first = 0;
            break;
        case SB_BOTTOM:
            first = BottomRow();
            break;
        default:
            return;
    }
    m_nFirstVisibleRow = first;
}

void CTextListModel::OnVScroll(int code, std::int32_t thumb) {
    if (code == SB_THUMBTRACK) return;
    ScrollV(code, thumb);
    Layout();
}

void CTextListModel::OnHScroll(int code, std::int32_t thumb) {
    if (code == SB_THUMBTRACK) return;
    if (ScrollHTo(code, thumb, ContentWidth() - 1 - m_HBar.page + 1)) Layout();
}

bool CTextListModel::OnKeyDown(unsigned vk) {
    switch (vk) {
        case VK_LEFT:
            OnHScroll(SB_LINEUP, 0);
            return true;
        case VK_RIGHT:
            OnHScroll(SB_LINEDOWN, 0);
            return true;
        case VK_UP:
            OnVScroll(SB_LINEUP, 0);
            return true;
        case VK_DOWN:
            OnVScroll(SB_LINEDOWN, 0);
            return true;
        default:
            return false;
    }
}

void CTextListModel::OnHeaderEndTrack(int column, std::int32_t width) {
    if (column < 0 || static_cast<std::size_t>(column) >= m_HeaderWidths.size()) return;
    width = std::max(width, TL_MIN_HEADER_WIDTH);
    m_HeaderWidths[static_cast<std::size_t>(column)] = width;
    if (m_pSink && !m_bClosing) m_pSink->OnColumnWidth(column, width - TL_HEADER_EXTRA);
    // Wrapped cells take another height in another width.
    MeasureRows();
    Layout();
}

void CTextListModel::OnSetFocus() {
    if (m_pSink && !m_bClosing) m_pSink->OnChildFocus(m_nControlId);
}
