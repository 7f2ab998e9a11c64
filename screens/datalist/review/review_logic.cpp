#include "screens/datalist/review/review_logic.h"

#include <algorithm>
#include <cstring>

#include "core/text/text_format.h"
#include "platform/archive.h"

namespace {

constexpr std::uint32_t kFixUpLow = 0x100640;
constexpr std::uint32_t kFixUpHigh = 0x1006E7;
constexpr std::uint32_t kFixUpMarker = 0x1006EF;
constexpr std::uint32_t kFixUpShift = 8;

}  // namespace

const std::uint8_t kFixUpPartNumbers[2][16] = {
    {'4', '0', '5', '7', '1', '-', '2', '2', 'K', 'A', 0, 0, 0, 0, 0, 0},
    {'4', '0', '5', '7', '1', '-', '2', '2', 'K', 'B', 0, 0, 0, 0, 0, 0},
};

bool FixUpPartNumberChannels(CSampleBuffer& buffer, const std::uint8_t* sessionIdent1) {
    if (sessionIdent1 == nullptr) return false;
    if (std::memcmp(sessionIdent1, kFixUpPartNumbers[0], 16) != 0 &&
        std::memcmp(sessionIdent1, kFixUpPartNumbers[1], 16) != 0)
        return false;
    if (buffer.FindChannel(kFixUpMarker) != nullptr) return false;
    // From the highest id down, so that no channel lands on one not yet moved.
    bool any = false;
    for (std::uint32_t id = kFixUpHigh + 1; id-- > kFixUpLow;) {
        any |= buffer.RenumberChannel(id, id + kFixUpShift);
    }
    return any;
}

const char* DtcCategoryKey(std::uint8_t status) {
    switch (status & 0x60) {
        case 0x20:
            return "IDL_RES_DL_PAST_DTC";
        case 0x40:
            return "IDL_RES_DL_PENDING";
        case 0x60:
            return "IDL_RES_DL_CURRENT_DTC";
        default:
            return nullptr;
    }
}

const char* DtcPrintCategoryKey(std::uint8_t status) {
    switch (status & 0x60) {
        case 0x20:
            return "IDL_RES_PRINT_PAST_DTC";
        case 0x40:
            return "IDL_RES_PRINT_PENDING";
        case 0x60:
            return "IDL_RES_PRINT_CURRENT_DTC";
        default:
            return nullptr;
    }
}

WHEEL_SCROLL WheelToScroll(int& delta, bool overHorizontalBar) {
    WHEEL_SCROLL w;
    w.horizontal = overHorizontalBar;
    w.back = delta > 0;
    w.count = (delta >= 0 ? delta : -delta) / kWheelStep;
    delta %= kWheelStep;
    return w;
}

CDataListReview::CDataListReview(CDataListLogic& logic, IDataListHost& host, BarLookup lookup)
    : m_Logic(logic), m_Host(host), m_Lookup(std::move(lookup)) {}

bool CDataListReview::IsSetPresent(int set) const {
    return set >= 0 && set < 3 && m_Logic.Buffer(set).GetRetained() > 0;
}

