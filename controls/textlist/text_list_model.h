// The text list control without its window: columns, rows with their
// heights, layout, scrolling, header dividers, painting and printing through
// the canvas. The window forwards its interface and events here and places
// its header and scroll bars as the model says.
#ifndef QUENTA_CONTROLS_TEXTLIST_TEXT_LIST_MODEL_H
#define QUENTA_CONTROLS_TEXTLIST_TEXT_LIST_MODEL_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/list_control_model.h"
#include "controls/textlist/text_list.h"

class IGraphCanvas;

// Child window ids.
constexpr int TL_ID_VSCROLL = 0;
constexpr int TL_ID_HSCROLL = 1;
constexpr int TL_ID_HEADER = 2;

// Extra width of a header item over its column's width, and the smallest item.
constexpr std::int32_t TL_HEADER_EXTRA = 12;
constexpr std::int32_t TL_MIN_HEADER_WIDTH = 12;
// Text inset of a cell.
constexpr std::int32_t TL_CELL_INSET_X = 6;
constexpr std::int32_t TL_CELL_INSET_Y = 2;

// RGB(128, 128, 128) as 0x00BBGGRR.
constexpr std::uint32_t TL_GRID_COLOUR = 0x808080;

constexpr std::uint32_t TL_ROW_ITEM = 0;
constexpr std::uint32_t TL_ROW_GROUP = 1;

class CListRow {
public:
    std::uint32_t m_nId = 0;
    std::uint32_t m_nKind = TL_ROW_ITEM;
    std::vector<std::string> m_Cells;  // one per column; a group row uses only the first
};

// A cell as it is laid out in its column's width: the lines it is drawn in
// (one for a single-line column) and whether they fit without an ellipsis.
struct TL_CELL_LAYOUT {
    std::vector<std::string> lines;
    bool fits = true;
};

// What the window does for the model. Defaults do nothing, for tests.
class ITextListHost {
public:
    virtual ~ITextListHost() = default;
    virtual void Invalidate() {}
    // Move the header and the bars as the layout says.
    virtual void ChildrenChanged() {}
    // The lines a text takes when wrapped at spaces into `width` pixels, as
    // the canvas wraps it when drawing (a word wider than a line stands alone).
    virtual std::vector<std::string> WrapText(const std::string& text, std::int32_t) { return {text}; }
    // The width of a one-line text in the control font.
    virtual std::int32_t TextWidth(const std::string&) { return 0; }
};

class CTextListModel : public CListControlModel {
public:
    CTextListModel() = default;
    CTextListModel(const CTextListModel&) = delete;
    CTextListModel& operator=(const CTextListModel&) = delete;

    // Cells kept laid out for the next rows (see the cache below).
    std::size_t CachedCells() const { return m_CellCache.size(); }

    void SetHost(ITextListHost* host) {
        m_pHost = host ? host : &m_NullHost;
        m_CellCache.clear();
    }
    void SetMetrics(std::int32_t charWidth, std::int32_t textHeight);

    // The interface operations (see ITextList).
    std::uint32_t Init(int columnCount, const COLUMN_DEF* columns);
    std::uint32_t SetSink(std::uint32_t reserved, ITextListSink* sink);
    std::uint32_t SetRows(int groupCount, const LIST_GROUP* groups);
    std::uint32_t GetWidth(int* width) const;
    std::uint32_t Measure(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) const;
    std::uint32_t DrawToDC(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages) const;

    // Window life.
    void WindowCreated(std::int32_t cx, std::int32_t cy);
    void Resize(std::int32_t cx, std::int32_t cy);
    void Layout();
    void Paint(IGraphCanvas& canvas) const;
    void OnSetFocus();

    // Input; each runs the layout.
    void OnVScroll(int code, std::int32_t thumb);
    void OnHScroll(int code, std::int32_t thumb);
    // Left/Right and Up/Down scroll by a line; true when the key was one of them.
    bool OnKeyDown(unsigned vk);
    void OnHeaderEndTrack(int column, std::int32_t width);

    // State.
    const std::vector<CListColumn>& Columns() const { return m_Columns; }
    const std::vector<CListRow>& Rows() const { return m_Rows; }
    std::int32_t RowHeight(int row) const;
    // Height of rows [first, last), clamped to the rows.
    std::int64_t RowsHeight(int first, int last) const;
    int FirstRow() const { return m_nFirstVisibleRow; }
    // The height the rows may use: client less header and horizontal bar.
    std::int64_t PageHeight() const;
    // The first row of each printed page for these page rectangles; at least one page.
    std::vector<int> PageStarts(const CTRL_RECT* pages) const;
    // The columns' width, printed as on the screen.
    std::int64_t ContentWidth() const;
    // The same, as the page layout takes it.
    std::int32_t PrintedWidth() const;

private:
    void BuildHeaderWidths();
    // Lays every cell out in its header width and takes the row heights:
    // repainting then draws the kept lines without measuring again.
    void MeasureRows();
    std::int32_t MeasureRow(const CListRow& row, std::vector<TL_CELL_LAYOUT>& cells) const;
    const TL_CELL_LAYOUT& LayCell(const std::string& text, std::int32_t width, bool wrapped) const;
    void DrawCell(IGraphCanvas& canvas, const TL_CELL_LAYOUT& cell, const CTRL_RECT& area,
                  std::uint32_t format) const;
    int RowAtOffset(std::int64_t offset) const;
    int BottomRow() const;
    void ScrollV(int code, std::int32_t thumb);
    void DrawRows(IGraphCanvas& canvas, int first, int last, std::int32_t left, std::int32_t top,
                  std::int32_t width, bool printing) const;
    void DrawPrintHeader(IGraphCanvas& canvas, std::int32_t left, std::int32_t top) const;

    static ITextListHost m_NullHost;
    ITextListHost* m_pHost = &m_NullHost;
    ITextListSink* m_pSink = nullptr;
    std::vector<CListColumn> m_Columns;
    std::vector<CListRow> m_Rows;
    std::vector<std::int32_t> m_RowHeights;
    std::vector<std::vector<TL_CELL_LAYOUT>> m_Layouts;  // per row, per column (a group row: its title)
    // Laid-out cells by width, wrapping and text. Past the limit, the cells
    // the latest rows did not use are dropped; the rows' own cells always stay,
    // so an answer that repeats the last one measures nothing, however long.
    static constexpr std::size_t kCellCacheLimit = 4096;
    struct CachedCell {
        TL_CELL_LAYOUT layout;
        std::uint64_t used = 0;  // the measuring pass that last asked for it
    };
    mutable std::unordered_map<std::string, CachedCell> m_CellCache;
    std::uint64_t m_nMeasurePass = 0;
    int m_nFirstVisibleRow = 0;
};

#endif
