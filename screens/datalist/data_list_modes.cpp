// Modes, function keys, selection levels, the graph control's answers and
// the settings payload of the data-list screen.
#include <algorithm>
#include <utility>

#include "platform/archive.h"
#include "screens/datalist/data_list_logic.h"

const FUNCKEY_DEF kDataListKeysA[2][kFuncKeyCount] = {
    {
        {true, "IDL_RES_FUNCKEY_HELP"},
        {false, "IDL_RES_FUNCKEY_HOLD"},
        {false, "IDL_RES_FUNCKEY_GRAPH"},
        {false, "IDL_RES_FUNCKEY_TRIGGER"},
        {false, "IDL_RES_FUNCKEY_CATEGORY"},
        {true, "IDL_RES_FUNCKEY_SELECT"},
        {false, "IDL_RES_FUNCKEY_RANGE"},
        {true, "IDL_RES_FUNCKEY_PRINT"},
        {true, "IDL_RES_FUNCKEY_SAVE"},
        {true, "IDL_RES_FUNCKEY_SI"},
        {false, "IDL_RES_FUNCKEY_RETURN"},
        {true, "IDL_RES_FUNCKEY_EXIT"},
    },
    {
        {true, "IDL_RES_FUNCKEY_HELP"},
        {false, "IDL_RES_FUNCKEY_F2"},
        {false, "IDL_RES_FUNCKEY_GRAPH"},
        {false, "IDL_RES_FUNCKEY_F4"},
        {false, "IDL_RES_FUNCKEY_CATEGORY"},
        {true, "IDL_RES_FUNCKEY_SELECT"},
        {false, "IDL_RES_FUNCKEY_RANGE"},
        {true, "IDL_RES_FUNCKEY_PRINT"},
        {false, "IDL_RES_FUNCKEY_F9"},
        {true, "IDL_RES_FUNCKEY_SI"},
        {false, "IDL_RES_FUNCKEY_RETURN"},
        {true, "IDL_RES_FUNCKEY_EXIT"},
    },
};

namespace {

// Range set-up offers OK and Cancel; F2 differs between live and file data.
constexpr std::array<FUNCKEY_DEF, kFuncKeyCount> RangeSetupKeys(const char* f2) {
    return {{
        {true, "IDL_RES_FUNCKEY_HELP"},
        {true, f2},
        {false, "IDL_RES_FUNCKEY_F3"},
        {false, "IDL_RES_FUNCKEY_F4"},
        {false, "IDL_RES_FUNCKEY_F5"},
        {false, "IDL_RES_FUNCKEY_F6"},
        {false, "IDL_RES_FUNCKEY_F7"},
        {false, "IDL_RES_FUNCKEY_F8"},
        {false, "IDL_RES_FUNCKEY_F9"},
        {false, "IDL_RES_FUNCKEY_F10"},
        {true, "IDL_RES_FUNCKEY_OK"},
        {true, "IDL_RES_FUNCKEY_CANCEL"},
    }};
}

}  // namespace

const std::array<FUNCKEY_DEF, kFuncKeyCount> kDataListKeysB[2] = {
    RangeSetupKeys("IDL_RES_FUNCKEY_START"),
    RangeSetupKeys("IDL_RES_FUNCKEY_F2"),
};

namespace {

const FUNCKEY_DEF* KeyTable(std::uint32_t mode, int set) {
    const int row = set == 1 ? 1 : 0;
    return (mode & DL_MODE_STATE) == DL_STATE_RANGE ? kDataListKeysB[row].data() : kDataListKeysA[row];
}

}  // namespace

void CDataListLogic::ApplyKeyTable(std::uint32_t mode) {
    const FUNCKEY_DEF* table = KeyTable(mode, m_nKeyTableSet);
    for (int i = 0; i < kFuncKeyCount; ++i) m_Host.SetFuncKey(i, table[i]);
}

