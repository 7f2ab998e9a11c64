/*
 * Draws a control that lists items as table rows or as graph panes, both in its window and on
 * printed pages. Paint builds a painter for one repaint and PaintWindow feeds it the visible rows;
 * DrawToDC plans the pages, picks one row range and feeds it to the same DrawRows, so screen and
 * paper share the row code. Rows, ranges and scroll state come from the model, while current
 * values, texts and traces are asked from its sink during drawing. The canvas clip box decides how
 * much work is done: rows, cells and panes outside it skip their text or trace. Measure,
 * PageStarts and DrawToDC share one page plan, so they agree as long as the model and the page
 * rectangles stay the same between calls.
 */
#include "controls/datagraph/data_graph_painter.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/items/sample_buffer.h"

using namespace win;

namespace {
const CTRL_COLOR kGrey = CTRL_COLOR::Rgb(0x808080);
const CTRL_COLOR kGreen = CTRL_COLOR::Rgb(0x008000);
// In the Win32 COLORREF order 0x00BBGGRR the high byte of the three is blue, so 0xFF0000 is blue
// and not red.
const CTRL_COLOR kBlue = CTRL_COLOR::Rgb(0xFF0000);
const CTRL_COLOR kWindow = CTRL_COLOR::Sys(COLOR_WINDOW);
const CTRL_COLOR kWindowText = CTRL_COLOR::Sys(COLOR_WINDOWTEXT);
// Sixteen bits in the rhythm 1100, that is two set and two clear. Grid, trigger level and trigger
// time lines share it.
constexpr std::uint16_t kDashPattern = 0xCCCC;
// Far enough outside any plot to be clipped, near enough to stay in 32 bits.
constexpr std::int64_t kCoordLimit = 1 << 24;

// Saturates instead of wrapping: 20,000,000 becomes 16,777,216. Small insets can then be added to
// the result without overflowing 32 bits.
std::int32_t ClampCoord(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kCoordLimit, kCoordLimit));
}

CTRL_RECT Intersect(const CTRL_RECT& a, const CTRL_RECT& b) {
    CTRL_RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return {};
    return r;
}

// Inverted rectangles count as empty too. That happens when a cell's insets are wider than its
// column, and the callers then skip the text.
bool Empty(const CTRL_RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The texts of one item at one raw value, copied out of the sink's answer.
struct ItemTexts {
    // Tells an answer with empty texts from no answer at all; the value lines of a graph row show
    // "***" for the latter.
    bool ok = false;
    std::string value;
    std::string unit;
    // The size matches the five-bit index taken in CellText, so a column's content can not reach
    // past the end.
    std::array<std::string, 32> states;
};

// A return of 0 from GetItemInfo means success. Texts the sink leaves null stay empty strings, so
// callers need no null checks, and a missing sink gives the same result as a failed question.
ItemTexts AskTexts(IDataGraphSink* sink, std::uint32_t id, std::uint32_t raw) {
    ItemTexts t;
    ITEM_INFO info{};
    if (sink == nullptr || sink->GetItemInfo(id, ITEM_INFO_ALL, raw, &info) != 0) return t;
    t.ok = true;
    if (info.valueText) t.value = info.valueText;
    if (info.unitText) t.unit = info.unitText;
    for (std::size_t i = 0; i < t.states.size(); ++i)
        if (info.stateTexts[i]) t.states[i] = info.stateTexts[i];
    return t;
}

// The texts of an item's current value (none when it has no value).
ItemTexts CurrentTexts(IDataGraphSink* sink, std::uint32_t id) {
    std::uint32_t raw = 0;
    // The sink's own latest value, sample -1, is asked for when there is no current data set. A
    // data set that exists but has no value for the item does not fall back to it.
    CSampleCursor* set = sink ? sink->GetCurrentDataSet() : nullptr;
    bool have = false;
    if (set != nullptr)
        have = set->GetValue(id, &raw) == 0;
    else if (sink != nullptr)
        have = sink->GetSampleValue(-1, id, &raw) == 0;
    return have ? AskTexts(sink, id, raw) : ItemTexts{};
}

// What a table cell of `content` shows for the item.
std::string CellText(std::uint32_t content, const CGraphItem& item, const ItemTexts& texts) {
    // The bits are tested in this order and the first match wins. The name comes from the item
    // itself, so it is shown even when the sink gave no texts.
    if (content & COLUMN_CONTENT_NAME) return item.m_strName;
    if (!texts.ok) return {};
    if (content & COLUMN_CONTENT_VALUE) return texts.value;
    if (content & COLUMN_CONTENT_UNIT) return texts.unit;
    // Bits 8 to 12 hold the state's number: content with 0x300 in those bits shows states[3]. The
    // mask keeps the index within 0..31.
    if (content & COLUMN_CONTENT_STATE) return texts.states[(content >> 8) & 0x1F];
    return {};
}

// The trigger flag outranks the checked flag, and the comparison with the current level counts
// when neither is set.
int IconOf(const CGraphItem& item, std::uint32_t level) {
    if (item.m_nFlags & GRAPH_FLAG_TRIGGER) return 2;
    if (item.m_nFlags & GRAPH_FLAG_CHECKED) return 3;
    return item.Level() > level ? 1 : 0;
}

// The background and text colours of a row: the cursor row is highlighted,
// in the menu colours while the control does not have the focus.
std::pair<CTRL_COLOR, CTRL_COLOR> RowColours(bool cursor, bool focus) {
    return {CTRL_COLOR::Sys(cursor ? (focus ? COLOR_HIGHLIGHT : DG_COLOR_MENU) : COLOR_WINDOW),
            CTRL_COLOR::Sys(cursor ? (focus ? COLOR_HIGHLIGHTTEXT : DG_COLOR_MENUTEXT) : COLOR_WINDOWTEXT)};
}
}  // namespace

