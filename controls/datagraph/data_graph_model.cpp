/*
 * Keeps the state behind a combined list and graph control: the items and their selection level,
 * the visible time window, the view mode and the cursor. Init supplies columns and time ranges,
 * SetItems the rows, and SetSink the data source, which is asked for samples and told of flag and
 * cursor changes. Rows and items are numbered differently: a row counts shown items, so ItemToRow
 * and RowToItem translate between the two when the level changes. The time window is a pair of
 * inclusive bounds sized by the current range, so the graph view is refused until a range exists.
 * SetMode, MoveCursor and SelectLevel update this state before they call Layout.
 */
#include "controls/datagraph/data_graph_model.h"

#include <algorithm>

#include "core/items/sample_buffer.h"

// Stands in whenever no host is set, so m_pHost is never null and is called without a check.
IDataGraphHost CDataGraphModel::m_NullHost;

CDataGraphModel::CDataGraphModel() {
    // The text height counts as at least 16, plus 4 of spacing: a height of 13 gives rows of 20, a
    // height of 22 gives 26.
    m_nRowHeight = std::max(m_nTextHeight, 16) + 4;
}

void CDataGraphModel::SetMetrics(std::int32_t charWidth, std::int32_t textHeight) {
    SetFontMetrics(charWidth, textHeight);
    // In the graph view the row height is left alone; SetMode computes this table value again when
    // the table comes back.
    if (!IsGraphView()) m_nRowHeight = std::max(m_nTextHeight, 16) + 4;
}

void CDataGraphModel::SetChildMinSizes(std::int32_t spinWidth, std::int32_t editHeight,
                                       std::int32_t boxHeight) {
    m_nMinSpinWidth = std::max(spinWidth, 0);
    m_nMinEditHeight = std::max(editHeight, 0);
    m_nMinBoxHeight = std::max(boxHeight, 0);
}

std::uint32_t CDataGraphModel::Init(int tableColumnCount, const COLUMN_DEF* tableColumns,
                                    const COLUMN_DEF* graphColumns, int rangeCount,
                                    const TIME_RANGE_DEF* ranges) {
    m_TableColumns.clear();
    for (int i = 0; tableColumns != nullptr && i < tableColumnCount; ++i)
        m_TableColumns.emplace_back(tableColumns[i]);
    m_GraphColumns.clear();
    // Exactly three entries are read, so a non-null array must hold at least three. With null the
    // list stays empty and SetMode refuses the graph view.
    if (graphColumns != nullptr)
        for (int i = 0; i < 3; ++i) m_GraphColumns.emplace_back(graphColumns[i]);
    m_Ranges.clear();
    for (int i = 0; ranges != nullptr && i < rangeCount; ++i) m_Ranges.emplace_back(ranges[i]);
    // Must precede RebuildHeader, so that the header starts from the table's columns.
    m_bGraphColumnsCurrent = false;
    m_nRangeIndex = 0;
    RebuildHeader();
    return 0;
}

std::uint32_t CDataGraphModel::SetSink(std::uint32_t reserved, IDataGraphSink* sink) {
    if (reserved != 0) return win::REGDB_E_IIDNOTREG;
    // The pointer is borrowed and never deleted here. Null detaches the sink, and m_nDataSets then
    // keeps its last value.
    m_pSink = sink;
    if (m_pSink != nullptr) m_nDataSets = m_pSink->GetDataSetCount();
    return 0;
}

void CDataGraphModel::ReportFlags(const CGraphItem& item) const {
    if (m_pSink != nullptr) m_pSink->OnItemFlags(item.m_nId, item.m_nFlags);
}

// Replaces all items; a null array just empties the list. Item levels above the marked level are
// lowered to it and reported: with level 1, an item at 5 becomes 2.
std::uint32_t CDataGraphModel::SetItems(std::uint32_t level, int count, const GRAPH_ITEM_DEF* items) {
    m_Items.clear();
    for (int i = 0; items != nullptr && i < count; ++i) m_Items.emplace_back(items[i]);
    m_nLevel = std::min(level, GRAPH_MAX_LEVEL);
    // The level of a marked item is L + 1; at L = 15 that is still 15, never bit 4.
    const std::uint32_t marked = std::min(m_nLevel + 1, GRAPH_MAX_LEVEL);
    for (CGraphItem& item : m_Items) {
        if (item.Level() > marked) {
            item.SetLevel(marked);
            ReportFlags(item);
        }
    }
    Layout();
    return 0;
}

// Null when Init gave no ranges, since the index is then 0 in an empty list. The pointer goes into
// m_Ranges, so the next Init invalidates it.
const CTimeRange* CDataGraphModel::CurrentRange() const {
    if (m_nRangeIndex < 0 || static_cast<std::size_t>(m_nRangeIndex) >= m_Ranges.size()) return nullptr;
    return &m_Ranges[static_cast<std::size_t>(m_nRangeIndex)];
}