void CDataListLogic::SetMode(std::uint32_t bits, std::uint32_t mask) {
    CBusyScope busy(*this);
    // The control takes the new mode from the newest sample, not from the last frame's.
    ShowLiveView();
    std::uint32_t next = (m_nMode & ~mask) | bits;
    ApplyKeyTable(next);
    const std::uint32_t state = next & DL_MODE_STATE;
    if (state == DL_STATE_LIVE) {
        m_Host.DeleteComparisonData();
        m_nScrollMode = 0;
        m_Cursors[m_nCurrentSet].SetIndex(0);
    } else if (state == DL_STATE_HOLD && (next & DL_MODE_VIEW) == DL_VIEW_TABLE) {
        m_nScrollMode = 0;
    }
    m_nMode = next;
    m_Host.UpdateCompareBar();
    m_Host.UpdateDtcPanes(SAMPLE_NONE);
    UpdatePaneCount();
    m_Host.GraphSetMode(m_nMode);
    if ((m_nMode & DL_MODE_START) && GetState() == DL_STATE_LIVE) StartSampling();
    m_nMode &= ~DL_MODE_START;
}

void CDataListLogic::CountSelection(std::uint32_t level, int* candidates, int* marked) const {
    *candidates = 0;
    *marked = 0;
    if (m_pItems == nullptr) return;
    for (int index : m_ShownItems) {
        const std::uint32_t flags = (*m_pItems)[static_cast<std::size_t>(index)].m_nGraphFlags;
        const bool mark = (flags & (GRAPH_FLAG_TRIGGER | GRAPH_FLAG_MARK1)) != 0;
        const std::uint32_t nibble = flags & GRAPH_FLAG_LEVEL_MASK;
        if (mark || nibble >= level) ++*candidates;
        if (mark || nibble > level) ++*marked;
    }
}

FUNCKEY_UPDATE CDataListLogic::GetKeyUpdate(int index) const {
    const FUNCKEY_DEF* table = KeyTable(m_nMode, m_nKeyTableSet);
    const FUNCKEY_UPDATE fromTable{index >= 0 && index < kFuncKeyCount && table[index].enabled, nullptr};
    const std::uint32_t state = GetState();
    const bool rangeSetup = state == DL_STATE_RANGE;
    switch (index) {
        case 1:  // F2
            if (IsFileData()) return {false, nullptr};
            if (state != DL_STATE_LIVE) return {true, "IDL_RES_FUNCKEY_START"};
            if (m_nTriggerType == TRIGGER_TYPE_NONE) return {true, "IDL_RES_FUNCKEY_HOLD"};
            if (m_nPostTriggerCounter != 0) return {true, "IDL_RES_FUNCKEY_STOP"};
            return {!m_bManualTrigger, "IDL_RES_FUNCKEY_TRIGGER_SW"};
        case 2:  // F3
            return {!rangeSetup, IsGraphView() ? "IDL_RES_FUNCKEY_NUM" : "IDL_RES_FUNCKEY_GRAPH"};
        case 3:  // F4
            return {!IsFileData() && !rangeSetup, nullptr};
        case 5: {  // F6
            if (rangeSetup) return {false, nullptr};
            const std::uint32_t level = m_Host.GraphSelectLevel(0);
            int candidates = 0;
            int marked = 0;
            CountSelection(level, &candidates, &marked);
            return {level <= 2 && marked > 0 && marked < candidates, nullptr};
        }
        case 6:  // F7
            return {IsGraphView() && !rangeSetup, nullptr};
        case 8:  // F9
            return {!rangeSetup && !IsFileData(), nullptr};
        case 9:  // F10; the caption comes from the manager's unit state
            return {!rangeSetup, nullptr};
        case 10:  // F11
            return {rangeSetup || m_Host.GraphSelectLevel(0) != 0, nullptr};
        default:
            return fromTable;
    }
}

void CDataListLogic::OnActivate() {
    if (IsFileData()) {
        SetMode(DL_STATE_HOLD, DL_MODE_STATE);
        if (m_nTriggerType != TRIGGER_TYPE_NONE && m_nPostTriggerCounter != 0) {
            m_Host.GraphMoveCursor(2, 4, m_nLoadedTriggerPos);
        }
        return;
    }
    SetMode(GetState() == DL_STATE_LIVE ? DL_MODE_START : 0, 0);
}