std::string CDataListReview::SetName(int set) const {
    const std::string& name = m_Logic.Buffer(set).GetName();
    const std::size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

void CDataListReview::UpdateTimeShiftRange() {
    std::uint32_t high = 0;
    for (int i = 0; i < 3; ++i)
        if (IsSetPresent(i)) high = std::max(high, m_Logic.Buffer(i).GetNewestTime());
    m_Logic.SetTimeShiftRange(0, high);
}

std::string CDataListReview::TriggerTypeText() const {
    if (m_Logic.GetState() == DL_STATE_RANGE) return {};
    if (m_Logic.CurrentSet() == 0 && m_Logic.IsManualTrigger()) return m_Lookup("IDL_RES_TRG_TYPE_MANUAL");
    switch (m_Logic.Buffer(m_Logic.CurrentSet()).m_nTriggerType) {
        case TRIGGER_TYPE_ANY_DTC:
            return m_Lookup("IDL_RES_TRG_TYPE_ANYDTC");
        case TRIGGER_TYPE_DTC:
            return m_Lookup("IDL_RES_TRG_TYPE_DTC");
        case TRIGGER_TYPE_DATA:
            return m_Lookup("IDL_RES_TRG_TYPE_DATA");
        case TRIGGER_TYPE_MANUAL:
            return m_Lookup("IDL_RES_TRG_TYPE_MANUAL");
        default:
            return {};
    }
}

std::string CDataListReview::TriggerStateText() const {
    if (m_Logic.GetState() != DL_STATE_LIVE || m_Logic.TriggerType() == TRIGGER_TYPE_NONE) return {};
    const CSampleBuffer& live = m_Logic.Buffer(0);
    const std::uint32_t counter = m_Logic.PostTriggerCounter();
    if (counter > 0) {
        if (live.GetTotal() == 0) return {};
        const std::uint64_t left =
            counter < m_Logic.PostTriggerCount() ? m_Logic.PostTriggerCount() - counter : 0;
        const std::uint64_t seconds = left * live.GetNewestTime() / live.GetTotal() / 1000;
        return PostTriggerText(m_Lookup, static_cast<int>(std::min<std::uint64_t>(seconds, 0x7FFFFFFF)));
    }
    return m_Lookup(m_Logic.TriggerType() == TRIGGER_TYPE_MANUAL ? "IDL_RES_TRG_STAT_WAITMANUAL"
                                                                 : "IDL_RES_TRG_STAT_WAITTRG");
}

bool CDataListReview::RetainedRange(const CSampleBuffer& buffer, std::int64_t& oldest, std::int64_t& newest) {
    const SAMPLE_INFO* first = buffer.GetSample(SAMPLE_OLDEST);
    const SAMPLE_INFO* last = buffer.GetSample(SAMPLE_NEWEST);
    if (first == nullptr || last == nullptr) return false;
    oldest = first->nSample;
    newest = last->nSample;
    return true;
}

std::string CDataListReview::SamplePositionText() {
    const std::uint32_t state = m_Logic.GetState();
    if (state == DL_STATE_LIVE) return SampleCountText(m_Lookup, m_Logic.Buffer(0).GetRetained());
    if (state != DL_STATE_HOLD) return {};
    const int cur = m_Logic.CurrentSet();
    const SAMPLE_INFO* sample = m_Logic.Cursor(cur).GetSample();
    std::int64_t oldest = 0;
    std::int64_t newest = 0;
    if (sample == nullptr || !RetainedRange(m_Logic.Buffer(cur), oldest, newest)) return {};
    return CursorPositionText(m_Lookup, static_cast<std::uint32_t>(sample->nSample - oldest + 1),
                              m_Logic.Buffer(cur).GetRetained());
}

std::string CDataListReview::TimeDistanceText() {
    const std::uint32_t state = m_Logic.GetState();
    const int cur = m_Logic.CurrentSet();
    const CSampleBuffer& buffer = m_Logic.Buffer(cur);
    SAMPLE_INFO trigger;
    const std::int32_t marked = buffer.FindFirstMarked();
    const bool hasTrigger = marked >= 0 && m_Logic.GetSampleInfo(marked, &trigger) == 0;
    if (state == DL_STATE_LIVE) {
        SAMPLE_INFO newest;
        if (m_Logic.GetSampleInfo(SAMPLE_NEWEST, &newest) != 0) return {};
        if (m_Logic.TriggerType() != TRIGGER_TYPE_NONE && m_Logic.PostTriggerCounter() > 0 && hasTrigger) {
            const std::int64_t ms = std::int64_t{newest.nTime} - std::int64_t{trigger.nTime};
            return ::TimeDistanceText(m_Lookup, true, static_cast<double>(ms) * 0.001);
        }
        return ::TimeDistanceText(m_Lookup, false, newest.nTime * 0.001);
    }
    if (state != DL_STATE_HOLD) return {};
    const std::uint32_t cursorTime = m_Logic.Cursor(cur).GetTime();
    if (hasTrigger) {
        const std::int64_t ms = std::int64_t{cursorTime} - std::int64_t{trigger.nTime};
        return ::TimeDistanceText(m_Lookup, true, static_cast<double>(ms) * 0.001);
    }
    return ::TimeDistanceText(m_Lookup, false, cursorTime * 0.001);
}

std::string CDataListReview::CursorTimeText() {
    if (m_Logic.GetState() != DL_STATE_HOLD) return {};
    const SAMPLE_INFO* sample = m_Logic.Cursor(m_Logic.CurrentSet()).GetSample();
    if (sample == nullptr) return {};
    return FormatText(m_Lookup("IDL_RES_FRM_CURSORTIME"), "%.3f", {sample->nTime * 0.001});
}

DTC_PANES CDataListReview::DtcPanesFor(const SAMPLE_INFO* sample, const DtcTextLookup& dtcText) const {
    DTC_PANES p;
    p.count =
        DtcCountText(m_Lookup, m_Logic.DtcCountPos() >= 0, sample != nullptr, sample ? sample->nDtcCount : 0);
    for (int k = 0; k < 2; ++k) {
        if (sample == nullptr || sample->wDtc[k] == 0) continue;
        const char* key = DtcCategoryKey(sample->bStatus[k]);
        if (key == nullptr) continue;
        const DTC_TEXT t = dtcText ? dtcText(sample->wDtc[k], sample->bStatus[k]) : DTC_TEXT{};
        p.category[k] = m_Lookup(key);
        p.code[k] = t.Code + t.Suffix;
        p.description[k] = t.Description;
    }
    return p;
}

DTC_PANES CDataListReview::DtcPanes(const DtcTextLookup& dtcText) {
    return DtcPanesFor(m_Logic.Cursor(m_Logic.CurrentSet()).GetSample(), dtcText);
}

std::uint32_t CDataListReview::DtcBarColour() const {
    if (m_Logic.IsGraphView() && (IsSetPresent(1) || IsSetPresent(2)))
        return m_Logic.Cursor(m_Logic.CurrentSet()).m_crColour;
    return 0xFFFFFFFF;
}

CURSOR_SCROLL_INFO CDataListReview::GetScrollInfo() {
    CURSOR_SCROLL_INFO info;
    const std::uint32_t state = m_Logic.GetState();
    if (state == DL_STATE_RANGE) return info;
    info.set = true;
    if (state == DL_STATE_LIVE) {
        info.maximum = m_Logic.Buffer(0).GetCapacity();
        info.page = m_Logic.Buffer(0).GetRetained();
        return info;
    }
    CSampleCursor& cursor = m_Logic.Cursor(m_Logic.CurrentSet());
    if (m_Logic.ScrollMode() == 1) {
        info.minimum = m_Logic.TimeShiftLow();
        info.maximum = std::int64_t{m_Logic.TimeShiftHigh()} + 99;
        info.page = 100;
        info.position = cursor.GetTimeOffset();
        return info;
    }
    std::int64_t oldest = 0;
    std::int64_t newest = 0;
    if (!RetainedRange(m_Logic.Buffer(m_Logic.CurrentSet()), oldest, newest)) newest = oldest = 0;
    info.minimum = oldest;
    info.maximum = newest;
    info.page = 1;
    const std::int32_t idx = cursor.GetIndex();
    info.position = idx == SAMPLE_NEWEST ? newest : idx < 0 ? oldest : idx;
    return info;
}

void CDataListReview::OnCursorScroll(std::uint32_t code, std::int32_t extra) {
    if (m_Logic.GetState() != DL_STATE_HOLD) {
        m_Host.UpdateCompareBar();
        return;
    }
    const int cur = m_Logic.CurrentSet();
    CSampleCursor& cursor = m_Logic.Cursor(cur);
    std::int64_t position = 0;
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    std::int64_t step = 1;
    if (m_Logic.ScrollMode() == 0) {
        const std::int32_t idx = cursor.GetIndex();
        if (idx == SAMPLE_OLDEST || idx == SAMPLE_NEWEST) {
            m_Host.GraphMoveCursor(1, 1, static_cast<std::uint32_t>(idx));
            return;
        }
        position = idx;
        if (!RetainedRange(m_Logic.Buffer(cur), lowest, highest)) lowest = highest = 0;
    } else {
        position = cursor.GetTimeOffset();
        lowest = m_Logic.TimeShiftLow();
        highest = m_Logic.TimeShiftHigh();
        step = m_Logic.TimeRange() / 50;
    }
    switch (code) {
        case NOTIFY_FIRST:
            position = lowest;
            break;
        case NOTIFY_LAST:
            position = highest;
            break;
        case NOTIFY_STEP_BACK:
            position -= step;
            break;
        case NOTIFY_STEP_ON:
            position += step;
            break;
        case NOTIFY_PAGE_BACK:
            position -= 10 * step;
            break;
        case NOTIFY_PAGE_ON:
            position += 10 * step;
            break;
        case NOTIFY_POSITION:
            position = extra;
            break;
        default:
            break;
    }
    if (m_Logic.ScrollMode() == 1) {
        position = std::clamp(position, lowest, highest);
        cursor.SetTimeOffset(static_cast<std::int32_t>(std::min<std::int64_t>(position, 0x7FFFFFFF)));
        m_Host.GraphRefresh(-1);
        m_Host.UpdateCompareBar();
        m_Host.UpdateDtcPanes(-1);
        return;
    }
    // The graph keeps the cursor inside the data and reports where it stands.
    m_Host.GraphMoveCursor(1, 1,
                           static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, 0x7FFFFFFF)));
    m_Host.UpdateCompareBar();
}

