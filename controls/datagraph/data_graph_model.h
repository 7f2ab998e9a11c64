// The data list and graph control without its window: items, selection
// levels, the time window, modes, layout, scrolling, input and range editing.
// The window forwards its interface and its events here and places its child
// windows as the model says.
#ifndef QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_MODEL_H
#define QUENTA_CONTROLS_DATAGRAPH_DATA_GRAPH_MODEL_H

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/datagraph/data_graph.h"
#include "controls/datagraph/graph_item.h"
#include "controls/list_control_model.h"

class IGraphCanvas;
class CSampleCursor;

// Child window ids.
constexpr int DG_ID_VSCROLL = 0;
constexpr int DG_ID_HSCROLL = 1;
constexpr int DG_ID_HEADER = 2;
constexpr int DG_ID_TIMERANGE = 3;
constexpr int DG_ID_EDIT_FIRST = 50;  // 50 + 2k top, 51 + 2k bottom of visible pane k
constexpr int DG_ID_SPIN_FIRST = 100;
constexpr int DG_RANGE_EDITS = 8;

// Commands the control handles.
constexpr std::uint32_t DG_CMD_MOVE_UP = 32789;
constexpr std::uint32_t DG_CMD_MOVE_DOWN = 32790;
constexpr std::uint32_t DG_CMD_MINMAX = 1162;
constexpr std::uint32_t DG_BAR_ID_A = 150;
constexpr std::uint32_t DG_BAR_ID_B = 170;
constexpr std::uint32_t DG_CURSOR_BAR_ID = 1046;
constexpr std::uint32_t DG_NOTIFY_LINE_LEFT = 258;
constexpr std::uint32_t DG_NOTIFY_LINE_RIGHT = 259;
constexpr std::uint32_t DG_NOTIFY_PAGE_LEFT = 260;
constexpr std::uint32_t DG_NOTIFY_PAGE_RIGHT = 261;

constexpr int DG_ICON_COLUMN = 24;
constexpr std::uint32_t DG_NO_TRIGGER_Y = 0x7FFFFFFF;

// What the window does for the model. Defaults do nothing, for tests.
class IDataGraphHost {
public:
    virtual ~IDataGraphHost() = default;
    // Repaint the body.
    virtual void Invalidate() {}
    // Repaint only these parts of the body.
    virtual void InvalidateParts(const std::vector<CTRL_RECT>&) { Invalidate(); }
    // The layout changed: move the header, the bars, the edits and the box.
    virtual void ChildrenChanged() {}
    // Focus to a child (3, 50-57; its text selected when asked) or, for 0, the control.
    virtual void FocusChild(int, bool) {}
    // ID_NEXT_PANE (true) or ID_PREV_PANE to the parent frame.
    virtual void RoutePaneCommand(bool) {}
    // A notification code as a command of id 1046 through the main window.
    virtual void RouteCursorBarCommand(std::uint32_t) {}
    virtual void ShowContextMenu(int, int, bool, bool) {}
    // The control or one of its children has the focus.
    virtual bool HasFocus() { return false; }
    // The width a range edit needs to show `text` whole (0 when unknown).
    virtual std::int32_t EditWidthFor(const std::string&) { return 0; }
};

struct DG_EDIT : DG_CHILD {
    std::uint32_t itemId = 0;
    std::string text;
    bool modified = false;
};

struct DG_SPIN : DG_CHILD {
    std::int64_t min = 0;
    std::int64_t max = 0;
};

struct DG_COMBO : DG_CHILD {
    int selection = -1;
};

class CDataGraphModel : public CListControlModel {
public:
    CDataGraphModel();
    virtual ~CDataGraphModel() = default;
    CDataGraphModel(const CDataGraphModel&) = delete;
    CDataGraphModel& operator=(const CDataGraphModel&) = delete;

    void SetHost(IDataGraphHost* host) { m_pHost = host ? host : &m_NullHost; }
    // The control font's average character width and text height.
    void SetMetrics(std::int32_t charWidth, std::int32_t textHeight);
    // The smallest sizes the toolkit draws the range children at: the spin's
    // width, the height of an edit with its spin, the time-range box's height.
    void SetChildMinSizes(std::int32_t spinWidth, std::int32_t editHeight, std::int32_t boxHeight);