void CDataListLogic::OnFuncKeyF2() {
    if (IsFileData()) return;
    switch (GetState()) {
        case DL_STATE_LIVE:
            if (m_Buffers[0].GetTotal() == 0) return;
            if (m_nTriggerType == TRIGGER_TYPE_NONE) {
                SetMode(DL_STATE_HOLD, DL_MODE_STATE);
            } else if (m_nPostTriggerCounter != 0) {
                SetMode(DL_STATE_HOLD, DL_MODE_STATE);
                m_Host.GraphMoveCursor(2, 4, m_nTriggerPosition);
            } else {
                m_bManualTrigger = true;
            }
            return;
        case DL_STATE_RANGE:
            // Set-up entered from hold: starting empties the held recording.
            if ((m_nSavedMode & DL_MODE_STATE) == DL_STATE_HOLD && m_Buffers[0].GetTotal() > 0 &&
                !m_Host.ReleaseHeldRecording())
                return;
            SetMode(DL_MODE_START, DL_MODE_STATE);
            ApplyRangeEdits();
            return;
        default:
            SetMode(DL_MODE_START, DL_MODE_STATE);
            return;
    }
}

void CDataListLogic::OnFuncKeyF3() {
    if ((m_nMode & DL_MODE_VIEW) == DL_VIEW_TABLE) {
        SetMode(DL_VIEW_GRAPH | 4, 0xFF);
    } else {
        SetMode(DL_VIEW_TABLE, 0xFF);
    }
}

void CDataListLogic::OnFuncKeyF6() {
    CBusyScope busy(*this);
    m_Host.GraphSelectLevel(2);
    if (UpdatePaneCount()) SetMode(0, 0);
}

void CDataListLogic::OnFuncKeyF7() {
    m_nSavedMode = m_nMode;
    if (m_pItems != nullptr) {
        m_RangeEdit.resize(m_pItems->size());
        for (std::size_t i = 0; i < m_pItems->size(); ++i) m_RangeEdit[i] = (*m_pItems)[i].m_GraphRange;
    }
    m_nEditTimeRangeIndex = m_nTimeRangeIndex;
    m_nSavedFirstVisible = m_nFirstVisible;
    SetMode(DL_STATE_RANGE, DL_MODE_STATE);
}

void CDataListLogic::OnFuncKeyF11() {
    if (GetState() == DL_STATE_RANGE) {
        RangeSetupOk();
        return;
    }
    CBusyScope busy(*this);
    m_Host.GraphSelectLevel(1);
    if (UpdatePaneCount()) SetMode(0, 0);
}

void CDataListLogic::OnFuncKeyF12() {
    if (GetState() == DL_STATE_RANGE) {
        RangeSetupCancel();
        return;
    }
    // Leaving drops a held or triggered recording: asked first, as before a new run.
    if (!IsFileData() && m_Buffers[0].GetTotal() > 0 &&
        (GetState() == DL_STATE_HOLD ||
         (m_nTriggerType != TRIGGER_TYPE_NONE && m_nPostTriggerCounter != 0))) {
        if (GetState() == DL_STATE_LIVE) SetMode(DL_STATE_HOLD, DL_MODE_STATE);
        if (!m_Host.ReleaseHeldRecording()) return;
    }
    m_Host.LeaveScreen();
}

void CDataListLogic::RestoreSavedMode() {
    std::uint32_t saved = m_nSavedMode & ~DL_MODE_START;
    if ((saved & DL_MODE_STATE) == DL_STATE_LIVE) saved |= DL_MODE_START;
    SetMode(saved, 0xFFFFFFFF);
}

void CDataListLogic::ApplyRangeEdits() {
    if (m_pItems != nullptr) {
        for (std::size_t i = 0; i < m_pItems->size() && i < m_RangeEdit.size(); ++i) {
            CCtrlDataListItem& item = (*m_pItems)[i];
            item.m_nGraphMin = m_RangeEdit[i].nBottomRaw;
            item.m_nGraphMax = m_RangeEdit[i].nTopRaw;
            item.m_GraphRange.nBottomRaw = m_RangeEdit[i].nBottomRaw;
            item.m_GraphRange.nTopRaw = m_RangeEdit[i].nTopRaw;
        }
    }
    if (m_nEditTimeRangeIndex >= 0 && m_nEditTimeRangeIndex < kTimeRangeCount) {
        m_nTimeRangeIndex = m_nEditTimeRangeIndex;
    }
    m_nTimeRange = kDataListTimeRanges[m_nTimeRangeIndex].nSamplesPerScreen;
}

void CDataListLogic::RangeSetupOk() {
    RestoreSavedMode();
    ApplyRangeEdits();
}

