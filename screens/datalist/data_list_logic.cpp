/*
 * Runs the polling of the data list: builds the requests, sends them as one transaction, decodes
 * the replies into a sample and sends the next cycle until a trigger and its post-trigger samples
 * end the run. Attach supplies the items first; StartSampling then begins a run, and
 * OnTransactionDone carries it on with each reply. BuildRequests fixes the order of requests and
 * responses on which the decoding relies. Buffer 0 takes the live samples, and the host interface
 * does the sending, drawing and error display. Drawing is kept apart from polling through the
 * sample number in m_nUnshownSample.
 */
#include "screens/datalist/data_list_logic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/comm/request_builder.h"
#include "core/items/item_text.h"
#include "core/items/obd_ecu_items.h"
#include "platform/byte_order.h"

// The first entry is also the default: the constructor takes its length and SelectTimeRangeIndex
// falls back to it.
const DATALIST_TIME_RANGE kDataListTimeRanges[kTimeRangeCount] = {
    {5000, 1000, "IDL_RES_TIMERANGE_TITLEFORM_SEC1", "IDL_RES_TIMERANGE_DIVFORM_SEC1"},
    {10000, 1000, "IDL_RES_TIMERANGE_TITLEFORM_SEC0", "IDL_RES_TIMERANGE_DIVFORM_SEC0"},
    {25000, 1000, "IDL_RES_TIMERANGE_TITLEFORM_SEC1", "IDL_RES_TIMERANGE_DIVFORM_SEC1"},
    {50000, 1000, "IDL_RES_TIMERANGE_TITLEFORM_SEC0", "IDL_RES_TIMERANGE_DIVFORM_SEC0"},
    {100000, 1000, "IDL_RES_TIMERANGE_TITLEFORM_SEC0", "IDL_RES_TIMERANGE_DIVFORM_SEC0"},
    {300000, 1000, "IDL_RES_TIMERANGE_TITLEFORM_SEC0", "IDL_RES_TIMERANGE_DIVFORM_SEC0"},
    {600000, 1000, "IDL_RES_TIMERANGE_TITLEFORM_SEC0", "IDL_RES_TIMERANGE_DIVFORM_SEC0"},
};

// A negative width is a number of characters, as FitItemColumnToEcuNames uses it. The constructor
// copies the widths, so these tables keep the standard values.
const DATALIST_COLUMN kDataListTableColumns[kDataListColumnCount] = {
    {"IDL_RES_DL_COMUMN_ITEM", 0, -40, 1},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -16, 2},
    {"IDL_RES_DL_COMUMN_UNIT", 0, -10, 4},
};

const DATALIST_COLUMN kDataListGraphColumns[kDataListColumnCount] = {
    {"IDL_RES_DL_COMUMN_ITEM", 0, -24, 1},
    {"IDL_RES_DL_COMUMN_RANGE", 2, -16, 2},
    {"IDL_RES_DL_COMUMN_GRAPH", 0, -100, 2},
};

namespace {

// Compares every byte, including unused fields and any padding, so two requests count as one block
// only when they were filled in identically.
bool SameBlock(const DB_REQUEST& a, const DB_REQUEST& b) {
    return std::memcmp(&a, &b, sizeof(DB_REQUEST)) == 0;
}

// A reading has to fit in 32 bits. Items of another length are skipped when a sample is decoded;
// they do not make it fail.
bool ValidLength(const CCtrlDataListItem& item) {
    return item.m_nLength >= 1 && item.m_nLength <= 4;
}

// The reading in the form of the trigger level: the raw value, or a state
// item's state number; false when it matches no state.
bool TriggerReading(CCtrlDataListItem& item, std::uint32_t* value) {
    *value = TriggerValue(item.m_RawBytes, item.m_nLength, (item.m_nFlags & ITEM_FLAG_SIGNED) != 0);
    if (item.m_nValueClass != VALUE_CLASS_STATE) return true;
    // Convert leaves its result in m_dLastValue. The state number passes through a signed 64-bit
    // integer because a negative double has no defined direct conversion to unsigned; -1 becomes
    // 0xFFFFFFFF.
    if (!item.Convert(CONVERT_VALUE, *value) || !std::isfinite(item.m_dLastValue)) return false;
    *value = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(item.m_dLastValue)));
    return true;
}