    // The interface operations (see IDataGraph).
    std::uint32_t Init(int tableColumnCount, const COLUMN_DEF* tableColumns, const COLUMN_DEF* graphColumns,
                       int rangeCount, const TIME_RANGE_DEF* ranges);
    std::uint32_t SetSink(std::uint32_t reserved, IDataGraphSink* sink);
    std::uint32_t SetItems(std::uint32_t level, int count, const GRAPH_ITEM_DEF* items);
    std::uint32_t Refresh(int sample);
    std::uint32_t SelectLevel(int direction, int* level);
    std::uint32_t SetItemFlags(std::uint32_t itemId, std::uint32_t flags);
    std::uint32_t SetItemTrigger(std::uint32_t itemId, const GRAPH_TRIGGER_DEF& trigger);
    std::uint32_t SetItemFormat(std::uint32_t itemId, const VALUE_FORMAT& format);
    std::uint32_t SetTimeRange(int rangeIndex, std::uint32_t firstTime);
    std::uint32_t SetMode(std::uint32_t mode);
    std::uint32_t MoveCursor(int kind, int how, int amount);
    std::uint32_t GetWidth(int* width) const;
    std::uint32_t Measure(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages);
    std::uint32_t DrawToDC(IGraphCanvas* dc, PRINT_STATE* state, const CTRL_RECT* pages);
    // The table's printed column widths: each holds its title and widest text in the canvas's font.
    std::vector<std::int32_t> PrintedColumnWidths(IGraphCanvas& dc) const;
    // The printout's width: the table's printed columns, or the graph view's columns.
    std::int32_t PrintedWidth(IGraphCanvas& dc) const;
    // The first shown row of each printed page, as Measure and DrawToDC lay them out.
    std::vector<int> PageStarts(IGraphCanvas& dc, const CTRL_RECT* pages) const;

    // Window life: the window exists from here on; the client area's size.
    void WindowCreated(std::int32_t cx, std::int32_t cy);
    void Resize(std::int32_t cx, std::int32_t cy);
    void Layout(bool viewChanged = false);
    // Paints the whole client area (body, corner) into the canvas.
    void Paint(IGraphCanvas& canvas);

    // Rows: shown items only.
    bool IsShown(std::size_t item) const;
    int ShownCount() const;
    int ItemToRow(int item) const;
    int RowToItem(int row) const;
    std::int64_t RowsHeight(int firstItem, int lastItem) const;
    void KeepCursorInSight(bool bottomAligned);

    // Input.
    void OnLButtonDown(std::int32_t x, std::int32_t y);
    void OnRButtonUp(std::int32_t x, std::int32_t y);
    // Commands 32789 / 32790 / 1162 and the bars' notifications; true when handled.
    bool OnCommand(std::uint32_t id, std::uint32_t code);
    bool IsMinMaxEnabled() const { return IsGraphView(); }
    bool IsMinMaxChecked() const { return m_bShowMinMax; }
    // focusedChild: 3, 50-57 or 0; true when the key was used.
    bool OnKeyDown(unsigned vk, bool shift, bool ctrl, int focusedChild);
    void OnVScroll(int code, std::int32_t thumb);
    void OnHScroll(int code, std::int32_t thumb);
    void OnHeaderEndTrack(int column, std::int32_t width);
    void OnTimeRangeSelected(int index);
    // Focus changes of the control; `shift` held, `fromTimeRange` when it came from the box.
    void OnSetFocus(bool shift, bool fromTimeRange);
    void OnKillFocus();
    // Range editing: the user typed into edit id; committing; a spin click.
    void OnEditChanged(int editId, const std::string& text);
    void CommitEdit(int editId);
    void OnSpin(int spinId, int delta);
    // Marks or unmarks an item; true when its level changed.
    bool ToggleMark(int item);
    // Swaps the item with the nearest shown one before (up) or after it.
    bool MoveItem(int item, bool up);