void CDataGraphModel::NotifyCursor(int sample) const {
    if (m_pSink != nullptr) m_pSink->OnCursorMoved(m_nFirstTime, m_nLastTime, sample);
}

// Shifts the window just far enough to contain t, keeping its length. With 100 samples per screen
// and a window of 0 to 99, t = 120 gives 21 to 120. An earlier t moves the window only when
// allowBack is set, and then becomes its first time.
void CDataGraphModel::FollowTime(std::uint32_t t, bool allowBack) {
    const CTimeRange* range = CurrentRange();
    if (range == nullptr) return;
    const std::uint32_t span = range->m_nSamplesPerScreen;
    if (allowBack && t < m_nFirstTime) {
        m_nFirstTime = t;
        m_nLastTime = t + span - 1;
    } else if (m_nLastTime < t) {
        m_nLastTime = t;
        m_nFirstTime = t - span + 1;
    }
}

// Sample -1 asks for a plain repaint and needs no sink. Otherwise a failure code from the sink is
// passed back before the window or the cursor changes.
std::uint32_t CDataGraphModel::Refresh(int sample) {
    if (sample == -1) {
        m_pHost->Invalidate();
        return 0;
    }
    if (m_pSink == nullptr) return 1;
    SAMPLE_INFO info{};
    if (const int rc = m_pSink->GetSampleInfo(sample, &info); rc != 0) return static_cast<std::uint32_t>(rc);
    // While ranges are being edited the time window stays put and no cursor move is reported.
    if (State() != DGM_RANGE) {
        const CTimeRange* range = CurrentRange();
        if (range == nullptr) return 1;
        // The first sample restarts the window at its own time; later ones push it forward through
        // FollowTime, never back.
        if (sample == 0) {
            m_nFirstTime = info.nTime;
            m_nLastTime = m_nFirstTime + range->m_nSamplesPerScreen - 1;
        } else {
            FollowTime(info.nTime, false);
        }
        NotifyCursor(sample);
    }
    // Sample 0 has moved the window's start, so it needs a full repaint; later live samples
    // repaint just the parts LiveParts names.
    if (State() == DGM_LIVE && sample > 0)
        m_pHost->InvalidateParts(LiveParts());
    else
        m_pHost->Invalidate();
    return 0;
}

bool CDataGraphModel::IsShown(std::size_t item) const {
    const CGraphItem& it = m_Items[item];
    return (it.m_nFlags & GRAPH_FLAG_SHOWN) != 0 || it.Level() >= m_nLevel;
}

int CDataGraphModel::ShownCount() const {
    int n = 0;
    for (std::size_t i = 0; i < m_Items.size(); ++i) n += IsShown(i) ? 1 : 0;
    return n;
}

// A hidden item maps to the nearest shown item before it, or failing that, the first one after it.
// With items 0, 3 and 4 shown, item 2 falls back to item 0 and gives row 0, while item 3 gives row
// 1. Returns -1 for a negative item or when nothing is shown.
int CDataGraphModel::ItemToRow(int item) const {
    if (ShownCount() == 0 || item < 0) return -1;
    const int count = static_cast<int>(m_Items.size());
    item = std::min(item, count - 1);
    int probe = item;
    while (probe >= 0 && !IsShown(static_cast<std::size_t>(probe))) --probe;
    if (probe < 0) {
        probe = item;
        while (probe < count && !IsShown(static_cast<std::size_t>(probe))) ++probe;
    }
    int row = 0;
    for (int i = 0; i < probe; ++i) row += IsShown(static_cast<std::size_t>(i)) ? 1 : 0;
    return row;
}

// Out-of-range rows are clamped: a negative row gives the first shown item, a row past the end the
// last one. With items 0, 3 and 4 shown, row 1 gives 3 and row 9 gives 4. Returns -1 when nothing
// is shown.
int CDataGraphModel::RowToItem(int row) const {
    int last = -1;
    int seen = 0;
    for (std::size_t i = 0; i < m_Items.size(); ++i) {
        if (!IsShown(i)) continue;
        if (row <= seen) return static_cast<int>(i);
        last = static_cast<int>(i);
        ++seen;
    }
    return last;
}

// Sums the half-open span from firstItem up to but not including lastItem; hidden items add
// nothing.
std::int64_t CDataGraphModel::RowsHeight(int firstItem, int lastItem) const {
    const int count = static_cast<int>(m_Items.size());
    firstItem = std::clamp(firstItem, 0, count);
    lastItem = std::clamp(lastItem, 0, count);
    std::int64_t sum = 0;
    for (int i = firstItem; i < lastItem; ++i) sum += IsShown(static_cast<std::size_t>(i)) ? m_nRowHeight : 0;
    return sum;
}