// An item's triggered state after one reading: the first sample only sets
// the start value; an AND condition can let go again.
void StepItemTrigger(CCtrlDataListItem& item, std::uint32_t value, bool firstSample) {
    const CTriggerRecord& trg = item.m_Trigger;
    const bool isAnd = trg.m_nCombination == TRIGGER_COMBINE_AND;
    if (firstSample) {
        item.m_nTriggerFired = 0;
    } else if (!item.m_nTriggerFired || isAnd) {
        // When the raw maximum lies below the minimum, the shown value falls as the raw value
        // rises, so the slope has to be reversed.
        const bool swapped = item.m_nValueClass != VALUE_CLASS_STATE && item.m_nRawMax < item.m_nRawMin;
        // An OR item stays fired once it has fired. For an AND item with a rising slope and level
        // 100, readings 90, 105, 110, 95 give off, fired, still fired, released.
        if (TriggerConditionMet(trg, item.m_nValueClass, swapped, item.m_nLastRaw, value)) {
            item.m_nTriggerFired = 1;
        } else if (isAnd && TriggerReleases(trg, item.m_nValueClass, swapped, value)) {
            item.m_nTriggerFired = 0;
        }
    }
    // Stored after the test, because a crossing is found by comparing the new reading with the
    // previous one.
    item.m_nLastRaw = value;
}

}  // namespace

// Puts readings in an unsigned form that keeps signed order: as one signed byte, 0xFF (-1) becomes
// 0x7F and 0x01 becomes 0x81. Trigger levels must be in the same form to be comparable.
std::uint32_t TriggerValue(const std::uint8_t* bytes, std::uint32_t length, bool isSigned) {
    // Length 0 would make the shift count below invalid, and more than four bytes do not fit the
    // result.
    if (length < 1 || length > 4) return 0;
    std::uint32_t v = platform::ReadBigEndian(bytes, length);
    // Flipping the top bit is sign extension followed by adding 2^(8n-1), kept in n bytes.
    if (isSigned) v ^= 1u << (8 * length - 1);
    return v;
}

bool TriggerConditionMet(const CTriggerRecord& trigger, std::uint32_t valueClass, bool swapped,
                         std::uint32_t previous, std::uint32_t value) {
    const std::uint32_t lvl = trigger.m_nLevel;
    // For a state item the slope field selects a comparison, 0 for equal and 1 for not equal, and
    // the previous value plays no part.
    if (valueClass == VALUE_CLASS_STATE) {
        if (trigger.m_nSlope == 0) return value == lvl;
        if (trigger.m_nSlope == 1) return value != lvl;
        return false;
    }
    std::uint32_t slope = trigger.m_nSlope;
    // The exclusive or exchanges slopes 0 and 1; higher values have no direction to reverse.
    if (swapped && slope < 2) slope ^= 1;
    // The previous value must lie strictly on the other side. With level 100, 99 to 100 is a
    // rising crossing, but 100 to 101 is not.
    const bool up = previous < lvl && value >= lvl;
    const bool down = previous > lvl && value <= lvl;
    if (slope == TRIGGER_SLOPE_RISING) return up;
    if (slope == TRIGGER_SLOPE_FALLING) return down;
    if (slope == TRIGGER_SLOPE_EITHER) return up || down;
    return false;
}

bool TriggerReleases(const CTriggerRecord& trigger, std::uint32_t valueClass, bool swapped,
                     std::uint32_t value) {
    // StepItemTrigger asks only after the condition has failed, so a state item lets go as soon as
    // its state no longer fits.
    if (valueClass == VALUE_CLASS_STATE) return true;
    std::uint32_t slope = trigger.m_nSlope;
    // A trigger on either slope has no side to return to, so it holds.
    if (slope >= 2) return false;
    if (swapped) slope ^= 1;
    // The comparison is strict: a reading exactly at the level does not release.
    return slope == TRIGGER_SLOPE_RISING ? value < trigger.m_nLevel : value > trigger.m_nLevel;
}

CDataListLogic::CDataListLogic(IDataListHost& host, std::uint32_t formId)
    : m_Host(host), m_nTimeRange(kDataListTimeRanges[0].nSamplesPerScreen), m_nFormId(formId) {
    for (int i = 0; i < kDataListColumnCount; ++i) {
        m_TableWidths[i] = kDataListTableColumns[i].nWidth;
        m_GraphWidths[i] = kDataListGraphColumns[i].nWidth;
    }
    // The top bit of the form id selects the key table set and is no part of the form number.
    // 0x80020001 gives set 1 and form 0x20001.
    m_nKeyTableSet = (formId & 0x80000000u) ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        m_Cursors[i].Attach(&m_Buffers[i]);
        m_Cursors[i].m_crColour = kDefaultGraphColours[i];
    }
    m_Buffers[0].m_nFormId = formId & 0x0FFFFFFF;
}