// Fills pages greedily and returns half-open row ranges that follow each other without gaps. With
// 5 rows of 20, a fixed part of 30, a first page of 100 and later pages of 60, the first page
// grows 50, 70, 90 and takes rows 0..3; the later ones hold one row, giving 3..4 and 4..5.
std::vector<std::pair<int, int>> PaginateRows(int rows, std::int64_t rowHeight, std::int64_t fixedHeight,
                                              std::int64_t firstPageHeight, std::int64_t otherPageHeight) {
    std::vector<std::pair<int, int>> pages;
    int row = 0;
    while (row < rows) {
        const std::int64_t height = pages.empty() ? firstPageHeight : otherPageHeight;
        // The first row is taken without a check, so a row taller than the page still gets a page
        // and the outer loop always advances. The fixed part is charged to every page because
        // header or axis is repeated on each.
        std::int64_t used = fixedHeight + rowHeight;
        int end = row + 1;
        // The comparison is strict: a row that would fill the page exactly moves to the next one.
        while (end < rows && used + rowHeight < height) {
            used += rowHeight;
            ++end;
        }
        pages.emplace_back(row, end);
        row = end;
    }
    return pages;
}

// Starts with a copy of the screen's column widths. DrawToDC replaces that copy for a printed
// table, which leaves the model's own widths untouched.
CDataGraphPainter::CDataGraphPainter(CDataGraphModel& model, IGraphCanvas& canvas, const DG_METRICS& metrics,
                                     bool printing)
    : m_Model(model),
      m_Canvas(canvas),
      m_Metrics(metrics),
      m_bPrinting(printing),
      m_Widths(model.HeaderWidths()) {}

// Callers pass the exclusive right or bottom edge as the end point, in line with GDI, whose LineTo
// leaves out the last pixel.
void CDataGraphPainter::Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    m_Canvas.MoveTo(x0, y0);
    m_Canvas.LineTo(x1, y1);
}

void CDataGraphPainter::DrawDashedHLine(std::int32_t from, std::int32_t to, std::int32_t y,
                                        CTRL_COLOR color) {
    // The flag gives the direction: false runs along x at a fixed y, true runs along y at a fixed
    // x.
    m_Canvas.DrawPatternLine(false, from, to, y, kDashPattern, color, kWindow);
}

void CDataGraphPainter::DrawDashedVLine(std::int32_t from, std::int32_t to, std::int32_t x,
                                        CTRL_COLOR color) {
    m_Canvas.DrawPatternLine(true, from, to, x, kDashPattern, color, kWindow);
}

// Maps the scale's top value to the first pixel row of the plot and its bottom value to the last
// one, hence h - 1. With plot.top 10, height 101 and a scale of 100 down to 0, the value 25 lands
// at 10 + 75 * 100 / 100 = 85. Values off the scale give a y outside the plot, which the plot's
// clip cuts away.
std::int32_t CDataGraphPainter::ValueY(const CTRL_RECT& plot, const CValueFormat& format,
                                       std::int64_t value) {
    const std::int64_t top = format.m_nTop;
    const std::int64_t bottom = format.m_nBottom;
    const std::int64_t h = plot.Height();
    // An empty scale has no slope: its values sit in the middle.
    if (top == bottom) return ClampCoord(plot.top + (h - 1) / 2);
    return ClampCoord(plot.top + MulDiv64(top - value, h - 1, top - bottom));
}

// Divides by the length of the time window, so LastTime must be greater than FirstTime.
// DrawGraphPane returns early when it is not, before anything that calls this. Example: a window
// of 1000..2000 on a plot 201 wide at left 50 puts time 1500 at 50 + 500 * 200 / 1000 = 150.
std::int32_t CDataGraphPainter::TimeX(const CTRL_RECT& plot, std::int64_t time) const {
    const std::int64_t first = m_Model.FirstTime();
    const std::int64_t last = m_Model.LastTime();
    return ClampCoord(plot.left + MulDiv64(time - first, std::int64_t{plot.Width()} - 1, last - first));
}

void CDataGraphPainter::PaintWindow() {
    // Without items nothing is painted, not even the background.
    if (m_Model.Items().empty()) return;
    const CTRL_RECT body = m_Model.BodyRect();
    m_Canvas.PushClip(body);
    m_Canvas.FillRect(body, kWindow);
    const int first = m_Model.FirstRow();
    const int end = first + m_Model.DrawnRowCount();
    // Scrolling sideways shifts the whole row to the left; the body clip cuts off what then lies
    // outside.
    const std::int32_t left = body.left - m_Model.HScroll().pos;
    const std::int32_t bottom = DrawRows(first, end, left, body.top);
    if (m_Model.IsGraphView()) {
        // Summed in 64 bits and clamped afterwards, so very wide columns can not wrap the right
        // edge to the left of the left one.
        std::int64_t width = 0;
        for (std::int32_t w : m_Widths) width += w;
        DrawTimeAxis({left, bottom, ClampCoord(left + width), bottom + m_Metrics.axisHeight});
    }
    m_Canvas.PopClip();
    // The corner between the two scroll bars is filled after the body clip has been popped, as the
    // clip would otherwise limit the fill to the body.
    if (m_Model.VScroll().visible && m_Model.HScroll().visible) {
        const CTRL_SIZE size = m_Model.ClientSize();
        m_Canvas.FillRect({m_Model.VScroll().rect.left, m_Model.HScroll().rect.top, size.cx, size.cy},
                          CTRL_COLOR::Sys(COLOR_BTNFACE));
    }
}

