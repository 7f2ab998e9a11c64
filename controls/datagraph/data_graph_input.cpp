/*
 * Turns mouse, keyboard, menu, header, combo and edit events into changes of the items, cursor
 * row, time window and value bounds. Changes the owner must know of go through m_pSink; the screen
 * follows by Invalidate, or by Layout where rows, columns or children may have moved. Range set-up
 * (DGM_RANGE) has its own paths: the mouse button handlers ignore it, and typed bounds wait in
 * m_Edits until CommitEdit parses them and ApplyBound fits them to the item's limits.
 */
#include <algorithm>

#include "controls/datagraph/data_graph_model.h"
#include "core/items/sample_buffer.h"
#include "core/text/number_text.h"

using namespace win;

namespace {
constexpr int kMaxSpinSteps = 100000;
}  // namespace

// Copies the text at once, because the sink's pointer is valid only until the owner's next call.
// Empty without a sink, on a refused request or with no text.
std::string CDataGraphModel::ValueText(std::uint32_t itemId, std::uint32_t raw) const {
    if (m_pSink == nullptr) return {};
    ITEM_INFO info{};
    if (m_pSink->GetItemInfo(itemId, ITEM_INFO_VALUE_TEXT, raw, &info) != 0 || info.valueText == nullptr)
        return {};
    return info.valueText;
}

// Maps a client point to a shown row, or gives -1 over the header, over the vertical bar or past
// the last row. With a header of 20, rows of 24 and row 3 at the top, y = 70 gives 3 + 50 / 24 =
// row 5.
int CDataGraphModel::RowAt(std::int32_t x, std::int32_t y, bool* iconArea) const {
    *iconArea = false;
    if (y < HeaderHeight() || x < 0) return -1;
    if (x >= m_nClientCx - (m_VBar.visible ? m_nCxVScroll : 0)) return -1;
    const std::int64_t row =
        m_nFirstVisibleRow + (std::int64_t{y} - HeaderHeight()) / std::max(m_nRowHeight, 1);
    if (row >= ShownCount()) return -1;
    const int item = RowToItem(static_cast<int>(row));
    if (item < 0) return -1;
    const bool noIcon = (m_Items[static_cast<std::size_t>(item)].m_nFlags & GRAPH_FLAG_NOICON) != 0;
    *iconArea = std::int64_t{x} + m_HBar.pos < DG_ICON_COLUMN && !noIcon;
    return static_cast<int>(row);
}

// Flips an item between the current level and the next: at level 2 an item of level 2 goes to 3,
// and a second call brings it back. Items shown by flag and items of other levels are refused.
bool CDataGraphModel::ToggleMark(int item) {
    if (item < 0 || static_cast<std::size_t>(item) >= m_Items.size()) return false;
    CGraphItem& it = m_Items[static_cast<std::size_t>(item)];
    if ((it.m_nFlags & GRAPH_FLAG_SHOWN) != 0) return false;
    // At the deepest level there is no level left to mark with.
    if (m_nLevel >= GRAPH_MAX_LEVEL) return false;
    if (it.Level() == m_nLevel)
        it.SetLevel(m_nLevel + 1);
    else if (it.Level() == m_nLevel + 1)
        it.SetLevel(m_nLevel);
    else
        return false;
    ReportFlags(it);
    m_pHost->Invalidate();
    return true;
}

void CDataGraphModel::OnLButtonDown(std::int32_t x, std::int32_t y) {
    if (State() == DGM_RANGE) return;
    bool icon = false;
    const int row = RowAt(x, y, &icon);
    if (row < 0) return;
    if (icon)
        ToggleMark(RowToItem(row));
    else
        m_nCursorRow = row;
    m_pHost->Invalidate();
}

int CDataGraphModel::NearestShown(int item, bool before) const {
    const int count = static_cast<int>(m_Items.size());
    for (int i = before ? item - 1 : item + 1; i >= 0 && i < count; i += before ? -1 : 1)
        if (IsShown(static_cast<std::size_t>(i))) return i;
    return -1;
}