// Takes over the screen's items and DTC records and switches all their triggers off. It keeps only
// pointers, so both vectors must outlive their use here.
void CDataListLogic::Attach(const DB_FUNC_DATALIST* record, std::vector<CCtrlDataListItem>* items,
                            std::vector<CCtrlDtcRecord>* dtcRecords, std::uint32_t availableItems) {
    m_pRecord = record;
    m_pItems = items;
    m_pDtcRecords = dtcRecords;
    m_ShownItems.clear();
    m_RangeEdit.assign(items ? items->size() : 0, VALUE_FORMAT{});
    if (items == nullptr) return;

    if (record != nullptr && (record->flags & DATALIST_FLAG_DTC_FROM_ITEMS)) {
        // Cleared first because the loop takes only the first count item and the first two code
        // items. Without the record flag, the positions keep their earlier values.
        m_nDtcCountPos = -1;
        m_DtcCodePos[0] = m_DtcCodePos[1] = -1;
        int codes = 0;
        for (const CCtrlDataListItem& item : *items) {
            if (m_nDtcCountPos < 0 && (item.m_nFlags & ITEM_FLAG_DTC_COUNT)) {
                m_nDtcCountPos = static_cast<int>(item.m_nByteOffset);
            }
            if (codes < 2 && (item.m_nConvKind == 100 || item.m_nConvKind == 101)) {
                // The first code item's length is used for both codes in ReadDtcSummary.
                if (codes == 0) m_nDtcCodeLength = static_cast<int>(item.m_nLength);
                m_DtcCodePos[codes++] = static_cast<int>(item.m_nByteOffset);
            }
        }
    }

    const std::uint32_t form = m_nFormId & 0x0FFFFFFF;
    for (std::size_t i = 0; i < items->size(); ++i) {
        CCtrlDataListItem& item = (*items)[i];
        item.m_Trigger.m_nEnabled = 0;
        item.m_nGraphFlags &= ~GRAPH_FLAG_TRIGGER;
        // The shown list holds indices into the item vector, so reordering that vector would make
        // it point at the wrong items.
        if (IsDataListItemOffered(item, availableItems, form)) m_ShownItems.push_back(static_cast<int>(i));
    }
    if (dtcRecords != nullptr) {
        for (CCtrlDtcRecord& dtc : *dtcRecords) dtc.m_Trigger.m_nEnabled = 0;
    }
}

bool IsDataListItemOffered(const CCtrlDataListItem& item, std::uint32_t availableItems,
                           std::uint32_t functionId) {
    // Bits 0 and 1 of availableItems answer the two needs flags; an item without a flag passes
    // that test.
    const bool first = !(item.m_nFlags & ITEM_FLAG_NEEDS_AVAILABLE0) || (availableItems & 1);
    bool second = !(item.m_nFlags & ITEM_FLAG_NEEDS_AVAILABLE1) || (availableItems & 2);
    // The test ids are an alternative to the second condition only. The list ends at the first
    // zero, and a failed first condition still excludes the item.
    for (std::uint32_t id : item.m_ActiveTestIds) {
        if (second || id == 0) break;
        if (id == functionId) second = true;
    }
    return first && second;
}

void CDataListLogic::SelectTimeRangeIndex() {
    m_nTimeRangeIndex = 0;
    for (int i = 0; i < kTimeRangeCount; ++i) {
        if (kDataListTimeRanges[i].nSamplesPerScreen == m_nTimeRange) {
            m_nTimeRangeIndex = i;
            break;
        }
    }
    // Written back so that an unknown range is replaced by the first entry and value and index
    // agree.
    m_nTimeRange = kDataListTimeRanges[m_nTimeRangeIndex].nSamplesPerScreen;
}