// Returns the y below the last row, where the callers put the time axis. The range is half-open,
// and rows are laid out at a fixed height from top.
std::int32_t CDataGraphPainter::DrawRows(int firstRow, int endRow, std::int32_t left, std::int32_t top) {
    std::int64_t width = 0;
    for (std::int32_t w : m_Widths) width += w;
    const CTRL_RECT clip = m_Canvas.GetClipBox();
    std::int32_t y = top;
    for (int row = firstRow; row < endRow; ++row) {
        const CTRL_RECT rect{left, y, ClampCoord(left + width), y + m_Metrics.rowHeight};
        // Advanced before the clip test, so a skipped row still takes up its space and the rows
        // below it stay in place.
        y += m_Metrics.rowHeight;
        if (Empty(Intersect(rect, clip))) continue;
        const int item = m_Model.RowToItem(row);
        // A row without an item ends the drawing. The returned y already counts that row but none
        // of those after it.
        if (item < 0) break;
        // Paper has no cursor row, whatever the model's cursor is. In graph view the highlight is
        // also dropped while the state is DGM_RANGE; a table keeps it.
        const bool cursor = !m_bPrinting && row == m_Model.CursorRow();
        if (m_Model.IsGraphView())
            DrawGraphRow(item, cursor && m_Model.State() != DGM_RANGE, rect, row == firstRow);
        else
            DrawTableRow(item, cursor, rect);
    }
    return y;
}

void CDataGraphPainter::DrawTableHeader(std::int32_t left, std::int32_t top) {
    const std::vector<CGraphColumn>& columns = m_Model.CurrentColumns();
    const std::vector<std::int32_t>& widths = m_Widths;
    // Must equal the header height in PlanPages, which is also text height + 4. DrawToDC starts
    // the rows at that distance, so a difference would leave a gap or let the first row cover the
    // header.
    const std::int32_t height = m_Metrics.textHeight + 4;
    std::int32_t x = left;
    // The two lists come from different places and may differ in length; the shorter one ends the
    // loop.
    for (std::size_t i = 0; i < columns.size() && i < widths.size(); ++i) {
        const CTRL_RECT cell{x, top, x + widths[i], top + height};
        m_Canvas.FillRect(cell, CTRL_COLOR::Sys(COLOR_BTNFACE));
        m_Canvas.DrawEdge(cell, BDR_RAISEDINNER, BF_RECT);
        m_Canvas.SetTextColor(CTRL_COLOR::Sys(COLOR_BTNTEXT));
        m_Canvas.DrawText(columns[i].GetTitle(),
                          {cell.left + 6, cell.top + 2, cell.right - 6, cell.bottom - 2},
                          columns[i].GetTextFormat() | DT_END_ELLIPSIS | DT_NOPREFIX);
        x += widths[i];
    }
}

void CDataGraphPainter::DrawTableRow(int itemIndex, bool cursor, const CTRL_RECT& row) {
    const CGraphItem& item = m_Model.Items()[static_cast<std::size_t>(itemIndex)];
    IDataGraphSink* sink = m_Model.Sink();
    const auto [bg, fg] = RowColours(cursor, m_Model.HasFocus());
    m_Canvas.FillRect(row, bg);
    const std::vector<std::int32_t>& widths = m_Widths;
    const bool icon = (item.m_nFlags & GRAPH_FLAG_NOICON) == 0;
    const std::int32_t w0 = widths.empty() ? 0 : widths[0];
    if (icon) {
        // The icon stands on the window colour even in the highlighted row. The row was filled
        // before, so this has to come second.
        m_Canvas.FillRect({row.left, row.top, row.left + DG_ICON_COLUMN, row.bottom}, kWindow);
        m_Canvas.DrawIcon(IconOf(item, m_Model.Level()), row.left + 4, row.top + (row.Height() - 16) / 2,
                          cursor);
        // A first column narrower than the icon strip would leave the icon reaching into the next
        // column. The part beyond the column's edge is painted over with the row's background.
        if (w0 < DG_ICON_COLUMN)
            m_Canvas.FillRect({row.left + w0, row.top, row.left + DG_ICON_COLUMN, row.bottom}, bg);
    }
    // Asked once for the row and shared by all its columns, so the cells show the texts of one and
    // the same value.
    const ItemTexts texts = CurrentTexts(sink, item.m_nId);
    const std::vector<CGraphColumn>& columns = m_Model.CurrentColumns();
    const std::int32_t iconRight = row.left + (icon ? DG_ICON_COLUMN : 0);
    m_Canvas.SetTextColor(fg);
    m_Canvas.SetPen(kGrey, 1, PenStyle::kSolid);
    const CTRL_RECT clip = m_Canvas.GetClipBox();
    std::int32_t x = row.left;
    for (std::size_t i = 0; i < columns.size() && i < widths.size(); ++i) {
        const std::int32_t right = x + widths[i];
        // Text is inset by 4 on both sides in the first column and by 6 in the others.
        // PrintedColumnWidths adds the same amounts, 8 and 12, so changes have to be made in both
        // places.
        const CTRL_RECT cell = i == 0 ? CTRL_RECT{iconRight + 4, row.top + 2, right - 4, row.bottom - 2}
                                      : CTRL_RECT{x + 6, row.top + 2, right - 6, row.bottom - 2};
        // A live sample repaints the value columns only: text is the costly part.
        if (Empty(Intersect(cell, clip))) {
            // The row fill has erased the separator, so it is drawn again even when the cell's
            // text is skipped.
            Line(right - 1, row.top, right - 1, row.bottom);
            x = right;
            continue;
        }
        const std::string text = CellText(columns[i].GetContent(), item, texts);
        if (!text.empty())
            m_Canvas.DrawText(text, cell, columns[i].GetTextFormat() | DT_VCENTER | DT_END_ELLIPSIS);
        Line(right - 1, row.top, right - 1, row.bottom);
        x = right;
    }
    // Cells draw their right edge, which leaves the table's left border to be added on paper.
    if (m_bPrinting) Line(row.left, row.top, row.left, row.bottom);
    // The line is cut to the clip's width, so a repaint of a few columns does not draw across the
    // whole row.
    Line(std::max(row.left, clip.left), row.bottom - 1, std::min(row.right, clip.right), row.bottom - 1);
}