    // State for the window and the drawing.
    IDataGraphSink* Sink() const { return m_pSink; }
    std::uint32_t Mode() const { return m_nMode; }
    bool IsGraphView() const { return (m_nMode & DGM_VIEW_MASK) == DGM_GRAPH; }
    std::uint32_t State() const { return m_nMode & DGM_STATE_MASK; }
    int PaneCount() const { return m_nPanes; }
    int VisiblePaneCount() const { return m_nVisiblePanes; }
    std::uint32_t Level() const { return m_nLevel; }
    std::uint32_t FirstTime() const { return m_nFirstTime; }
    std::uint32_t LastTime() const { return m_nLastTime; }
    int RangeIndex() const { return m_nRangeIndex; }
    const CTimeRange* CurrentRange() const;
    const std::vector<CTimeRange>& Ranges() const { return m_Ranges; }
    const std::vector<CGraphItem>& Items() const { return m_Items; }
    int DataSetCount() const { return m_nDataSets; }
    int FirstRow() const { return m_nFirstVisibleRow; }
    int CursorRow() const { return m_nCursorRow; }
    void SetCursorRow(int row) { m_nCursorRow = row; }
    std::int32_t RowHeight() const { return m_nRowHeight; }
    std::int32_t TimeAxisHeight() const { return m_nAxisHeight; }
    std::int32_t MinPaneHeight() const;
    const std::vector<CGraphColumn>& CurrentColumns() const;
    std::int32_t MinColumnWidth(int column) const;
    // The widest range edit any item's limits need.
    std::int32_t RangeEditWidth() const;
    std::int32_t ColumnExtra(int column) const;
    bool HasGraphColumns() const { return !m_GraphColumns.empty(); }
    bool ShowsMinMax() const { return m_bShowMinMax; }
    bool HasFocus() const { return m_pHost->HasFocus(); }
    CTRL_SIZE ClientSize() const { return {m_nClientCx, m_nClientCy}; }
    const DG_EDIT& Edit(int n) const { return m_Edits[static_cast<std::size_t>(n)]; }
    const DG_SPIN& Spin(int n) const { return m_Spins[static_cast<std::size_t>(n)]; }
    const DG_COMBO& TimeRangeBox() const { return m_Combo; }
    // Index of the item with the id, -1 when none.
    int FindItem(std::uint32_t itemId) const;
    // The value text of a raw (mask 2), empty when the sink gives none.
    std::string ValueText(std::uint32_t itemId, std::uint32_t raw) const;
    // The first row drawn below the header, and how many rows are drawn.
    int DrawnRowCount() const;
    // What a new live sample changes: in the table the value and unit
    // columns; in the graph view the value lines below each name (the
    // whole name and value cell of a row whose name was not laid out at
    // its place yet) and the plots.
    // Icons, scales, the time axis (its labels count from the window's start)
    // and the header stay as they are.
    std::vector<CTRL_RECT> LiveParts() const;
    // The window layout of an item's name from the last paint: the rectangle
    // the name was laid into and the rectangle it took, so that a repaint
    // for a live sample does not measure the names again.
    struct NameLayout {
        std::string name;
        CTRL_RECT area;
        std::int32_t textHeight = 0;
        CTRL_RECT rect;
    };
    const NameLayout* FindNameLayout(std::uint32_t itemId) const;
    void KeepNameLayout(std::uint32_t itemId, NameLayout layout) const;
    // Where the name ends: cut to whole lines above the value lines of its row.
    static std::int32_t NameBottom(const NameLayout& layout);

private:
    void RebuildHeader();
    // The plot column narrower than its set width where the window has less
    // room, so that the graph view needs no horizontal bar; never below its minimum.
    void FitPlotColumn(bool vBar);
    void ReportFlags(const CGraphItem& item) const;
    void FollowTime(std::uint32_t t, bool allowBack);
    void NotifyCursor(int sample) const;
    void PlaceRangeChildren();
    void ClampHScroll();
    bool ScrollH(int code, std::int32_t thumb);
    void ScrollV(int code, std::int32_t thumb);
    int RowAt(std::int32_t x, std::int32_t y, bool* iconArea) const;
    int NearestShown(int item, bool before) const;
    bool TabRing(int focusedChild, bool backwards);
    bool ShiftComparison(bool right, bool ctrl);
    void CommitAll();
    void ApplyBound(int editIndex, std::int64_t value, int step);
    std::int64_t AvailableHeight() const;
    std::int64_t RowsAreaHeight() const;

    static IDataGraphHost m_NullHost;
    IDataGraphHost* m_pHost = &m_NullHost;
    IDataGraphSink* m_pSink = nullptr;
    std::int32_t m_nMinSpinWidth = 0;
    std::int32_t m_nMinEditHeight = 0;
    std::int32_t m_nMinBoxHeight = 0;

    std::vector<CGraphColumn> m_TableColumns;
    std::vector<CGraphColumn> m_GraphColumns;
    bool m_bGraphColumnsCurrent = false;
    std::vector<CGraphItem> m_Items;
    std::vector<CTimeRange> m_Ranges;
    int m_nRangeIndex = 0;
    std::uint32_t m_nMode = 0;
    int m_nPanes = 1;
    int m_nVisiblePanes = 1;
    std::uint32_t m_nLevel = 0;
    std::uint32_t m_nFirstTime = 0;
    std::uint32_t m_nLastTime = 0;
    int m_nDataSets = 0;
    int m_nFirstVisibleRow = 0;
    int m_nCursorRow = 0;
    std::int32_t m_nRowHeight = 20;
    std::int32_t m_nAxisHeight = 0;
    bool m_bShowMinMax = false;
    int m_nContextItem = -1;
    mutable std::unordered_map<std::uint32_t, NameLayout> m_NameLayouts;

    DG_COMBO m_Combo;
    std::array<DG_EDIT, DG_RANGE_EDITS> m_Edits;
    std::array<DG_SPIN, DG_RANGE_EDITS> m_Spins;
};

#endif