// Orders the requests as the items' distinct blocks, then the DTC request if the trigger needs
// one, then the extras. The same index finds a request's response slot.
bool CDataListLogic::BuildRequests(const DB_REQUEST* extra, int extraCount) {
    m_Requests.clear();
    m_Responses.clear();
    static const std::vector<CCtrlDataListItem> kNoItems;
    m_Buffers[0].Init(m_pItems ? *m_pItems : kNoItems, DL_SAMPLE_CAPACITY);
    m_Buffers[0].m_nTriggerType = m_nTriggerType;
    m_Buffers[0].m_nRecorderSetting = m_nTriggerPosition;

    // These pointers refer to the requests inside the items and the caller's extras, so neither
    // may change until the messages are built.
    std::vector<const DB_REQUEST*> blocks;
    if (m_pItems != nullptr) {
        for (const CCtrlDataListItem& item : *m_pItems) {
            bool seen = false;
            for (const DB_REQUEST* b : blocks) {
                if (SameBlock(*b, item.m_Request)) {
                    seen = true;
                    break;
                }
            }
            if (!seen) blocks.push_back(&item.m_Request);
        }
    }
    const std::size_t itemBlocks = blocks.size();
    m_nItemRequestCount = static_cast<int>(itemBlocks);
    m_nDtcRequestIndex = -1;
    // The any-DTC trigger watches a count. It needs its own request only when no item position
    // supplies that count.
    const bool wantDtc = m_nTriggerType == TRIGGER_TYPE_DTC ||
                         (m_nTriggerType == TRIGGER_TYPE_ANY_DTC && m_nDtcCountPos == -1);
    if (wantDtc && m_pRecord != nullptr) {
        // The item request count includes the DTC request, so searches for item answers must skip
        // this index. With three item blocks the index is 3 and the count 4; two extras make six
        // requests.
        m_nDtcRequestIndex = m_nItemRequestCount;
        ++m_nItemRequestCount;
    }
    std::vector<const DB_REQUEST*> extras;
    for (int e = 0; extra != nullptr && e < extraCount; ++e) {
        bool seen = false;
        // Since accepted extras join the blocks, an extra is also dropped when it repeats an
        // earlier extra.
        for (const DB_REQUEST* b : blocks) seen = seen || SameBlock(*b, extra[e]);
        if (!seen) {
            blocks.push_back(&extra[e]);
            extras.push_back(&extra[e]);
        }
    }
    m_nRequestCount = m_nItemRequestCount + static_cast<int>(extras.size());
    m_Requests.assign(static_cast<std::size_t>(m_nRequestCount), PASSTHRU_MSG{});
    m_Responses.assign(static_cast<std::size_t>(m_nRequestCount), PASSTHRU_MSG{});

    // Cuts the extras off again so that block indices equal response indices in CountObdAnswerers,
    // which also needs m_nRequestCount to be set already.
    blocks.resize(itemBlocks);
    CountObdAnswerers(blocks);
    std::size_t n = 0;
    for (std::size_t i = 0; i < itemBlocks; ++i) m_Host.BuildRequest(&m_Requests[n++], *blocks[i]);
    if (m_nDtcRequestIndex >= 0) m_Host.BuildRequest(&m_Requests[n++], m_pRecord->dtcRequest);
    for (const DB_REQUEST* b : extras) m_Host.BuildRequest(&m_Requests[n++], *b);
    return true;
}

// Widens the item column for long names of OBD ECU items. With the standard of 40, a longest name
// of 30 keeps 40, 50 gives 52 and 70 gives the limit of 64.
void CDataListLogic::FitItemColumnToEcuNames(const std::vector<CCtrlDataListItem>& items) {
    constexpr int kMaxNameWidth = 64;
    const int standard = kDataListTableColumns[0].nWidth;
    if (m_TableWidths[0] != standard) return;  // the technician's own width stays
    int longest = 0;
    bool ecuItems = false;
    for (const CCtrlDataListItem& item : items) {
        if (item.m_nObdEcu == 0 || !IsObdEcuItemId(item.m_nItemId)) continue;
        ecuItems = true;
        // Counts UTF-8 characters, not bytes: continuation bytes, whose top bits are 10, are
        // passed over.
        int characters = 0;
        for (const char* c = item.m_szName; *c != '\0' && c < item.m_szName + sizeof(item.m_szName); ++c)
            if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++characters;
        longest = std::max(longest, characters);
    }
    // Two characters more leave room for the row's margins.
    if (ecuItems) m_TableWidths[0] = -std::min(std::max(-standard, longest + 2), kMaxNameWidth);
}

// Sets how many ECUs should answer each item block: items of ECUs 1, 1 and 2 in one block give 2.
// Entries for the DTC request and the extras stay 0.
void CDataListLogic::CountObdAnswerers(const std::vector<const DB_REQUEST*>& blocks) {
    m_ExpectedAnswers.assign(static_cast<std::size_t>(m_nRequestCount), 0);
    m_bObdEcus = false;
    if (m_pItems == nullptr) return;
    for (std::size_t r = 0; r < blocks.size(); ++r) {
        std::vector<std::uint32_t> ecus;
        for (const CCtrlDataListItem& item : *m_pItems) {
            if (item.m_nObdEcu == 0 || !SameBlock(*blocks[r], item.m_Request)) continue;
            if (std::find(ecus.begin(), ecus.end(), item.m_nObdEcu) == ecus.end())
                ecus.push_back(item.m_nObdEcu);
        }
        // Capped at 255 because the entry is one byte.
        m_ExpectedAnswers[r] = static_cast<std::uint8_t>(std::min<std::size_t>(ecus.size(), 0xFF));
        if (!ecus.empty()) m_bObdEcus = true;
    }
}