void CDataListReview::DataSetRefresh() {
    m_Host.UpdateCompareBar();
    m_Host.UpdateDtcPanes(-1);
    m_Host.GraphRefresh(-1);
}

bool CDataListReview::SelectDataSet(int set) {
    if (set < 0 || set > 2 || (set != 0 && !IsSetPresent(set))) return false;
    m_Logic.SetCurrentSet(set);
    DataSetRefresh();
    return true;
}

int CDataListReview::NextComparisonSet() const {
    if (!IsSetPresent(1)) return 1;
    if (!IsSetPresent(2)) return 2;
    return 0;
}

bool CDataListReview::IsCompareEnabled(std::uint32_t typeId) const {
    return m_Logic.GetState() == DL_STATE_HOLD && typeId == 3 && NextComparisonSet() != 0;
}

void CDataListReview::DeleteComparisonSet(int set) {
    if (set != 1 && set != 2) return;
    m_Logic.Buffer(set).Reset();
    m_Logic.Cursor(set).SetTimeOffset(0);
    if (m_Logic.CurrentSet() == set) m_Logic.SetCurrentSet(0);
    UpdateTimeShiftRange();
    DataSetRefresh();
}

void CDataListReview::DeleteAllComparisonSets() {
    for (int set = 1; set <= 2; ++set) {
        m_Logic.Buffer(set).Reset();
        m_Logic.Cursor(set).SetTimeOffset(0);
    }
    if (m_Logic.CurrentSet() != 0) m_Logic.SetCurrentSet(0);
    UpdateTimeShiftRange();
    DataSetRefresh();
}