void CDataGraphModel::OnRButtonUp(std::int32_t x, std::int32_t y) {
    if (State() == DGM_RANGE) return;
    bool icon = false;
    const int row = RowAt(x, y, &icon);
    if (row < 0) return;
    m_nCursorRow = row;
    m_pHost->Invalidate();
    const int item = RowToItem(row);
    const bool up = NearestShown(item, true) >= 0;
    const bool down = NearestShown(item, false) >= 0;
    if (!up && !down) return;
    m_nContextItem = item;
    m_pHost->ShowContextMenu(x, y, up, down);
}

// Trades places with the nearest shown neighbour; hidden items between them keep their index. The
// owner is asked first and can refuse, as swapping here regardless would let the two orders drift
// apart.
bool CDataGraphModel::MoveItem(int item, bool up) {
    if (item < 0 || static_cast<std::size_t>(item) >= m_Items.size()) return false;
    const int other = NearestShown(item, up);
    if (other < 0) return false;
    CGraphItem& a = m_Items[static_cast<std::size_t>(item)];
    CGraphItem& b = m_Items[static_cast<std::size_t>(other)];
    if (m_pSink == nullptr || m_pSink->SwapItems(a.m_nId, b.m_nId) != 0) return false;
    std::swap(a, b);
    m_nCursorRow = ItemToRow(other);
    KeepCursorInSight(true);
    Layout();
    return true;
}

bool CDataGraphModel::OnCommand(std::uint32_t id, std::uint32_t code) {
    if (id == DG_CMD_MOVE_UP || id == DG_CMD_MOVE_DOWN) {
        MoveItem(m_nContextItem, id == DG_CMD_MOVE_UP);
        m_nContextItem = -1;
        return true;
    }
    if (id == DG_CMD_MINMAX) {
        if (!IsGraphView()) return false;
        m_bShowMinMax = !m_bShowMinMax;
        m_pHost->Invalidate();
        return true;
    }
    // The bar's arrows scroll the columns while there is room in that direction; at the end of the
    // travel, or without a horizontal bar, the code goes to the host instead.
    if ((id == DG_BAR_ID_A || id == DG_BAR_ID_B) && code >= DG_NOTIFY_LINE_LEFT &&
        code <= DG_NOTIFY_PAGE_RIGHT) {
        const bool right = code == DG_NOTIFY_LINE_RIGHT || code == DG_NOTIFY_PAGE_RIGHT;
        const bool page = code == DG_NOTIFY_PAGE_LEFT || code == DG_NOTIFY_PAGE_RIGHT;
        const std::int64_t end = std::int64_t{m_HBar.range} - m_HBar.page + 1;
        const bool canMove = m_HBar.visible && (right ? m_HBar.pos < end : m_HBar.pos > 0);
        if (canMove)
            ScrollH(page ? (right ? SB_PAGEDOWN : SB_PAGEUP) : (right ? SB_LINEDOWN : SB_LINEUP), 0);
        else
            m_pHost->RouteCursorBarCommand(code);
        return true;
    }
    return false;
}

// Treats the focus as a ring of ten places: 0-7 the edits, 8 the combo, 9 the way out. Hidden
// edits are skipped. Adding 9 modulo 10 steps back, so Shift+Tab on edit 0 reaches 9 and calls
// FocusChild(0), while Tab on the combo reaches 9 and leaves through RoutePaneCommand.
bool CDataGraphModel::TabRing(int focusedChild, bool backwards) {
    int pos = focusedChild == DG_ID_TIMERANGE ? 8 : focusedChild - DG_ID_EDIT_FIRST;
    for (int guard = 0; guard < 10; ++guard) {
        pos = (pos + (backwards ? 9 : 1)) % 10;
        if (pos < 8) {
            if (!m_Edits[static_cast<std::size_t>(pos)].visible) continue;
            m_pHost->FocusChild(DG_ID_EDIT_FIRST + pos, true);
        } else if (pos == 8) {
            m_pHost->FocusChild(DG_ID_TIMERANGE, false);
        } else if (backwards) {
            m_pHost->FocusChild(0, false);
        } else {
            m_pHost->RoutePaneCommand(true);
        }
        return true;
    }
    return true;
}