std::uint32_t CDataGraphModel::SelectLevel(int direction, int* level) {
    // Remember items, not rows: the level change below renumbers the rows, and these two are
    // mapped back afterwards.
    const int firstItem = RowToItem(m_nFirstVisibleRow);
    const int cursorItem = RowToItem(m_nCursorRow);
    bool changed = false;
    if (direction == LEVEL_DEEPER && m_nLevel <= 2) {
        int a = 0;
        int b = 0;
        for (const CGraphItem& item : m_Items) {
            // a counts the items that would remain one level deeper, b those at the present level
            // or above, fixed items in both. Going deeper needs at least one to remain and at
            // least one to drop out.
            a += (item.IsFixed() || item.Level() > m_nLevel) ? 1 : 0;
            b += (item.IsFixed() || item.Level() >= m_nLevel) ? 1 : 0;
        }
        if (a >= 1 && a < b) {
            for (CGraphItem& item : m_Items) {
                // Unmarked items keep their level and so fall below the new one. From level 0 with
                // items at 0, 1 and 1, the last two become 2 and m_nLevel becomes 1, which leaves
                // them still marked.
                if (!item.IsFixed() && item.Level() <= m_nLevel) continue;
                item.SetLevel(std::int64_t{item.Level()} + 1);
                ReportFlags(item);
            }
            ++m_nLevel;
            changed = true;
        }
    } else if (direction == LEVEL_BACK && m_nLevel > 0) {
        for (CGraphItem& item : m_Items) {
            // Items left behind by an earlier step deeper are skipped; they reappear because
            // m_nLevel comes down to them.
            if (item.Level() < m_nLevel) continue;
            item.SetLevel(std::int64_t{item.Level()} - 1);
            ReportFlags(item);
        }
        --m_nLevel;
        changed = true;
    }
    if (changed) {
        // ItemToRow gives -1 when nothing is shown, hence the floor of 0.
        m_nFirstVisibleRow = std::max(ItemToRow(firstItem), 0);
        m_nCursorRow = std::max(ItemToRow(cursorItem), 0);
        Layout(true);
    }
    if (level != nullptr) *level = static_cast<int>(m_nLevel);
    return 0;
}

int CDataGraphModel::FindItem(std::uint32_t itemId) const {
    for (std::size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].m_nId == itemId) return static_cast<int>(i);
    return -1;
}

// Replaces the whole flag word instead of merging bits, and neither reports to the sink nor calls
// Layout. Returns 1 for an unknown id.
std::uint32_t CDataGraphModel::SetItemFlags(std::uint32_t itemId, std::uint32_t flags) {
    const int i = FindItem(itemId);
    if (i < 0) return 1;
    m_Items[static_cast<std::size_t>(i)].m_nFlags = flags;
    return 0;
}

std::uint32_t CDataGraphModel::SetItemTrigger(std::uint32_t itemId, const GRAPH_TRIGGER_DEF& trigger) {
    const int i = FindItem(itemId);
    if (i < 0) return 1;
    m_Items[static_cast<std::size_t>(i)].m_Trigger = trigger;
    return 0;
}

std::uint32_t CDataGraphModel::SetItemFormat(std::uint32_t itemId, const VALUE_FORMAT& format) {
    const int i = FindItem(itemId);
    if (i < 0) return 1;
    CValueFormat& f = m_Items[static_cast<std::size_t>(i)].m_Format;
    f.m_nLowest = format.nLowestRaw;
    f.m_nHighest = format.nHighestRaw;
    f.m_nBottom = format.nBottomRaw;
    f.m_nTop = format.nTopRaw;
    return 0;
}

// Both bounds are inclusive: a first time of 500 with 100 samples per screen ends at 599. The -1
// tells the sink that the window moved without naming a sample.
std::uint32_t CDataGraphModel::SetTimeRange(int rangeIndex, std::uint32_t firstTime) {
    if (rangeIndex < 0 || static_cast<std::size_t>(rangeIndex) >= m_Ranges.size()) return 1;
    m_nRangeIndex = rangeIndex;
    m_nFirstTime = firstTime;
    m_nLastTime = m_nFirstTime + m_Ranges[static_cast<std::size_t>(rangeIndex)].m_nSamplesPerScreen - 1;
    NotifyCursor(-1);
    return 0;
}