void CDataListLogic::RangeSetupCancel() {
    if (m_pItems != nullptr) {
        for (const CCtrlDataListItem& item : *m_pItems)
            m_Host.GraphSetItemFormat(item.m_nItemId, item.m_GraphRange);
    }
    m_Host.GraphSetTimeRange(m_nTimeRangeIndex, m_nSavedFirstVisible);
    RestoreSavedMode();
}

bool CDataListLogic::IsItemShown(int index) const {
    if (m_pItems == nullptr || index < 0 || static_cast<std::size_t>(index) >= m_pItems->size()) return false;
    return ShownAtLevel((*m_pItems)[static_cast<std::size_t>(index)], m_Host.GraphSelectLevel(0));
}

bool CDataListLogic::ShownAtLevel(const CCtrlDataListItem& item, std::uint32_t level) {
    const std::uint32_t flags = item.m_nGraphFlags;
    return (flags & (GRAPH_FLAG_TRIGGER | GRAPH_FLAG_MARK1 | GRAPH_FLAG_MARK2)) != 0 ||
           (flags & GRAPH_FLAG_LEVEL_MASK) >= level;
}

bool CDataListLogic::UpdatePaneCount() {
    if (!IsGraphView() || m_pItems == nullptr) return false;
    const std::uint32_t level = m_Host.GraphSelectLevel(0);
    int shown = 0;
    for (int index : m_ShownItems) {
        if (ShownAtLevel((*m_pItems)[static_cast<std::size_t>(index)], level)) ++shown;
    }
    const std::uint32_t panes = shown <= 1 ? 1u : static_cast<std::uint32_t>(std::min(shown, 4));
    if ((m_nMode & DL_MODE_PANES) == panes) return false;
    m_nMode = (m_nMode & ~DL_MODE_PANES) | panes;
    return true;
}

void CDataListLogic::ResetSelectionLevels() {
    if (m_pItems == nullptr) return;
    const std::uint32_t level = m_Host.GraphSelectLevel(0);
    for (CCtrlDataListItem& item : *m_pItems) {
        const std::uint32_t nibble = (item.m_nGraphFlags & GRAPH_FLAG_LEVEL_MASK) > level ? 1 : 0;
        item.m_nGraphFlags = (item.m_nGraphFlags & ~GRAPH_FLAG_LEVEL_MASK) | nibble;
    }
}

CSampleCursor* CDataListLogic::GetDataSet(int index) {
    return index >= 0 && index < 3 ? &m_Cursors[index] : nullptr;
}

int CDataListLogic::GetSampleInfo(std::int32_t sample, SAMPLE_INFO* info) {
    const CSampleBuffer& buffer = m_Buffers[m_nCurrentSet];
    const SAMPLE_INFO* rec = buffer.GetSample(sample);
    if (rec == nullptr || info == nullptr) return 1;
    CSampleCursor probe = m_Cursors[m_nCurrentSet];
    probe.SetIndex(static_cast<std::int32_t>(rec->nSample));
    *info = SAMPLE_INFO{};
    info->nSample = rec->nSample;
    info->nTime = probe.GetTime();
    info->nFlags = rec->nFlags;
    return 0;
}

int CDataListLogic::GetSampleValue(std::int32_t sample, std::uint32_t channel, std::uint32_t* raw) const {
    return m_Buffers[m_nCurrentSet].GetValue(sample, channel, raw);
}

int CDataListLogic::GetItemInfo(std::uint32_t id, std::uint32_t mask, std::uint32_t raw, ITEM_INFO* info) {
    CCtrlDataListItem* item = FindItem(id);
    if (item == nullptr || info == nullptr) return 1;
    std::uint32_t convert = 0;
    if (mask & ITEM_INFO_VALUE) convert |= CONVERT_VALUE;
    if (mask & ITEM_INFO_VALUE_TEXT) convert |= CONVERT_TEXT;
    if (mask & ITEM_INFO_UNIT_TEXT) convert |= CONVERT_UNIT;
    item->Convert(convert, raw);
    if (mask & ITEM_INFO_VALUE) info->value = item->m_dLastValue;
    if (mask & ITEM_INFO_VALUE_TEXT) info->valueText = item->m_szLastValue;
    if (mask & ITEM_INFO_UNIT_TEXT) info->unitText = item->m_szLastUnit;
    if (mask & ITEM_INFO_STATE_TEXTS) {
        for (int i = 0; i < 32; ++i) info->stateTexts[i] = item->m_GraphRange.pairs[i].pszText;
    }
    return 0;
}