bool CDataListReview::IsTriggerInfoEnabled() const {
    const std::uint32_t state = m_Logic.GetState();
    return !m_Logic.IsFileData() && m_Logic.CurrentSet() == 0 &&
           (state == DL_STATE_LIVE || state == DL_STATE_HOLD) &&
           (m_Logic.TriggerType() == TRIGGER_TYPE_DTC || m_Logic.TriggerType() == TRIGGER_TYPE_DATA);
}

void CDataListReview::SetSetColour(int set, std::uint32_t colour, const ProfileWrite& profile) {
    if (set < 0 || set > 2) return;
    m_Logic.Cursor(set).m_crColour = colour;
    if (profile) profile("Settings", "GraphColor" + std::to_string(set + 1), colour);
    m_Host.UpdateDtcPanes(-1);
    m_Host.GraphRefresh(-1);
}

std::vector<CDataListReview::DATA_SET_ENTRY> CDataListReview::DataSetEntries() const {
    std::vector<DATA_SET_ENTRY> entries;
    if (m_Logic.GetState() == DL_STATE_LIVE) return entries;
    for (int set = 0; set < 3; ++set)
        if (IsSetPresent(set))
            entries.push_back({SetName(set), ID_SELECT_DATA_SET0 + static_cast<std::uint32_t>(set)});
    return entries;
}