// Moves the current set's time offset by a fiftieth of the screen, or ten times that with Ctrl: at
// 1000 samples per screen, 20 or 200. The caller must have checked m_pSink.
bool CDataGraphModel::ShiftComparison(bool right, bool ctrl) {
    CSampleCursor* current = m_pSink->GetCurrentDataSet();
    const CTimeRange* range = CurrentRange();
    if (current == nullptr || range == nullptr) return false;
    const std::int64_t step = std::int64_t{range->m_nSamplesPerScreen / 50} * (ctrl ? 10 : 1);
    std::int64_t offset = current->GetTimeOffset();
    if (right) {
        std::int64_t newest = 0;
        for (int i = 0; i < m_nDataSets; ++i) {
            CSampleCursor* set = m_pSink->GetDataSet(i);
            const CSampleBuffer* buffer = set ? set->GetBuffer() : nullptr;
            if (buffer != nullptr && buffer->GetTotal() > 0)
                newest = std::max<std::int64_t>(newest, buffer->GetNewestTime());
        }
        // The newest sample of the sets limits the shift to the right. Taking the larger of newest
        // and offset keeps an offset already beyond that from jumping back.
        offset = std::min(offset + step, std::max(newest, offset));
    } else {
        offset = std::max<std::int64_t>(offset - step, 0);
    }
    current->SetTimeOffset(static_cast<std::int32_t>(std::min<std::int64_t>(offset, 0x7FFFFFFF)));
    m_pHost->Invalidate();
    m_pSink->UpdateStatus();
    return true;
}

bool CDataGraphModel::OnKeyDown(unsigned vk, bool shift, bool ctrl, int focusedChild) {
    const bool range = State() == DGM_RANGE;
    const bool childFocused =
        focusedChild == DG_ID_TIMERANGE ||
        (focusedChild >= DG_ID_EDIT_FIRST && focusedChild < DG_ID_EDIT_FIRST + DG_RANGE_EDITS);
    // With a child focused, only Tab, and Enter in an edit, are used here; other keys return false
    // so that the child can act on them.
    if (range && childFocused) {
        if (vk == VK_TAB) return TabRing(focusedChild, shift);
        if (vk == VK_RETURN && focusedChild != DG_ID_TIMERANGE) {
            CommitEdit(focusedChild);
            return true;
        }
        return false;
    }
    const int shown = ShownCount();
    switch (vk) {
        case VK_TAB:
            if (shift)
                m_pHost->RoutePaneCommand(false);
            else if (m_Edits[0].visible)
                m_pHost->FocusChild(DG_ID_EDIT_FIRST, true);
            else
                m_pHost->RoutePaneCommand(true);
            return true;
        case VK_SPACE:
            if (range) return true;
            if (ToggleMark(RowToItem(m_nCursorRow))) {
                KeepCursorInSight(true);
                Layout();
            }
            return true;
        case VK_PRIOR:
        case VK_NEXT:
            ScrollV(vk == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
            return true;
        case VK_UP:
        case VK_DOWN: {
            const bool up = vk == VK_UP;
            if (range) {
                ScrollV(up ? SB_PAGEUP : SB_PAGEDOWN, 0);
                return true;
            }
            if (up ? m_nCursorRow > 0 : m_nCursorRow < shown - 1) {
                if (ctrl && shift) {
                    MoveItem(RowToItem(m_nCursorRow), up);
                } else {
                    m_nCursorRow += up ? -1 : 1;
                }
            }
            KeepCursorInSight(true);
            Layout();
            return true;
        }
        case VK_LEFT:
        case VK_RIGHT: {
            const bool right = vk == VK_RIGHT;
            const std::int64_t end = std::int64_t{m_HBar.range} - m_HBar.page + 1;
            // Scrolling the columns comes first; the arrows reach the sample cursor only once the
            // view is at its end on that side, and only in hold.
            if (m_HBar.visible && (right ? m_HBar.pos < end : m_HBar.pos > 0)) {
                ScrollH(ctrl ? (right ? SB_PAGEDOWN : SB_PAGEUP) : (right ? SB_LINEDOWN : SB_LINEUP), 0);
                return true;
            }
            if (State() != DGM_HOLD || m_pSink == nullptr) return false;
            if (m_pSink->GetCurrentDataSetIndex() == 0) {
                const int amount = ctrl ? 10 : 1;
                if (MoveCursor(CURSOR_KIND_STEP, CURSOR_HOW_RELATIVE, right ? amount : -amount) == 0)
                    m_pSink->UpdateStatus();
            } else {
                ShiftComparison(right, ctrl);
            }
            return true;
        }
        default:
            return false;
    }
}

// The width from the header includes ColumnExtra, the stored and reported one does not: a first
// column dragged to 128 with an extra of 28 is stored as 100, if no minimum is higher.
void CDataGraphModel::OnHeaderEndTrack(int column, std::int32_t width) {
    std::vector<CGraphColumn>& columns = m_bGraphColumnsCurrent ? m_GraphColumns : m_TableColumns;
    if (column < 0 || static_cast<std::size_t>(column) >= columns.size()) return;
    if (m_bGraphColumnsCurrent) width = std::max(width, MinColumnWidth(column));
    width = std::max(width, ColumnExtra(column));
    m_HeaderWidths[static_cast<std::size_t>(column)] = width;
    const std::int32_t stored = width - ColumnExtra(column);
    columns[static_cast<std::size_t>(column)].SetWidth(stored);
    if (m_pSink != nullptr) m_pSink->OnColumnWidth(column, stored);
    Layout();
}

// Changes the window's span around the cursor. With the window at 1000, the cursor at 1500 and the
// span going from 1000 to 2000 samples, the distance of 500 scales to 1000, so the window becomes
// 500 to 2499. Without a current set the window's start stands in for the cursor.
void CDataGraphModel::OnTimeRangeSelected(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_Ranges.size()) return;
    const CTimeRange* old = CurrentRange();
    const std::int64_t oldSpan = old ? old->m_nSamplesPerScreen : 0;
    const std::int64_t newSpan = m_Ranges[static_cast<std::size_t>(index)].m_nSamplesPerScreen;
    CSampleCursor* current = m_pSink ? m_pSink->GetCurrentDataSet() : nullptr;
    const std::int64_t t = current ? current->GetTime() : m_nFirstTime;
    // The cursor keeps its place relative to the window.
    const std::int64_t d =
        oldSpan > 0 ? std::max<std::int64_t>(MulDiv64(t - m_nFirstTime, newSpan, oldSpan), 0) : 0;
    // Guards the unsigned subtraction: a distance longer than the time itself starts the window at
    // 0.
    m_nFirstTime = d <= t ? static_cast<std::uint32_t>(t - d) : 0;
    m_nLastTime = m_nFirstTime + static_cast<std::uint32_t>(newSpan) - 1;
    m_nRangeIndex = index;
    if (m_pSink != nullptr) m_pSink->OnTimeRange(index);
    NotifyCursor(-1);
    Layout();
}