std::uint32_t CDataGraphModel::SetMode(std::uint32_t mode) {
    const bool graph = (mode & DGM_VIEW_MASK) == DGM_GRAPH;
    const int panes = static_cast<int>(mode & DGM_PANE_MASK);
    // Checked before any state changes, so a refused mode leaves the control as it was.
    if (graph && (CurrentRange() == nullptr || m_GraphColumns.empty() || panes < 1 || panes > 4)) return 1;
    // Has to be compared before m_nMode is overwritten below.
    const bool viewChanged = (mode & DGM_VIEW_MASK) != (m_nMode & DGM_VIEW_MASK);
    if (graph) {
        m_nPanes = panes;
        m_nVisiblePanes = panes;
        m_bGraphColumnsCurrent = true;
        m_nAxisHeight = m_nTextHeight + 12;
    } else {
        m_nRowHeight = std::max(m_nTextHeight, 16) + 4;
        m_bGraphColumnsCurrent = false;
        m_nAxisHeight = 0;
    }
    RebuildHeader();
    if ((mode & DGM_STATE_MASK) == DGM_RANGE)
        for (DG_EDIT& edit : m_Edits) edit.itemId = 0;
    // Restarting puts the window back at time 0. The restart bit is stripped when the mode is
    // stored, so it acts once per call.
    if ((mode & DGM_STATE_MASK) == DGM_LIVE && (mode & DGM_RESTART) != 0) {
        if (const CTimeRange* range = CurrentRange()) {
            m_nFirstTime = 0;
            m_nLastTime = range->m_nSamplesPerScreen - 1;
        }
    }
    NotifyCursor(-1);
    // Stored before Layout and the State() test, both of which must see the new mode.
    m_nMode = mode & ~DGM_RESTART;
    Layout(viewChanged);
    if (State() == DGM_RANGE && m_bWindowExists) m_pHost->FocusChild(DG_ID_TIMERANGE, false);
    return 0;
}

std::uint32_t CDataGraphModel::MoveCursor(int kind, int how, int amount) {
    if (kind == CURSOR_KIND_STEP) {
        if (how != CURSOR_HOW_RELATIVE && how != CURSOR_HOW_ABSOLUTE) return 1;
        CSampleCursor* current = m_pSink ? m_pSink->GetCurrentDataSet() : nullptr;
        if (current == nullptr) return 1;
        // The step is worked out on a local copy, and the resulting position is handed to the sink
        // through NotifyCursor.
        CSampleCursor copy = *current;
        std::int64_t target = amount;
        if (how == CURSOR_HOW_RELATIVE) {
            const std::int32_t at = copy.GetIndex();
            if (at == SAMPLE_NEWEST)
                target = SAMPLE_NEWEST;
            else if (at < 0 || std::int64_t{at} + amount < 0)
                target = SAMPLE_OLDEST;
            else
                target = std::int64_t{at} + amount;
        }
        const bool placed = target <= 0x7FFFFFFF && copy.SetIndex(static_cast<std::int32_t>(target)) == 0;
        // When the target cannot be reached, a negative amount falls back to the oldest sample and
        // any other to the newest.
        if (!placed) copy.SetIndex(amount < 0 ? SAMPLE_OLDEST : SAMPLE_NEWEST);
        FollowTime(copy.GetTime(), true);
        NotifyCursor(copy.GetIndex());
        Layout();
        return 0;
    }
    if (kind == CURSOR_KIND_TRIGGER) {
        if (how != CURSOR_HOW_SHOW_TRIGGER) return 1;
        if (m_pSink == nullptr || m_pSink->GetCurrentDataSet() == nullptr) return 1;
        const CTimeRange* range = CurrentRange();
        SAMPLE_INFO info{};
        // Having no range or no marked sample is not an error; the window simply stays where it
        // is.
        if (range == nullptr || m_pSink->GetSampleInfo(SAMPLE_MARKED, &info) != 0) return 0;
        const std::int64_t span = std::int64_t{range->m_nSamplesPerScreen} * amount;
        // The amount is in tenths of a screen to keep ahead of the trigger. With 200 samples per
        // screen and amount 3 the lead is 60, so a trigger at 1000 shows 940 to 1139; one at 50
        // starts at 0 instead of going negative.
        const std::int64_t lead = span / 10;
        m_nFirstTime = info.nTime > lead ? static_cast<std::uint32_t>(info.nTime - lead) : 0;
        m_nLastTime = m_nFirstTime + range->m_nSamplesPerScreen - 1;
        NotifyCursor(static_cast<int>(info.nSample));
        Layout();
        return 0;
    }
    return 1;
}

std::uint32_t CDataGraphModel::GetWidth(int* width) const {
    // The 64-bit sum is capped at the largest int before narrowing.
    if (width != nullptr) *width = static_cast<int>(std::min<std::int64_t>(HeaderWidthSum(), 0x7FFFFFFF));
    return 0;
}