void CDataListLogic::SendCycle() {
    // Emptied before every cycle so that CollectObdAnswers sees no additional answers from an
    // earlier one.
    m_ObdMore.clear();
    m_Transaction.MoreAnswers = m_bObdEcus ? &m_ObdMore : nullptr;
    m_Transaction.ExpectedAnswers = m_bObdEcus ? &m_ExpectedAnswers : nullptr;
    m_Transaction.RetryLimit = 3;
    m_Transaction.MsgCount = static_cast<std::uint32_t>(m_nRequestCount);
    m_Transaction.WriteTimeout = 1000;
    m_Transaction.ReadTimeout = 1000;
    m_Transaction.Reserved = 2;
    // The transaction points into the vectors, so they must not be rebuilt or resized while a
    // reply is outstanding.
    m_Transaction.Requests = m_Requests.empty() ? nullptr : m_Requests.data();
    m_Transaction.Responses = m_Responses.empty() ? nullptr : m_Responses.data();
    m_bRestartPending = false;
    m_Host.PostTransaction(&m_Transaction);
}

// Outside a modal state the error is shown and the screen left at once; in a modal state handling
// is deferred.
void CDataListLogic::ReportCommError(std::uint32_t code) {
    if (!m_Host.IsModal()) {
        // Set before leaving, because ShouldAskSaveOnLeave offers to save only when an error is
        // recorded.
        m_Host.SetLastError(code);
        m_Host.ShowError(code);
        m_Host.LeaveScreen();
        return;
    }
    // Keeps the first error when several arrive before the deferred handling.
    if (m_Host.GetLastError() == 0) m_Host.SetLastError(code);
    m_Host.DeferError();
}

bool CDataListLogic::ShouldAskSaveOnLeave(std::uint32_t formId) const {
    return formId == 0 && m_Host.GetLastError() != 0 && m_Buffers[0].GetTotal() > 0;
}

void CDataListLogic::HoldForSave() {
    // Once the state is no longer live, OnTransactionDone drops the outstanding reply and sends no
    // further cycle.
    if (GetState() == DL_STATE_LIVE) SetMode(DL_STATE_HOLD, DL_MODE_STATE);
}

void CDataListLogic::LoadGraphColours(const ProfileInt& profile) {
    // Without a profile callback the cursors keep the default colours from the constructor.
    if (!profile) return;
    for (int n = 1; n <= 3; ++n) {
        m_Cursors[n - 1].m_crColour =
            profile("Settings", "GraphColor" + std::to_string(n), kDefaultGraphColours[n - 1]);
    }
}

void CDataListLogic::OnTransactionDone(PT_TRANSACTION*, std::uint32_t status) {
    CBusyScope busy(*this);
    if (m_Host.CheckPendingClose()) return;
    // Returning here without sending is what stops the polling after a hold.
    if (GetState() != DL_STATE_LIVE) return;
    // The buffer was reset while this reply was on its way: its values belong
    // to the old run and must not become the new run's first sample.
    if (status == 0 && m_bRestartPending) {
        StartSampling();
        return;
    }
    // Responses are decoded only after a successful transaction. A failed one reaches the error
    // path even when a restart is pending.
    const std::uint32_t code = status != 0 ? status : DecodeResponses();
    if (code != 0) {
        ReportCommError(code);
        return;
    }
    const SAMPLE_INFO* newest = m_Buffers[0].GetSample(SAMPLE_NEWEST);
    const std::uint32_t flags = newest ? newest->nFlags : 0;
    const std::int32_t number = newest ? static_cast<std::int32_t>(newest->nSample) : SAMPLE_NONE;
    // Sent before any drawing so that the repaint does not delay the next poll. The values are
    // already in the buffer, which matters because the new cycle uses the same response slots.
    if (!(flags & SAMPLE_FLAG_POST_COUNT)) SendCycle();
    // Drawing every sample would make each poll wait for the repaint: a burst
    // of replies is shown once, with its newest sample.
    m_nUnshownSample = number;
    if (!(flags & SAMPLE_FLAG_POST_COUNT)) {
        m_Host.ScheduleLiveView();
        return;
    }
    // The last sample is drawn at once and before the change to hold, since ShowLiveView draws
    // only in the live state.
    ShowLiveView();
    SetMode(DL_STATE_HOLD, DL_MODE_STATE);
    m_Host.GraphMoveCursor(2, 4, m_nTriggerPosition);
}