void CDataGraphModel::OnSetFocus(bool shift, bool fromTimeRange) {
    if (m_bClosing) return;
    // Shift on entry means that the focus arrives backwards, so the combo, the last child in the
    // ring, gets it.
    if (shift && !fromTimeRange && m_Combo.visible) m_pHost->FocusChild(DG_ID_TIMERANGE, false);
    Layout();
    if (m_pSink != nullptr) m_pSink->OnChildFocus(m_nControlId);
}

void CDataGraphModel::OnKillFocus() {
    if (!m_bClosing) Layout();
}

// Only notes the text; it is parsed when CommitEdit runs, on Enter, before a spin step or at the
// next layout in range set-up.
void CDataGraphModel::OnEditChanged(int editId, const std::string& text) {
    const int n = editId - DG_ID_EDIT_FIRST;
    if (n < 0 || n >= DG_RANGE_EDITS) return;
    DG_EDIT& edit = m_Edits[static_cast<std::size_t>(n)];
    edit.text = text;
    edit.modified = true;
}

void CDataGraphModel::CommitAll() {
    for (int n = 0; n < DG_RANGE_EDITS; ++n)
        if (m_Edits[static_cast<std::size_t>(n)].modified) CommitEdit(DG_ID_EDIT_FIRST + n);
}