// The three widths are the name, the scale labels and the plot, from left to right. Each part is
// drawn when it meets the clip, and a missing width counts as 0, which makes its part empty.
void CDataGraphPainter::DrawGraphRow(int itemIndex, bool cursor, const CTRL_RECT& row, bool firstOnPage) {
    const CGraphItem& item = m_Model.Items()[static_cast<std::size_t>(itemIndex)];
    const auto [bg, fg] = RowColours(cursor, m_Model.HasFocus());
    const std::vector<std::int32_t>& widths = m_Widths;
    const std::int32_t w0 = widths.size() > 0 ? widths[0] : 0;
    const std::int32_t w1 = widths.size() > 1 ? widths[1] : 0;
    const std::int32_t w2 = widths.size() > 2 ? widths[2] : 0;
    const std::int32_t th = m_Metrics.textHeight;
    const CTRL_RECT clip = m_Canvas.GetClipBox();
    m_Canvas.FillRect(row, kWindow);
    const bool icon = (item.m_nFlags & GRAPH_FLAG_NOICON) == 0;
    const CTRL_RECT iconCell{row.left, row.top, row.left + DG_ICON_COLUMN, row.bottom};
    if (icon && !Empty(Intersect(iconCell, clip))) {
        m_Canvas.FillRect(iconCell, kWindow);
        m_Canvas.DrawIcon(IconOf(item, m_Model.Level()), row.left + 4, row.top + 2, cursor);
    }
    // Filled by DrawGraphPane and drawn further down in the middle column, so the pane has to run
    // before the labels.
    GraphLabels labels;
    std::int32_t triggerY = static_cast<std::int32_t>(DG_NO_TRIGGER_Y);
    // The scale's labels come from the pane: it is laid out when either shows.
    if (!Empty(Intersect({row.left + w0, row.top, row.left + w0 + w1 + w2, row.bottom}, clip)))
        DrawGraphPane({row.left + w0 + w1 + 4, row.top + 4, row.left + w0 + w1 + w2 - 6, row.bottom - 4},
                      item, labels, &triggerY);

    if (!Empty(Intersect({row.left, row.top, row.left + w0, row.bottom}, clip)))
        DrawNameAndValues(item, row, w0, icon, bg, fg);
    if (!Empty(Intersect({row.left + w0, row.top, row.left + w0 + w1, row.bottom}, clip))) {
        m_Canvas.SetTextColor(kWindowText);
        for (const GRAPH_LABEL& label : labels) {
            if (label.y < 0) continue;
            m_Canvas.DrawText(label.text, {row.left + w0 + 6, label.y, row.left + w0 + w1 - 6, label.y + th},
                              DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    m_Canvas.SetPen(kGrey, 1, PenStyle::kSolid);
    if (m_bPrinting) {
        // Each row draws its own bottom line, which serves as the top line of the next; the first
        // row on a page has none above it.
        if (firstOnPage) Line(row.left, row.top, row.right, row.top);
        Line(row.left, row.top, row.left, row.bottom);
        Line(row.right - 1, row.top, row.right - 1, row.bottom);
    }
    Line(row.left, row.bottom - 1, row.right, row.bottom - 1);
}

// The name, cut to whole lines above the value lines, and one value line per data set.
void CDataGraphPainter::DrawNameAndValues(const CGraphItem& item, const CTRL_RECT& row, std::int32_t w0,
                                          bool icon, CTRL_COLOR bg, CTRL_COLOR fg) {
    IDataGraphSink* sink = m_Model.Sink();
    const std::int32_t th = m_Metrics.textHeight;
    const std::int32_t iconRight = row.left + (icon ? DG_ICON_COLUMN : 0);
    const std::uint32_t nameFormat = DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;
    // The bottom is left at the row's edge here; the end of the name comes from NameBottom after
    // measuring.
    const CTRL_RECT area{iconRight + 4, row.top + 6, row.left + w0 - 4, row.bottom};
    // On the screen a name is measured once, not again for every live sample.
    const CDataGraphModel::NameLayout* kept = m_bPrinting ? nullptr : m_Model.FindNameLayout(item.m_nId);
    CDataGraphModel::NameLayout layout;
    // The item's id alone is not enough: a new name, a moved or resized row or another font height
    // makes the kept rectangle wrong, and the name is measured again.
    if (kept != nullptr && kept->name == item.m_strName && kept->area == area && kept->textHeight == th) {
        layout = *kept;
    } else {
        layout = {item.m_strName, area, th,
                  m_Canvas.CalcText(item.m_strName, area, DT_CALCRECT | nameFormat)};
        if (!m_bPrinting) m_Model.KeepNameLayout(item.m_nId, layout);
    }
    CTRL_RECT name = layout.rect;
    // The lowest bottom a value line may have in the normal flow. Lines beyond it are moved to the
    // foot of the row below.
    const std::int32_t limit = row.bottom - th - 8;
    name.bottom = CDataGraphModel::NameBottom(layout);
    // The background reaches 2 beyond the name at top and bottom. It is tested against the clip
    // separately from the text, so the highlight can be restored without redrawing the name.
    const CTRL_RECT nameBack{iconRight, name.top - 2, row.left + w0, name.bottom + 2};
    if (!Empty(Intersect(nameBack, m_Canvas.GetClipBox()))) {
        m_Canvas.FillRect(nameBack, bg);
        m_Canvas.SetTextColor(fg);
        // The value lines of a live sample start where the name ends.
        if (name.bottom > name.top && !Empty(Intersect(name, m_Canvas.GetClipBox())))
            m_Canvas.DrawText(item.m_strName, name, nameFormat);
    }

    // Values, one line per data set.
    CSampleCursor* current = sink ? sink->GetCurrentDataSet() : nullptr;
    std::vector<CSampleCursor*> sets;
    bool comparison = false;
    for (int i = 0; sink != nullptr && i < m_Model.DataSetCount(); ++i) {
        CSampleCursor* set = sink->GetDataSet(i);
        const CSampleBuffer* buffer = set ? set->GetBuffer() : nullptr;
        // Data sets without samples get no value line and do not count as something to compare
        // with.
        if (buffer == nullptr || buffer->GetTotal() == 0) continue;
        sets.push_back(set);
        // One filled data set besides the current one is enough to switch to a line for each
        // filled set.
        if (set != current) comparison = true;
    }
    // Without a comparison there is exactly one line, for the current set. That pointer may be
    // null, in which case the loop asks the sink for its latest value.
    if (!comparison) sets.assign(1, current);
    std::int32_t y = name.bottom;
    const std::uint32_t lineFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    for (CSampleCursor* set : sets) {
        std::uint32_t raw = 0;
        bool have = false;
        if (set != nullptr)
            have = set->GetValue(item.m_nId, &raw) == 0;
        else if (sink != nullptr)
            have = sink->GetSampleValue(-1, item.m_nId, &raw) == 0;
        // Stays when the item has no value or the sink gives no texts for it.
        std::string text = "***";
        if (have) {
            const ItemTexts t = AskTexts(sink, item.m_nId, raw);
            if (t.ok) text = t.value + " " + t.unit;
        }
        // The set's colour ties the line to its trace. It is needed when several sets are shown; a
        // single value uses the normal text colour.
        m_Canvas.SetTextColor(comparison && set ? CTRL_COLOR::Rgb(set->m_crColour) : kWindowText);
        CTRL_RECT line =
            m_Canvas.CalcText(text, {iconRight + 4, y, row.left + w0 - 4, y + th}, DT_CALCRECT | lineFormat);
        // An empty or very small measured text still takes a full text line, so the next value
        // does not slide up into it.
        const std::int32_t h = std::max(line.Height(), th);
        line = {iconRight + 4, y, row.left + w0 - 4, y + h};
        // With row.bottom 200 and a text height of 16 the limit is 176. A line starting at 170
        // would end at 186, so it is moved to 178..194, which is 6 above the row's bottom.
        if (line.bottom > limit) line = {line.left, row.bottom - 6 - h, line.right, row.bottom - 6};
        m_Canvas.DrawText(text, line, lineFormat);
        y = line.bottom;
    }
}

// Works out the labels and the trigger's y first and draws afterwards. The caller needs the labels
// even when the plot itself lies outside the clip.
void CDataGraphPainter::DrawGraphPane(const CTRL_RECT& plot, const CGraphItem& item, GraphLabels& labels,
                                      std::int32_t* triggerY) {
    for (GRAPH_LABEL& label : labels) label = {};
    *triggerY = static_cast<std::int32_t>(DG_NO_TRIGGER_Y);
    const CValueFormat& f = item.m_Format;
    const std::int32_t th = m_Metrics.textHeight;
    // An empty time window yields neither labels nor traces, and it guards the divisions by the
    // window's length.
    const bool window = m_Model.LastTime() > m_Model.FirstTime();
    IDataGraphSink* sink = m_Model.Sink();
    if (window) {
        if (item.IsState()) {
            const std::size_t n = std::min(f.m_Texts.size(), labels.size());
            bool overlap = false;
            std::int32_t previous = 0;
            for (std::size_t i = 0; i < n; ++i) {
                // Centres the label on its value's height, then moves it inside the plot, so the
                // labels of the highest and lowest state are not cut off.
                std::int32_t y = ValueY(plot, f, f.m_Texts[i].m_nRaw) - th / 2;
                y = std::max(std::min(y, plot.bottom - th), plot.top);
                // Expects the texts to climb the plot, each y smaller than the one before, and
                // lets neighbours share up to about half a line. With a text height of 16 and the
                // previous label at 110, a label at 100 passes (108) and one at 104 counts as
                // overlapping (112).
                if (i > 0 && y + th - th / 2 >= previous) overlap = true;
                previous = y;
                labels[i] = {y, f.m_Texts[i].m_strText};
            }
            // When any two labels crowd each other, all but the first and the last are cleared
            // instead of leaving an uneven selection.
            if (overlap)
                for (std::size_t i = 1; i + 1 < n; ++i) labels[i] = {};
        } else {
            // A continuous scale is labelled at its two ends, placed inside the plot and not
            // centred on them.
            labels[0] = {plot.top, m_Model.ValueText(item.m_nId, f.m_nTop)};
            labels[1] = {plot.bottom - th, m_Model.ValueText(item.m_nId, f.m_nBottom)};
        }
    }
    const std::uint32_t level = item.m_Trigger.level;
    // A trigger level outside the scale has no place in the plot and is treated like no trigger.
    const bool trigger =
        (item.m_nFlags & GRAPH_FLAG_TRIGGER) != 0 && f.m_nBottom <= level && level <= f.m_nTop;
    if (trigger && window) *triggerY = ValueY(plot, f, level);

    const CTRL_RECT visible = Intersect(plot, m_Canvas.GetClipBox());
    if (Empty(visible)) return;
    // Has to come before the grid, the traces and the cursor line, which all divide by the length
    // of the time window.
    if (!window) {
        m_Canvas.FillRect(plot, kWindow);
        return;
    }
    // Traces run one sample past the window and values may lie off the scale; this clip keeps both
    // inside the plot. The matching PopClip is at the end, and there is no return in between.
    m_Canvas.PushClip(plot);
    const std::int64_t w = plot.Width();
    const std::int64_t h = plot.Height();
    PLOT_GRID grid{plot, {}, {}, kDashPattern, kGrey, kWindow};
    if (item.IsState()) {
        for (const CValueText& text : f.m_Texts) grid.rows.push_back(ValueY(plot, f, text.m_nRaw));
    } else {
        // Four lines at the fifths of the height: a plot 100 high gets them at 20, 40, 60 and 80
        // below its top.
        for (int k = 1; k <= 4; ++k) grid.rows.push_back(static_cast<std::int32_t>(plot.top + k * h / 5));
    }
    const CTimeRange* range = m_Model.CurrentRange();
    // Without a range the span is 0 and all nine vertical grid lines fall on the plot's left edge.
    const std::int64_t span = range ? range->m_nSamplesPerScreen : 0;
    const std::int64_t window_ = std::int64_t{m_Model.LastTime()} - m_Model.FirstTime();
    for (std::uint32_t k = 1; k <= 9; ++k) {
        // Tenths of the range's span, scaled by the real length of the window. With span and
        // window both 1000 and a plot 101 wide, k = 3 gives 300 * 100 / 1000 = 30 from the left.
        const std::int64_t x =
            plot.left + MulDiv64(static_cast<std::uint32_t>(span * k / 10), w - 1, window_);
        grid.columns.push_back(ClampCoord(x));
    }
    m_Canvas.DrawPlotGrid(grid);
    if (trigger) DrawDashedHLine(plot.left, plot.right, *triggerY, kGreen);

    CSampleCursor* current = sink ? sink->GetCurrentDataSet() : nullptr;
    if (m_Model.ShowsMinMax() && !item.IsState() && current != nullptr && current->GetBuffer() != nullptr) {
        const CSampleBuffer* buffer = current->GetBuffer();
        // The item may be absent from this buffer, so its channel is looked up before the minimum
        // and maximum are asked for.
        if (buffer->GetTotal() > 0 && buffer->FindChannel(item.m_nId) != nullptr) {
            m_Canvas.SetBkColor(kWindow);
            m_Canvas.SetPen(CTRL_COLOR::Rgb(current->m_crColour), 1, PenStyle::kDash);
            for (std::uint32_t raw : {buffer->GetChannelMin(item.m_nId), buffer->GetChannelMax(item.m_nId)}) {
                const std::int32_t y = ValueY(plot, f, raw);
                Line(plot.left, y, plot.right, y);
            }
        }
    }

    if (sink != nullptr) {
        // The current set goes last, so its trace lies on top of the others.
        std::vector<CSampleCursor*> sets;
        if (m_Model.DataSetCount() > 1)
            for (int i = 0; i < m_Model.DataSetCount(); ++i)
                if (CSampleCursor* set = sink->GetDataSet(i); set != nullptr && set != current)
                    sets.push_back(set);
        if (current != nullptr) sets.push_back(current);
        // The current trace is 2 wide while the sink's current data set index is 1, and 1 wide
        // otherwise. The other sets stay at 1.
        const bool wide = sink->GetCurrentDataSetIndex() == 1;
        for (CSampleCursor* set : sets) DrawTrace(plot, item, set, set == current && wide ? 2 : 1);
    }

    // Marks the current set's time in hold and range state. It comes after the traces so that they
    // do not cover it.
    if ((m_Model.State() == DGM_HOLD || m_Model.State() == DGM_RANGE) && current != nullptr) {
        m_Canvas.SetPen(kBlue, 1, PenStyle::kSolid);
        const std::int32_t x = TimeX(plot, current->GetTime());
        Line(x, plot.top, x, plot.bottom);
    }
    m_Canvas.PopClip();
}

void CDataGraphPainter::DrawTrace(const CTRL_RECT& plot, const CGraphItem& item, CSampleCursor* set,
                                  int penWidth) {
    const CSampleBuffer* buffer = set->GetBuffer();
    if (buffer == nullptr || buffer->GetTotal() == 0 || buffer->FindChannel(item.m_nId) == nullptr) return;
    // SetTime moves a cursor. Working on a copy leaves the sink's own cursor, and with it the
    // current values shown elsewhere, where it was.
    CSampleCursor copy = *set;
    copy.SetTime(m_Model.FirstTime(), m_Model.FirstTime());
    std::int32_t n = copy.GetIndex();
    if (n == SAMPLE_NEWEST) return;
    if (n < 0) {
        // Before the data: the trace starts at the oldest sample still kept.
        const SAMPLE_INFO* oldest = buffer->GetSample(SAMPLE_OLDEST);
        if (oldest == nullptr) return;
        n = static_cast<std::int32_t>(oldest->nSample);
    }
    // Added to every sample's time, so a data set recorded at another time can be laid over the
    // window.
    const std::int64_t offset = set->GetTimeOffset();
    const std::int64_t last = m_Model.LastTime();
    IDataGraphSink* sink = m_Model.Sink();
    // Remembers a state's value for the length of one trace, so the sink is asked once per
    // distinct raw value and not once per sample.
    std::unordered_map<std::uint32_t, std::int64_t> stateValues;
    auto valueOf = [&](std::uint32_t raw) -> std::int64_t {
        if (!item.IsState()) return raw;
        if (auto it = stateValues.find(raw); it != stateValues.end()) return it->second;
        ITEM_INFO info{};
        // Stays 0 when the sink has no answer, and that 0 is remembered too. The clamp keeps the
        // conversion from floating point within 64 bits, with room for the subtraction in ValueY.
        std::int64_t v = 0;
        if (sink->GetItemInfo(item.m_nId, ITEM_INFO_VALUE, raw, &info) == 0)
            v = static_cast<std::int64_t>(std::clamp(info.value, -4.0e18, 4.0e18));
        stateValues.emplace(raw, v);
        return v;
    };

    m_Canvas.SetPen(CTRL_COLOR::Rgb(set->m_crColour), penWidth, PenStyle::kSolid);
    // Points that fall into one pixel column are drawn as that column's
    // first, lowest, highest and last y: the same pixels as every point.
    bool started = false;
    bool column = false;
    std::int32_t cx = 0, cFirst = 0, cMin = 0, cMax = 0, cLast = 0;
    // Draws the collected pixel column and empties it. Samples at y 10, 30 and 20 run as 10, 30,
    // 10, 20: the whole stretch is covered and the pen ends on the last sample, where the line to
    // the next column starts.
    auto flush = [&] {
        if (!column) return;
        // The first column sets the starting point; from then on the line goes on from where the
        // pen stands.
        if (!started) {
            m_Canvas.MoveTo(cx, cFirst);
            started = true;
        } else {
            m_Canvas.LineTo(cx, cFirst);
        }
        if (cMin != cMax) {
            m_Canvas.LineTo(cx, cFirst == cMin ? cMax : cMin);
            m_Canvas.LineTo(cx, cFirst == cMin ? cMin : cMax);
            if (cLast != cFirst) m_Canvas.LineTo(cx, cLast);
        }
        column = false;
    };
    for (;;) {
        // A sample that is no longer there, or one without a value for the item, ends the trace.
        // What was collected up to then is still drawn by the flush after the loop.
        const SAMPLE_INFO* rec = buffer->GetSample(n);
        if (rec == nullptr) break;
        std::uint32_t raw = 0;
        if (buffer->GetValue(n, item.m_nId, &raw) != 0) break;
        const std::int64_t time = std::int64_t{rec->nTime} + offset;
        const std::int32_t x = TimeX(plot, time);
        const std::int32_t y = ValueY(plot, item.m_Format, valueOf(raw));
        if (rec->nFlags & SAMPLE_FLAG_TRIGGER) DrawDashedVLine(plot.top, plot.bottom, x, kGreen);
        // Flushed before the new point is taken in, because flush uses the old column's x and y
        // values.
        if (column && x != cx) flush();
        if (!column) {
            column = true;
            cx = x;
            cFirst = cMin = cMax = cLast = y;
        } else {
            cMin = std::min(cMin, y);
            cMax = std::max(cMax, y);
            cLast = y;
        }
        // Tested after the point has been added: the first sample past the window is kept so that
        // the line reaches the right edge. The second test stops before ++n would overflow the
        // signed index.
        if (time > last || n == 0x7FFFFFFF) break;
        ++n;
    }
    // The last column is still pending when the loop ends and would be lost without this.
    flush();
}

void CDataGraphPainter::DrawTimeAxis(const CTRL_RECT& axis) {
    if (Empty(Intersect(axis, m_Canvas.GetClipBox()))) return;
    // Filled before the range is looked up, so a missing range leaves a blank strip and not old
    // pixels.
    m_Canvas.FillRect(axis, kWindow);
    const CTimeRange* range = m_Model.CurrentRange();
    if (range == nullptr) return;
    const std::vector<std::int32_t>& widths = m_Widths;
    const std::int32_t w0 = widths.size() > 0 ? widths[0] : 0;
    const std::int32_t w1 = widths.size() > 1 ? widths[1] : 0;
    const std::int32_t w2 = widths.size() > 2 ? widths[2] : 0;
    // The same insets as for the pane in DrawGraphRow, 4 at the left and 6 at the right. They have
    // to stay equal, or the times no longer stand below the plot.
    const std::int32_t plotLeft = axis.left + w0 + w1 + 4;
    const std::int32_t plotRight = axis.left + w0 + w1 + w2 - 6;
    const std::int64_t plotWidth = std::int64_t{plotRight} - plotLeft;
    const std::uint32_t format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    m_Canvas.SetTextColor(kWindowText);
    m_Canvas.DrawText(range->Title(), {axis.left + 4, axis.top, plotLeft - 4, axis.bottom}, DT_LEFT | format);

    std::array<std::string, 11> texts;
    std::array<std::int32_t, 11> xs{};
    bool overlap = false;
    std::int64_t previousRight = 0;
    for (int k = 0; k <= 10; ++k) {
        texts[k] = range->Division(k);
        // With plotLeft 100 and a width of 500, division 3 stands at 100 + 150 = 250.
        xs[k] = static_cast<std::int32_t>(plotLeft + plotWidth * k / 10);
        const std::int32_t width = m_Canvas.GetTextExtent(texts[k]).cx;
        std::int64_t begin = xs[k] - width / 2;
        std::int64_t end = xs[k] + width / 2;
        // The first and last texts are aligned to the plot's edges and not centred, so their
        // extents are worked out differently from the nine between them.
        if (k == 0) {
            begin = plotLeft;
            end = std::int64_t{plotLeft} + width;
        } else if (k == 10) {
            begin = std::int64_t{plotRight} - width;
            end = plotRight;
        }
        // Compares neighbours in drawing order. Texts 60 wide at divisions 50 apart collide, since
        // each reaches 30 to either side.
        if (k > 0 && begin < previousRight) overlap = true;
        previousRight = end;
    }
    // The two end texts are drawn even when the others collide; the nine inner ones appear all
    // together or not at all.
    m_Canvas.DrawText(texts[0], {plotLeft, axis.top, plotLeft + w1, axis.bottom}, DT_LEFT | format);
    m_Canvas.DrawText(texts[10], {plotRight - w1, axis.top, plotRight, axis.bottom}, DT_RIGHT | format);
    if (overlap) return;
    for (int k = 1; k <= 9; ++k)
        m_Canvas.DrawText(texts[k], {xs[k] - w1 / 2, axis.top, xs[k] + w1 / 2, axis.bottom},
                          DT_CENTER | format);
}

void CDataGraphModel::Paint(IGraphCanvas& canvas) {
    DG_METRICS metrics{m_nTextHeight, m_nRowHeight, m_nAxisHeight};
    // The painter lasts for one repaint. What must survive until the next, such as the measured
    // names, is kept in the model.
    CDataGraphPainter painter(*this, canvas, metrics, false);
    painter.PaintWindow();
}

namespace {
// Just the height of this text is used, as the line height of the printer's font.
const char kMeasureText[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct PrintPlan {
    DG_METRICS metrics;
    std::int32_t headerHeight = 0;
    // Half-open row ranges, one for each page; index 0 is page 1.
    std::vector<std::pair<int, int>> pages;
};

// Reads pages[0] for the first page and pages[1] for all later ones. Both must be valid even if
// the rows fit on one page.
PrintPlan PlanPages(const CDataGraphModel& model, IGraphCanvas& dc, const CTRL_RECT* pages) {
    PrintPlan plan;
    const std::int32_t th = std::max(dc.GetTextExtent(kMeasureText).cy, 1);
    const bool graph = model.IsGraphView();
    plan.metrics.textHeight = th;
    plan.metrics.axisHeight = graph ? th + 12 : 0;
    plan.headerHeight = graph ? 0 : th + 4;
    if (graph) {
        // As many panes on a page as on the screen, each at least the minimum.
        const std::int64_t room = std::int64_t{pages[0].Height()} - plan.metrics.axisHeight;
        // With a text height of 50 the minimum is 116. Room for 3000 and 4 panes gives rows of
        // 750; 40 panes would give 75, which is raised to 116 and spreads the rows over more
        // pages.
        const std::int64_t minimum = std::max(2 * th + 16, 100);
        plan.metrics.rowHeight = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(room / std::max(model.PaneCount(), 1), minimum, 1 << 24));
    } else {
        // At least 20, which leaves room for the 16 high icon when the font is smaller.
        plan.metrics.rowHeight = std::max(th, 16) + 4;
    }
    const int rows = model.ShownCount();
    // Header and axis can be added up because one of them is 0: a table has no axis and a graph
    // has no header.
    plan.pages = PaginateRows(rows, plan.metrics.rowHeight, plan.headerHeight + plan.metrics.axisHeight,
                              pages[0].Height(), pages[1].Height());
    // A table without rows still prints one page with its header, while a graph without rows has
    // no pages.
    if (plan.pages.empty() && !graph) plan.pages.emplace_back(0, 0);
    return plan;
}
}  // namespace

std::vector<std::int32_t> CDataGraphModel::PrintedColumnWidths(IGraphCanvas& dc) const {
    // A printed table column is at least as wide as on the screen and as wide
    // as its title and every shown row's text in the printer's font, so that
    // nothing printed is cut.
    const std::vector<CGraphColumn>& columns = CurrentColumns();
    std::vector<std::int32_t> widths = m_HeaderWidths;
    // Columns beyond the stored widths start at 0 and get their width from the texts alone.
    widths.resize(columns.size(), 0);
    // Asked once per row and used again for every column, so the sink is not questioned for each
    // cell.
    std::vector<ItemTexts> texts;
    for (int row = 0; row < ShownCount(); ++row) {
        const int index = RowToItem(row);
        if (index >= 0)
            texts.push_back(CurrentTexts(m_pSink, m_Items[static_cast<std::size_t>(index)].m_nId));
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // 12 is the inset of 6 on both sides that DrawTableHeader leaves around a title.
        std::int32_t need = dc.GetTextExtent(columns[i].GetTitle()).cx + 12;
        // Counts rows that have an item, as texts holds no entry for the others. It has to restart
        // for every column and skip the same rows as the loop that filled texts.
        std::size_t t = 0;
        for (int row = 0; row < ShownCount(); ++row) {
            const int index = RowToItem(row);
            if (index < 0) continue;
            const CGraphItem& item = m_Items[static_cast<std::size_t>(index)];
            const std::string text = CellText(columns[i].GetContent(), item, texts[t++]);
            // The first column also holds the icon unless the item has none.
            const std::int32_t lead =
                i == 0 ? ((item.m_nFlags & GRAPH_FLAG_NOICON) == 0 ? DG_ICON_COLUMN : 0) + 8 : 12;
            // An empty cell asks for no room, so the icon strip does not widen a first column
            // whose texts are all empty.
            if (!text.empty()) need = std::max(need, dc.GetTextExtent(text).cx + lead);
        }
        widths[i] = std::max(widths[i], need);
    }
    return widths;
}

std::int32_t CDataGraphModel::PrintedWidth(IGraphCanvas& dc) const {
    std::int64_t width = 0;
    // Graphs print with the screen's column widths and tables with the measured ones, the same
    // choice DrawToDC makes.
    for (std::int32_t w : IsGraphView() ? m_HeaderWidths : PrintedColumnWidths(dc)) width += w;
    return static_cast<std::int32_t>(std::min<std::int64_t>(width, 1 << 24));
}

std::vector<int> CDataGraphModel::PageStarts(IGraphCanvas& dc, const CTRL_RECT* pages) const {
    std::vector<int> starts;
    for (const auto& [first, end] : PlanPages(*this, dc, pages).pages) starts.push_back(first);
    return starts;
}

// Reports the number of pages as the last page's number, which is 0 for a graph without rows.
// Returns 1 if an argument is null and 0 otherwise.
std::uint32_t CDataGraphModel::Measure(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) {
    if (dc == nullptr || state == nullptr || pages == nullptr) return 1;
    state->lastPage = static_cast<std::uint32_t>(PlanPages(*this, *dc, pages).pages.size());
    return 0;
}

std::uint32_t CDataGraphModel::DrawToDC(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) {
    if (dc == nullptr || state == nullptr || pages == nullptr) return 1;
    // The plan is made anew for every page. Should the rows or the metrics change between two
    // calls, the ranges shift and rows can be repeated or left out.
    const PrintPlan plan = PlanPages(*this, *dc, pages);
    state->continuePrinting = 0;
    // Page numbers start at 1. A number outside the plan draws nothing and still returns 0, with
    // continuePrinting left at 0 so that the job ends.
    if (state->currentPage < 1 || state->currentPage > plan.pages.size()) return 0;
    const auto [firstRow, endRow] = plan.pages[state->currentPage - 1];
    const CTRL_RECT& page = pages[state->currentPage == 1 ? 0 : 1];
    CDataGraphPainter painter(*this, *dc, plan.metrics, true);
    std::vector<std::int32_t> widths = m_HeaderWidths;
    if (!IsGraphView()) {
        widths = PrintedColumnWidths(*dc);
        // Has to happen before the header and the rows are drawn, as both read the painter's
        // widths.
        painter.SetColumnWidths(widths);
    }
    std::int32_t top = page.top;
    if (!IsGraphView()) {
        painter.DrawTableHeader(page.left, top);
        top += plan.headerHeight;
    }
    // The axis is placed right below the last row and not at the foot of the page, so a page with
    // few panes has no gap between plots and times.
    const std::int32_t bottom = painter.DrawRows(firstRow, endRow, page.left, top);
    if (IsGraphView()) {
        std::int64_t width = 0;
        for (std::int32_t w : widths) width += w;
        painter.DrawTimeAxis({page.left, bottom, static_cast<std::int32_t>(page.left + width),
                              bottom + plan.metrics.axisHeight});
    }
    // Rows remain as long as this page's range ends before the shown count.
    state->continuePrinting = endRow < ShownCount() ? 1 : 0;
    return 0;
}