void CDataListLogic::ShowLiveView() {
    CBusyScope busy(*this);
    const std::int32_t sample = m_nUnshownSample;
    // Cleared before the checks so that a number is used once; a further call without a new sample
    // draws nothing.
    m_nUnshownSample = SAMPLE_NONE;
    if (sample == SAMPLE_NONE || GetState() != DL_STATE_LIVE) return;
    m_Host.GraphRefresh(sample);
    m_Host.UpdateDtcPanes(sample);
}

// Finds an answer by the byte after its first byte, not by its position in the list. The outputs
// are written only on a match.
const PASSTHRU_MSG* CDataListLogic::FindItemResponse(std::uint8_t lid, unsigned* header,
                                                     unsigned* length) const {
    for (int r = 0; r < m_nItemRequestCount && r < static_cast<int>(m_Responses.size()); ++r) {
        // The second byte of the DTC answer is a count and could equal the wanted id by chance.
        if (r == m_nDtcRequestIndex) continue;
        const PASSTHRU_MSG& msg = m_Responses[static_cast<std::size_t>(r)];
        unsigned h = 0;
        unsigned l = 0;
        if (!ParseHeader(&msg, &h, &l) || l < 2) continue;
        if (msg.Data[h + 1] == lid) {
            *header = h;
            *length = l;
            return &msg;
        }
    }
    return nullptr;
}

const std::uint8_t* CDataListLogic::DtcAnswer(unsigned long* length) const {
    if (m_nDtcRequestIndex < 0 || m_nDtcRequestIndex >= static_cast<int>(m_Responses.size())) return nullptr;
    const PASSTHRU_MSG& msg = m_Responses[static_cast<std::size_t>(m_nDtcRequestIndex)];
    unsigned h = 0;
    unsigned l = 0;
    // Two bytes are the minimum because DecodeResponses reads the count from the second one.
    if (!ParseHeader(&msg, &h, &l) || msg.DataSize < h + 2) return nullptr;
    // The completed multi-frame answer is longer than its first header says.
    *length = msg.DataSize - h;
    return msg.Data + h;
}

bool CDataListLogic::DtcTriggerMatches(const std::uint8_t* answer, unsigned long length) const {
    if (m_pDtcRecords == nullptr) return false;
    // From offset 2 on, each entry has two code bytes and one status byte. A length of 8 gives
    // entries at 2 and 5; with 7, the incomplete second one is left out.
    for (unsigned long k = 2; k + 2 < length; k += 3) {
        const auto code = platform::ReadU16BE(answer + k);
        // A zero code is an empty entry and must not match a trigger.
        if (code == 0) continue;
        for (const CCtrlDtcRecord& rec : *m_pDtcRecords) {
            if (rec.m_Trigger.m_nEnabled && rec.m_Trigger.Matches(code, answer[k + 2])) return true;
        }
    }
    return false;
}

// The DTC count and code positions refer to the first response, whichever block that is.
CDataListLogic::ANSWER_VALUES CDataListLogic::FirstAnswer() const {
    ANSWER_VALUES first;
    if (m_Responses.empty()) return first;
    unsigned h = 0;
    unsigned length = 0;
    if (ParseHeader(&m_Responses[0], &h, &length)) {
        first.pData = m_Responses[0].Data + h;
        first.nLength = length;
    }
    return first;
}

bool CDataListLogic::ANSWER_VALUES::Holds(int pos, int bytes) const {
    // Positions count from after the two leading bytes: two bytes at position 3 need a length of
    // 7. The sign is tested before the cast, so -1 for an absent position is refused.
    return pData != nullptr && pos >= 0 && static_cast<unsigned>(pos) + 2 + bytes <= nLength;
}

bool CDataListLogic::DtcCountChanged(std::uint32_t count) {
    if (m_nTriggerType != TRIGGER_TYPE_ANY_DTC || m_nPostTriggerCounter != 0) return false;
    if (m_Buffers[0].GetTotal() == 0) {
        // The count at the first sample is the reference. A later count that is higher or lower
        // fires the trigger.
        m_nFirstDtcCount = static_cast<std::uint8_t>(count);
        return false;
    }
    return count != m_nFirstDtcCount;
}