int CDataListLogic::ValueToRaw(std::uint32_t id, double value, std::uint32_t* raw) const {
    const CCtrlDataListItem* item = FindItem(id);
    if (item == nullptr || raw == nullptr) return 1;
    return item->ToRaw(value, raw) ? 0 : 1;
}

int CDataListLogic::OnItemFlags(std::uint32_t id, std::uint32_t flags) {
    CCtrlDataListItem* item = FindItem(id);
    if (item == nullptr) return 1;
    item->m_nGraphFlags = flags;
    if (m_nBusy > 0) {
        m_bPaneCountPending = true;
        return 0;
    }
    if (UpdatePaneCount()) SetMode(0, 0);
    return 0;
}

void CDataListLogic::LeaveBusy() {
    if (--m_nBusy > 0 || !m_bPaneCountPending) return;
    m_bPaneCountPending = false;
    if (UpdatePaneCount()) SetMode(0, 0);
}

int CDataListLogic::SwapItems(std::uint32_t id1, std::uint32_t id2) {
    CCtrlDataListItem* a = FindItem(id1);
    CCtrlDataListItem* b = FindItem(id2);
    if (a == nullptr || b == nullptr) return 1;
    if (a != b) std::swap(*a, *b);
    return 0;
}

int CDataListLogic::OnItemRange(std::uint32_t id, std::uint32_t low, std::uint32_t high) {
    const CCtrlDataListItem* item = FindItem(id);
    if (item == nullptr) return 1;
    const auto index = static_cast<std::size_t>(item - m_pItems->data());
    if (index >= m_RangeEdit.size()) return 1;
    m_RangeEdit[index].nBottomRaw = low;
    m_RangeEdit[index].nTopRaw = high;
    return 0;
}

int CDataListLogic::OnTimeRange(int index) {
    if (index < 0 || index >= kTimeRangeCount) return 1;
    m_nEditTimeRangeIndex = index;
    return 0;
}

int CDataListLogic::OnColumnWidth(int column, int width) {
    if (column < 0 || column >= kDataListColumnCount) return 1;
    (IsGraphView() ? m_GraphWidths : m_TableWidths)[column] = width;
    return 0;
}

int CDataListLogic::OnCursorMoved(std::uint32_t first, std::uint32_t last, std::int32_t cursor) {
    m_nFirstVisible = first;
    m_nLastVisible = last;
    CSampleCursor& current = m_Cursors[m_nCurrentSet];
    current.SetIndex(cursor);
    for (int i = 0; i < 3; ++i) {
        if (i != m_nCurrentSet) m_Cursors[i].SetTime(current.GetTime(), current.GetWindowStart());
    }
    int result = 0;
    if (GetState() == DL_STATE_HOLD) {
        if (m_Buffers[m_nCurrentSet].GetSample(cursor) == nullptr) {
            result = 1;
        } else {
            m_Host.UpdateDtcPanes(cursor);
        }
    }
    m_Host.UpdateCompareBar();
    return result;
}

void CDataListLogic::SaveSettings(platform::CArchiveWriter& ar) const {
    for (int w : m_TableWidths) ar.WriteU32(static_cast<std::uint32_t>(w));
    ar.WriteU32(m_nTimeRange);
    for (int w : m_GraphWidths) ar.WriteU32(static_cast<std::uint32_t>(w));
    ar.WriteU32(m_nTriggerPosition);
    ar.WriteU32(m_nPostTriggerCount);
}

void CDataListLogic::LoadSettings(platform::CArchiveReader& ar, std::uint32_t schema,
                                  const std::function<void(int&)>& scale) {
    for (int& w : m_TableWidths) {
        w = static_cast<int>(ar.ReadU32());
        if (scale) scale(w);
    }
    if (schema < 2) return;
    m_nTimeRange = ar.ReadU32();
    for (int& w : m_GraphWidths) {
        w = static_cast<int>(ar.ReadU32());
        if (scale) scale(w);
    }
    m_nTriggerPosition = std::min(ar.ReadU32(), kMaxTriggerPosition);
    // A count of 0 would end every run on its first sample.
    m_nPostTriggerCount = std::clamp(ar.ReadU32(), 1u, std::max(m_Buffers[0].GetCapacity(), 1u));
}