void CDataGraphModel::CommitEdit(int editId) {
    const int n = editId - DG_ID_EDIT_FIRST;
    if (n < 0 || n >= DG_RANGE_EDITS || m_pSink == nullptr) return;
    DG_EDIT& edit = m_Edits[static_cast<std::size_t>(n)];
    if (!edit.modified) return;
    // Cleared first, so that a text which cannot be converted is not tried again at each layout.
    edit.modified = false;
    const int item = FindItem(edit.itemId);
    if (item < 0) return;
    const CValueFormat& f = m_Items[static_cast<std::size_t>(item)].m_Format;
    double value = ParseDecimal(edit.text);
    ITEM_INFO lo{};
    ITEM_INFO hi{};
    if (m_pSink->GetItemInfo(edit.itemId, ITEM_INFO_VALUE, f.m_nLowest, &lo) == 0 &&
        m_pSink->GetItemInfo(edit.itemId, ITEM_INFO_VALUE, f.m_nHighest, &hi) == 0) {
        // A scale may run backwards; the limits are the two ends either way.
        value = std::clamp(value, std::min(lo.value, hi.value), std::max(lo.value, hi.value));
    }
    std::uint32_t raw = 0;
    if (m_pSink->ValueToRaw(edit.itemId, value, &raw) != 0) return;
    ApplyBound(n, raw, 0);
}

void CDataGraphModel::OnSpin(int spinId, int delta) {
    const int n = spinId - DG_ID_SPIN_FIRST;
    if (n < 0 || n >= DG_RANGE_EDITS || delta == 0) return;
    // A typed text is applied first, so that the step starts from what the user sees.
    CommitEdit(DG_ID_EDIT_FIRST + n);
    const int item = FindItem(m_Edits[static_cast<std::size_t>(n)].itemId);
    if (item < 0) return;
    const CValueFormat& f = m_Items[static_cast<std::size_t>(item)].m_Format;
    // Even indexes are top bounds, odd ones bottom bounds, as PlaceRangeChildren assigns them.
    const bool top = n % 2 == 0;
    const std::int64_t bound = top ? f.m_nTop : f.m_nBottom;
    ApplyBound(n, bound + delta, delta > 0 ? 1 : -1);
}

// Stores a new top or bottom bound, at least one raw away from the other and inside the item's
// limits. On a scale of 0 to 255 with bottom 100 and top 200, the top may take 101 to 255 and the
// bottom 0 to 199. On a backward scale the top is the smaller raw, so the limits trade sides. A
// step of 0 means a typed value.
void CDataGraphModel::ApplyBound(int editIndex, std::int64_t value, int step) {
    DG_EDIT& edit = m_Edits[static_cast<std::size_t>(editIndex)];
    const int item = FindItem(edit.itemId);
    if (item < 0) return;
    CGraphItem& it = m_Items[static_cast<std::size_t>(item)];
    CValueFormat& f = it.m_Format;
    const bool top = editIndex % 2 == 0;
    const std::int64_t lo = f.m_nLowest;
    const std::int64_t hi = f.m_nHighest;
    std::int64_t from = 0;
    std::int64_t to = 0;
    if (lo <= hi) {
        from = top ? std::int64_t{f.m_nBottom} + 1 : lo;
        to = top ? hi : std::int64_t{f.m_nTop} - 1;
    } else {
        from = top ? hi : std::int64_t{f.m_nTop} + 1;
        to = top ? std::int64_t{f.m_nBottom} - 1 : lo;
    }
    // No room between the other bound and the limit: the bound stays.
    if (from > to) return;
    const std::int64_t before = top ? f.m_nTop : f.m_nBottom;
    value = std::clamp(value, from, to);
    // One raw may be too small to alter the displayed text, so a spin walks on until the text
    // differs or the limit is reached. If raws 10 to 13 read alike, a click up from 10 ends at 14.
    if (step != 0) {
        const std::string oldText = ValueText(it.m_nId, static_cast<std::uint32_t>(before));
        const std::int64_t first = value;
        // A sink whose texts never change must not make a spin click walk four billion raws.
        int guard = 0;
        while ((step > 0 ? value < to : value > from) &&
               ValueText(it.m_nId, static_cast<std::uint32_t>(value)) == oldText) {
            if (++guard > kMaxSpinSteps) {
                value = first;
                break;
            }
            value += step;
        }
    }
    (top ? f.m_nTop : f.m_nBottom) = static_cast<std::uint32_t>(value);
    edit.text = ValueText(it.m_nId, static_cast<std::uint32_t>(value));
    edit.modified = false;
    if (m_pSink != nullptr) m_pSink->OnItemRange(it.m_nId, f.m_nBottom, f.m_nTop);
    Layout();
}