void CDataListLogic::CollectObdAnswers() {
    m_ObdAnswers.clear();
    if (!m_bObdEcus || m_Requests.empty()) return;
    // The protocol of the first request decides how all the answers of the cycle are parsed.
    const ObdBus bus = ObdBusOfProtocol(m_Requests.front().ProtocolID);
    OBD_ANSWER answer;
    for (int r = 0; r < m_nItemRequestCount && r < static_cast<int>(m_Responses.size()); ++r) {
        if (r != m_nDtcRequestIndex && ParseObdAnswer(m_Responses[static_cast<std::size_t>(r)], bus, &answer))
            m_ObdAnswers.push_back(answer);
    }
    // Further ECUs answering the same request arrive here, outside the response slots.
    for (const PASSTHRU_MSG& msg : m_ObdMore)
        if (ParseObdAnswer(msg, bus, &answer)) m_ObdAnswers.push_back(answer);
}

const std::uint8_t* CDataListLogic::ObdItemValue(const CCtrlDataListItem& item) const {
    // Matching the ECU as well as the PID keeps apart the answers of several ECUs to one request.
    const OBD_ANSWER* answer = FindObdPidAnswer(m_ObdAnswers, item.m_nObdEcu, item.m_Request.params[0]);
    // An answer too short for the value is no reading of it.
    if (answer == nullptr || std::uint64_t{item.m_nByteOffset} + 2 + item.m_nLength > answer->data.size())
        return nullptr;
    return answer->data.data() + 2 + item.m_nByteOffset;
}

// Finds each item's bytes without changing any item. The pointers lead into the responses or
// m_ObdAnswers and hold only until those are refilled.
bool CDataListLogic::LocateItemValues(const std::vector<CCtrlDataListItem>& items) {
    m_ItemSources.resize(items.size());
    CollectObdAnswers();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CCtrlDataListItem& item = items[i];
        m_ItemSources[i] = nullptr;
        // The null source left here tells TakeItemValues to pass over the item.
        if (!ValidLength(item)) continue;
        if (item.m_nObdEcu != 0 && m_bObdEcus) {
            m_ItemSources[i] = ObdItemValue(item);
            if (m_ItemSources[i] == nullptr) return false;
            continue;
        }
        unsigned h = 0;
        unsigned l = 0;
        const PASSTHRU_MSG* msg = FindItemResponse(item.m_Request.params[0], &h, &l);
        if (msg == nullptr) return false;
        // An offset of 2 and a length of 2 need at least 6 bytes. The sum is formed in 64 bits so
        // that a large offset cannot wrap and pass the test.
        if (std::uint64_t{item.m_nByteOffset} + 2 + item.m_nLength > l) return false;
        m_ItemSources[i] = msg->Data + h + 2 + item.m_nByteOffset;
    }
    return true;
}

// Copies the located bytes into the items and steps their triggers. One fired OR item is enough;
// AND items must all be fired in the same sample, so two of three are not.
bool CDataListLogic::TakeItemValues(std::vector<CCtrlDataListItem>& items) {
    const bool firstSample = m_Buffers[0].GetTotal() == 0;
    bool orFired = false;
    int andItems = 0;
    int andTriggered = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        CCtrlDataListItem& item = items[i];
        if (m_ItemSources[i] == nullptr) continue;
        std::memcpy(item.m_RawBytes, m_ItemSources[i], item.m_nLength);
        // The raw bytes are already copied here, so a disabled trigger or a forced one never holds
        // back the reading.
        if (!item.m_Trigger.m_nEnabled || m_nForcedTriggerSample != 0) continue;
        std::uint32_t value = 0;
        // A reading that matches no state leaves the trigger as it stood.
        if (!TriggerReading(item, &value)) continue;
        StepItemTrigger(item, value, firstSample);
        if (item.m_Trigger.m_nCombination == TRIGGER_COMBINE_AND) {
            ++andItems;
            if (item.m_nTriggerFired) ++andTriggered;
        } else if (item.m_nTriggerFired) {
            orFired = true;
        }
    }
    // Without the count test, a list with no AND items would compare 0 with 0 and fire.
    return orFired || (andItems > 0 && andTriggered == andItems);
}