std::string CDataListReview::ColourButtonCaption(int set) const {
    if (set < 0 || set > 2) return {};
    return FormatColourCaption(m_Logic.Cursor(set).m_crColour,
                               m_Logic.CurrentSet() == set ? COLOUR_FLAG_CURRENT : 0, SetName(set));
}

bool CDataListReview::PreparePrint() {
    if (m_Logic.Buffer(0).GetRetained() == 0) return false;
    if (m_Logic.GetState() == DL_STATE_LIVE) m_Logic.SetMode(DL_STATE_HOLD, DL_MODE_STATE);
    return true;
}

bool CDataListReview::PrepareSave() {
    CSampleBuffer& live = m_Logic.Buffer(0);
    if (live.GetRetained() == 0) return false;
    if (m_Logic.GetState() == DL_STATE_LIVE) {
        if (m_Logic.IsWaitingForTrigger()) {
            const SAMPLE_INFO* newest = live.GetSample(SAMPLE_NEWEST);
            m_Logic.ForceTrigger(newest->nSample);
            live.SetNewestFlags(SAMPLE_FLAG_TRIGGER);
            live.m_nSamplesSinceTrigger = 1;
        }
        m_Logic.SetMode(DL_STATE_HOLD, DL_MODE_STATE);
    }
    return true;
}

void CDataListReview::SaveData(platform::CArchiveWriter& ar) {
    CSampleBuffer& live = m_Logic.Buffer(0);
    if (m_Logic.TriggerType() != TRIGGER_TYPE_NONE && m_Logic.IsManualTrigger())
        live.m_nTriggerType = TRIGGER_TYPE_MANUAL;
    live.Save(ar);
}

bool CDataListReview::LoadData(platform::CArchiveReader& ar, const std::string& path,
                               const CSampleHeader& session) {
    CSampleBuffer& live = m_Logic.Buffer(0);
    try {
        live.Load(ar, path);
    } catch (const platform::ArchiveError&) {
        return false;
    }
    m_Logic.Header(0) = session;
    FixUpPartNumberChannels(live, session.m_Ident1);
    if (m_Logic.Items() != nullptr) {
        std::erase_if(*m_Logic.Items(), [&live](const CCtrlDataListItem& item) {
            return live.FindChannel(item.m_nItemId) == nullptr;
        });
    }
    if (m_Logic.Cursor(0).SetIndex(SAMPLE_MARKED) != 0) m_Logic.Cursor(0).SetIndex(SAMPLE_OLDEST);
    m_Logic.TakeRecordedTrigger(live);
    UpdateTimeShiftRange();
    return true;
}

bool CDataListReview::LoadCompareData(platform::CArchiveReader& ar, int set, const CSampleHeader& header,
                                      const std::string& path, const std::uint8_t* sessionIdent1) {
    if (set != 1 && set != 2) return false;
    // A damaged file must not empty a set that holds data: it is read once
    // aside, and only a readable payload replaces the set.
    try {
        platform::CArchiveReader probeReader = ar;
        CSampleBuffer probe;
        probe.Load(probeReader, path);
    } catch (const platform::ArchiveError&) {
        return false;
    }
    CSampleBuffer& buffer = m_Logic.Buffer(set);
    buffer.Load(ar, path);
    FixUpPartNumberChannels(buffer, sessionIdent1);

    CSampleCursor& live = m_Logic.Cursor(0);
    const std::int32_t kept = live.GetIndex();
    m_Logic.Buffer(0).SetStartTime(0);
    if (kept >= 0) live.SetIndex(kept);

    m_Logic.Header(set) = header;
    UpdateTimeShiftRange();
    m_Host.UpdateDtcPanes(-1);
    m_Host.GraphMoveCursor(1, 0, 0);
    return true;
}