// The trigger sample counts as the first. With a post-trigger count of 3, the second sample after
// it gets the end flag; with 1, the trigger sample carries both flags. Later triggers are ignored
// while the count runs.
std::uint32_t CDataListLogic::CountPostTrigger(bool fired) {
    std::uint32_t flags = 0;
    if (m_nPostTriggerCounter != 0) {
        ++m_nPostTriggerCounter;
    } else if (fired) {
        m_nPostTriggerCounter = 1;
        flags |= SAMPLE_FLAG_TRIGGER;
    }
    if (m_nPostTriggerCounter != 0 && m_nPostTriggerCounter >= m_nPostTriggerCount)
        flags |= SAMPLE_FLAG_POST_COUNT;
    return flags;
}

void CDataListLogic::ReadDtcSummary(const ANSWER_VALUES& first, std::uint32_t count,
                                    SAMPLE_INFO* info) const {
    info->nDtcCount = m_nDtcCountPos >= 0 ? count : 0;
    // A code takes two bytes; lengths from 3 up add a status byte, which must then be present as
    // well.
    const int statusBytes = m_nDtcCodeLength >= 3 ? 3 : 2;
    for (int c = 0; c < 2; ++c) {
        const int p = m_DtcCodePos[c];
        // An absent position or a short answer leaves that code in the sample as it was
        // initialised.
        if (!first.Holds(p, statusBytes)) continue;
        info->wDtc[c] = platform::ReadU16BE(first.pData + p + 2);
        info->bStatus[c] = m_nDtcCodeLength >= 3 ? first.pData[p + 4] : 0;
    }
}

// Combines the manual, DTC, count and item triggers, then appends one sample. Returns 0, or an
// error when an item's value is missing, in which case nothing is appended.
std::uint32_t CDataListLogic::DecodeResponses() {
    bool fired = m_bManualTrigger;
    unsigned long dtcLength = 0;
    const std::uint8_t* dtc = DtcAnswer(&dtcLength);
    std::uint32_t count = dtc != nullptr ? dtc[1] : 0;
    if (dtc != nullptr && m_nPostTriggerCounter == 0 && !fired) fired = DtcTriggerMatches(dtc, dtcLength);

    const ANSWER_VALUES first = FirstAnswer();
    // A count delivered by an item takes precedence over the one from the DTC answer.
    if (first.Holds(m_nDtcCountPos, 1)) count = first.pData[m_nDtcCountPos + 2];
    if (!fired) fired = DtcCountChanged(count);

    std::vector<CCtrlDataListItem>& items = m_pItems ? *m_pItems : m_NoItems;
    // Every value is checked before any is taken, so a short answer leaves no half-new reading.
    if (!LocateItemValues(items)) return DL_ERR_MISSING_VALUE;
    // Called even when a trigger has already fired, because it also copies the new values that
    // Append stores.
    if (TakeItemValues(items)) fired = true;

    SAMPLE_INFO info;
    info.nFlags |= CountPostTrigger(fired);
    ReadDtcSummary(first, count, &info);
    // Comes last: the first-sample tests in DtcCountChanged and TakeItemValues depend on the total
    // before this sample.
    m_Buffers[0].Append(items, info);
    return 0;
}

void CDataListLogic::StartSampling() {
    m_nPostTriggerCounter = 0;
    m_nForcedTriggerSample = 0;
    m_bManualTrigger = false;
    m_Cursors[0].SetTimeOffset(0);
    m_Buffers[0].Reset();
    ++m_nRunCount;
    m_nUnshownSample = SAMPLE_NONE;  // its number belongs to the old run
    // An outstanding transaction still uses the request and response vectors, so rebuilding has to
    // wait. OnTransactionDone calls this method again when the reply arrives.
    if (m_Host.IsWaitingReply()) {
        m_bRestartPending = true;
        return;
    }
    // Rebuilt for every run because the trigger type decides whether a DTC request is included.
    BuildRequests(nullptr, 0);
    m_Buffers[0].SetName(ItemText("IDL_FILENAME_SAMPLING_DATA"));
    SendCycle();
}

// Returns the first item with this id, or null if there is none. The pointer leads into the
// attached vector and is lost when that vector reallocates.
CCtrlDataListItem* CDataListLogic::FindItem(std::uint32_t id) {
    if (m_pItems == nullptr) return nullptr;
    for (CCtrlDataListItem& item : *m_pItems) {
        if (item.m_nItemId == id) return &item;
    }
    return nullptr;
}

const CCtrlDataListItem* CDataListLogic::FindItem(std::uint32_t id) const {
    // Casting const away is harmless here because the search changes nothing and the result is
    // returned as const.
    return const_cast<CDataListLogic*>(this)->FindItem(id);
}
