/*
 * Polls a control unit for a stored freeze frame and turns the answers into table rows, columns
 * and texts. Attach checks the record, lays out the columns and builds the requests; OnActivate
 * posts the first transaction, and each good reply is decoded, shown and followed by the next
 * post. Two paths share this loop: a direct one with one request per moment, and an OBD one that
 * reads in steps and learns its frames and rows from the answers. One transaction object is reused
 * throughout, so its buffers may be rebuilt only while no reply is out. The table then asks for
 * its texts through GetItemInfo, which relies on m_bHasDtc to tell real values from leftovers.
 */
#include "screens/freezeframe/freeze_frame_logic.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/comm/request_builder.h"
#include "core/comm/result_code.h"
#include "platform/archive.h"
#include "platform/byte_order.h"

namespace {

constexpr std::uint32_t kColumnNarrow = 0x8000;
constexpr std::uint32_t kColumnName = 0x1;
constexpr std::uint32_t kColumnUnit = 0x4;
// Combined with a multiple of 0x100 in the table below, so the value column's index sits above the
// low byte: 0x80 + 0x300 marks the fourth.
constexpr std::uint32_t kColumnState = 0x80;
// A status with neither bit set counts as no DTC. The same value replaces the status byte for
// records flagged as always present.
constexpr std::uint8_t kDtcPresentBits = 0x60;
// Item flag: the raw value is two's complement and needs its top bit flipped before it is stored.
constexpr std::uint32_t kSignedItem = 0x80000;
// The status that the DTC texts of a generic OBD-II stored code are asked with.
constexpr std::uint8_t kObdStoredStatus = OBD_SID_STORED_DTC | 0x40;

// A null label matches nothing, not even another null.
bool SameKey(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

// The order is fixed: item first, sixteen value columns, unit last. Saved widths are kept by these
// positions, so moving an entry would give old settings to the wrong column. A negative width
// counts characters, not pixels.
const FF_COLUMN kFfColumns[kFfColumnEntries] = {
    {"IDL_RES_DL_COMUMN_ITEM", 0, -40, kColumnNarrow | kColumnName},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x000},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x100},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x200},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x300},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x400},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x500},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x600},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x700},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x800},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0x900},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0xA00},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0xB00},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0xC00},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0xD00},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0xE00},
    {"IDL_RES_DL_COMUMN_VALUE", 2, -10, kColumnState + 0xF00},
    {"IDL_RES_DL_COMUMN_UNIT", 0, -10, kColumnUnit},
};

// SetKeys passes the array position as the key number, so entry 0 is F1 and entry 11 is F12.
const FUNCKEY_DEF kFfFuncKeys[kFuncKeyCount] = {
    {true, "IDL_RES_FUNCKEY_HELP"}, {false, "IDL_RES_FUNCKEY_F2"},   {false, "IDL_RES_FUNCKEY_F3"},
    {false, "IDL_RES_FUNCKEY_F4"},  {false, "IDL_RES_FUNCKEY_F5"},   {false, "IDL_RES_FUNCKEY_F6"},
    {false, "IDL_RES_FUNCKEY_F7"},  {true, "IDL_RES_FUNCKEY_PRINT"}, {false, "IDL_RES_FUNCKEY_F9"},
    {true, "IDL_RES_FUNCKEY_SI"},   {false, "IDL_RES_FUNCKEY_F11"},  {true, "IDL_RES_FUNCKEY_EXIT"},
};

// Widths of zero or more are pixels and stay as they are. With 7 pixels a character, -10 gives 70:
// a 60 pixel title keeps -10, while a 95 pixel title returns 95. The product is taken in 64 bits
// so that it cannot overflow.
std::int32_t FitColumnToTitle(std::int32_t width, std::int32_t charWidth, std::int32_t titleWidth) {
    if (width >= 0) return width;
    // The moments' names are longer than their values: a title is never cut.
    return std::int64_t{-width} * charWidth >= titleWidth ? width : titleWidth;
}

CFreezeFrameLogic::CFreezeFrameLogic(IDiagScreenHost& host, IFreezeFrameView& view)
    : m_Host(host), m_View(view) {
    m_Transaction.Reserved = 2;
    // These defaults hold until LoadSettings or OnColumnWidth replaces them.
    for (int i = 0; i < kFfColumnEntries; ++i) m_Widths[static_cast<std::size_t>(i)] = kFfColumns[i].width;
}

// Keeps both pointers without copying, so the record and the items must outlive their use here. It
// returns false before any request is built, so a caller must not start polling then.
bool CFreezeFrameLogic::Attach(const DB_FUNC_FREEZEFRAME* record, std::vector<CCtrlFreezeFrameItem>* items,
                               std::uint32_t availableItems) {
    m_pRecord = record;
    m_pItems = items;
    if (record == nullptr || items == nullptr) return false;
    // Both lists end at the first null label or at their maximum, whichever comes first.
    m_nFrames = 0;
    while (m_nFrames < kFfMaxFrames && record->frames[m_nFrames].label != nullptr) ++m_nFrames;
    m_nMoments = 0;
    while (m_nMoments < kFfMaxMoments && record->moments[m_nMoments].label != nullptr) ++m_nMoments;
    // Without moments there is nothing to ask; a transaction of no messages
    // would be answered with nothing to read.
    if (m_nFrames == 0 || m_nMoments == 0) return false;
    // The first frame's request code alone decides between the OBD and the direct path.
    m_bObd = record->frames[0].request.code == REQ_OBD_FREEZE_FRAME;
    // A local id is the frame's base plus the moment's code and must fit one byte. Base 0xF0 with
    // code 0x10 makes 0x100, which RequestLocalId would cut to 0x00, so such a record is refused.
    for (int f = 0; f < m_nFrames && !m_bObd; ++f)
        for (int j = 0; j < m_nMoments; ++j)
            if (std::uint32_t{record->frames[f].request.params[0]} + record->moments[j].code > 0xFF)
                return false;

    m_Columns.clear();
    m_Columns.push_back({0, kFfColumns[0].key});
    for (int j = 0; j < m_nMoments; ++j) {
        // Moments with the same label share a column. Labels A, B, A map to value columns 0, 1, 0,
        // and m_Columns becomes item, A, B, unit.
        int shared = -1;
        for (int k = 0; k < j; ++k)
            if (SameKey(record->moments[k].label, record->moments[j].label))
                shared = m_MomentColumns[static_cast<std::size_t>(k)];
        if (shared < 0) {
            shared = static_cast<int>(m_Columns.size()) - 1;
            m_Columns.push_back({shared + 1, record->moments[j].label});
        }
        m_MomentColumns[static_cast<std::size_t>(j)] = shared;
    }
    m_Columns.push_back({kFfUnitEntry, kFfColumns[kFfUnitEntry].key});

    // Leaves out the item and unit columns: four columns in all mean two for values.
    const std::uint32_t valueColumns = static_cast<std::uint32_t>(m_Columns.size()) - 2;
    m_bAvailable0 = (availableItems & 1) != 0;
    m_Shown.clear();
    // Hidden items get their value count too; m_Shown holds positions in the list, and only items
    // that need availability bit 0 can be left out here.
    for (std::size_t i = 0; i < items->size(); ++i) {
        CCtrlFreezeFrameItem& item = (*items)[i];
        item.m_nValueCount = valueColumns;
        if ((item.m_nFlags & kFfItemNeedsAvailable0) != 0 && !m_bAvailable0) continue;
        m_Shown.push_back(static_cast<int>(i));
    }
    if (m_bObd) {
        // The frames are the ECUs that answer, and the rows the PIDs a frame names: both are
        // known after the first read.
        m_Shown.clear();
        // With no frames yet, OnFrameChosen and FrameLabel turn down any index until the first
        // read has filled the list.
        m_nFrames = 0;
        m_ObdLabels.clear();
        // One bit per PID, so items that share a PID ask for it once. PID 0 marks an item without
        // one.
        std::bitset<256> wanted;
        for (const CCtrlFreezeFrameItem& item : *items)
            if (item.m_nObdPid != 0) wanted.set(item.m_nObdPid);
        m_ObdReader.SetWanted(wanted);
        m_ObdReader.Restart();
        BuildRequests();
        return true;
    }
    // The transaction points into these vectors, so they are sized before their addresses are
    // taken and are not resized on this path afterwards.
    m_Requests.assign(static_cast<std::size_t>(m_nMoments), PASSTHRU_MSG{});
    m_Responses.assign(static_cast<std::size_t>(m_nMoments), PASSTHRU_MSG{});
    m_Transaction.MsgCount = static_cast<std::uint32_t>(m_nMoments);
    m_Transaction.Requests = m_Requests.data();
    m_Transaction.Responses = m_Responses.data();
    BuildRequests();
    return true;
}

// Returns 0 without a record or for a moment out of range. Decode uses the same sum to match
// answers, so requests and answers cannot drift apart.
std::uint8_t CFreezeFrameLogic::RequestLocalId(int moment) const {
    if (m_pRecord == nullptr || moment < 0 || moment >= m_nMoments) return 0;
    return static_cast<std::uint8_t>(m_pRecord->frames[m_nFrame].request.params[0] +
                                     m_pRecord->moments[moment].code);
}

// Also clears m_bNoDtcShown, so a newly chosen frame can report that it is empty. The OBD poll
// calls BuildObdRequests directly to keep that flag from one round to the next.
void CFreezeFrameLogic::BuildRequests() {
    if (m_bObd) {
        BuildObdRequests();
        m_bNoDtcShown = false;
        return;
    }
    for (int j = 0; j < m_nMoments; ++j) {
        // The block is a copy, so the base id in the record stays as it was for the next moment.
        DB_REQUEST block = m_pRecord->frames[m_nFrame].request;
        block.params[0] = RequestLocalId(j);
        m_Host.BuildRequest(&m_Requests[static_cast<std::size_t>(j)], block);
    }
    m_bNoDtcShown = false;
}

void CFreezeFrameLogic::SetKeys() {
    for (int i = 0; i < kFuncKeyCount; ++i) m_Host.SetFuncKey(i, kFfFuncKeys[i]);
}

// Callers must make sure no reply is out: they ask IsWaitingReply first or run from the completion
// of the last transaction.
void CFreezeFrameLogic::Post() {
    if (m_pRecord == nullptr || m_Host.IsLeaving()) return;
    m_Host.PostTransaction(&m_Transaction);
}

void CFreezeFrameLogic::OnActivate() {
    SetKeys();
    // An error already pending leaves the screen before anything is sent.
    if (m_Host.GetLastError() != 0) {
        m_Host.ChangeForm(0);
        return;
    }
    m_wDtcCode = 0;
    m_nDtcStatus = 0;
    // The records may be posted once only: a reply still out continues the loop.
    if (!m_Host.IsWaitingReply()) Post();
}

// Takes the DTC from the first moment's answer only. Counted from the header's end, byte 1 is the
// local id, bytes 2 and 3 the code with the high byte first, and byte 4 the status, hence the
// minimum of five.
void CFreezeFrameLogic::ReadDtc() {
    const PASSTHRU_MSG& first = m_Responses[0];
    unsigned header = 0, data = 0;
    m_bHasDtc = false;
    m_CodeText.clear();
    m_Description.clear();
    // An answer too short to carry the frame's DTC holds none.
    if (!ParseHeader(&first, &header, &data) || data < 5) {
        m_wDtcCode = 0;
        m_nDtcStatus = 0;
        return;
    }
    m_wDtcCode = platform::ReadU16BE(first.Data + header + 2);
    m_nDtcStatus =
        (m_pRecord->flags & DB_FF_FUNC_DTC_ALWAYS_PRESENT) != 0 ? kDtcPresentBits : first.Data[header + 4];
    // Codes 0 and 0xFFFF mean no DTC. A status of 0x40 passes the last test, 0x10 does not.
    if (m_wDtcCode == 0 || m_wDtcCode == 0xFFFF || (m_nDtcStatus & kDtcPresentBits) == 0) return;
    const DTC_TEXT text = m_Host.GetDtcText(m_wDtcCode, m_nDtcStatus);
    if (text.Code.empty()) return;
    m_CodeText = text.Code + text.Suffix;
    m_Description = text.Description;
    m_bHasDtc = true;
    // Once a code has been seen, a later loss of it is reported again.
    m_bNoDtcShown = false;
}

// Matches an answer to moments by its local id, not by its place in the transaction, then stores
// the raw value of each item whose group those moments carry.
void CFreezeFrameLogic::Decode(const PASSTHRU_MSG& answer) {
    unsigned header = 0, data = 0;
    if (!ParseHeader(&answer, &header, &data) || data < 2) return;
    const std::uint8_t lid = answer.Data[header + 1];
    // One bit per item group, as several moments may use the same local id for different groups.
    std::uint32_t groups = 0;
    for (int j = 0; j < m_nMoments; ++j)
        if (RequestLocalId(j) == lid) groups |= 1u << (m_pRecord->moments[j].itemGroup & kFfItemGroupMask);
    const unsigned end = header + data;
    for (CCtrlFreezeFrameItem& item : *m_pItems) {
        const std::uint32_t group = item.m_nFlags & kFfItemGroupMask;
        if ((groups & (1u << group)) == 0) continue;
        const std::uint32_t length = item.m_nLength;
        if (length < 1 || length > 4) continue;
        // The item's offset counts from the byte after the local id. The sum is made in 64 bits so
        // that a large offset cannot wrap and pass the check below; an item reaching past the end
        // keeps its previous value.
        const std::uint64_t at = std::uint64_t{header} + 2 + item.m_nByteOffset;
        if (at + length > end) continue;
        // For a signed item of two bytes, -2 arrives as 0xFFFE and becomes 0x7FFE, while 0 becomes
        // 0x8000, so raw values sort in the order of the numbers.
        std::uint32_t raw = platform::ReadBigEndian(answer.Data + at, length);
        // Two's complement to the offset binary the item conversion expects.
        if ((item.m_nFlags & kSignedItem) != 0) raw ^= 1u << (8 * length - 1);
        // The first moment with this local id and group decides the column.
        for (int j = 0; j < m_nMoments; ++j) {
            if (RequestLocalId(j) != lid || (m_pRecord->moments[j].itemGroup & kFfItemGroupMask) != group)
                continue;
            item.m_Values[m_MomentColumns[static_cast<std::size_t>(j)]] = raw;
            break;
        }
    }
}

// Each reply that is handled leads to one new post, which keeps the loop alive. A reply that comes
// during printing is dropped and EndPrinting starts the loop again; a failed one is reported and
// ends the loop.
void CFreezeFrameLogic::OnTransactionDone(PT_TRANSACTION*, std::uint32_t status) {
    if (m_Host.CheckPendingClose() || m_bPrinting) return;
    if (status != 0) {
        ReportScreenFailure(m_Host, status);
        return;
    }
    if (m_bObd) {
        OnObdTransaction();
        return;
    }
    // The frame was changed while this reply was out, so its values belong to the old frame and
    // must not be shown.
    if (m_bFrameChanged) {
        m_bFrameChanged = false;
        BuildRequests();
        Post();
        return;
    }
    // ReadDtc comes first because it sets m_bHasDtc. Values are decoded even without a DTC, but
    // GetItemInfo hides them then.
    ReadDtc();
    for (const PASSTHRU_MSG& answer : m_Responses) Decode(answer);
    // Only the case with a DTC posts here; the other posts in NoFrameThenPoll, so the transaction
    // is never sent twice.
    if (m_bHasDtc) Post();
    m_View.RefreshTable(1);
    m_nSampleValue = 1;
    m_View.SetDtcTexts(m_bHasDtc ? m_CodeText : std::string(), m_bHasDtc ? m_Description : std::string());
    if (m_bHasDtc) return;
    NoFrameThenPoll();
}

// Shows the message once per absence and goes on polling, so a frame stored later still appears.
// IsLeaving is asked again after each message, so a screen on its way out neither posts nor
// changes form a second time.
void CFreezeFrameLogic::NoFrameThenPoll() {
    if (!m_bNoDtcShown) {
        m_bNoDtcShown = true;
        m_Host.ShowError(ERR_APP_NO_FREEZE_FRAME);
    }
    if (m_Host.IsLeaving()) return;
    if (m_Host.GetLastError() != 0) {
        m_Host.ShowError(m_Host.GetLastError());
        if (!m_Host.IsLeaving()) m_Host.ChangeForm(0);
        return;
    }
    Post();
}

// Choosing the current frame again does nothing. The direct path must read anew, while the OBD
// path already holds the data.
void CFreezeFrameLogic::OnFrameChosen(int index) {
    if (index < 0 || index >= m_nFrames || index == m_nFrame) return;
    if (m_bObd) {
        // Every ECU's frame came with the last read: the choice only shows another.
        m_nFrame = index;
        m_bNoDtcShown = false;
        ShowObdFrame();
        m_View.RefreshTable(1);
        return;
    }
    m_nFrame = index;
    m_bFrameChanged = true;
    // The old frame's values are not the new frame's.
    m_bHasDtc = false;
    m_View.SetDtcTexts(std::string(), std::string());
    m_View.RefreshTable(0);
    m_nSampleValue = 0;
    // With a reply still out the requests must stay untouched: m_bFrameChanged remains set and
    // OnTransactionDone rebuilds them. Otherwise the new frame is asked for at once.
    if (!m_Host.IsWaitingReply()) {
        m_bFrameChanged = false;
        BuildRequests();
        Post();
    }
}

// If a direct frame change is still flagged, the reply to this post is dropped and the new frame
// is read after it.
void CFreezeFrameLogic::EndPrinting() {
    m_bPrinting = false;
    if (!m_Host.IsWaitingReply()) Post();
}

// Returns an empty pair when there is no DTC to print.
std::pair<std::string, std::string> CFreezeFrameLogic::PrintDtcLine() const {
    if (!m_bHasDtc || m_pRecord == nullptr) return {};
    return {FrameLabel(m_nFrame), m_CodeText + " " + m_Description};
}

// The result points into the item list and is null for an unknown id.
CCtrlFreezeFrameItem* CFreezeFrameLogic::FindItem(std::uint32_t itemId) const {
    if (m_pItems == nullptr) return nullptr;
    for (CCtrlFreezeFrameItem& item : *m_pItems)
        if (item.m_nItemId == itemId) return &item;
    return nullptr;
}

// The column counts value columns from 0, without the item column in front.
bool CFreezeFrameLogic::GroupShownInColumn(std::uint32_t group, int column) const {
    for (int j = 0; j < m_nMoments; ++j)
        if ((m_pRecord->moments[j].itemGroup & kFfItemGroupMask) == group &&
            m_MomentColumns[static_cast<std::size_t>(j)] == column)
            return true;
    return false;
}

int CFreezeFrameLogic::GetSampleValue(std::uint32_t* raw) const {
    if (raw) *raw = m_nSampleValue;
    return 0;
}

// Returns 0 on success and 1 for a null info or an unknown item. The texts live in members so that
// the pointers stay valid until the next call.
int CFreezeFrameLogic::GetItemInfo(std::uint32_t itemId, std::uint32_t mask, ITEM_INFO* info) {
    if (info == nullptr) return 1;
    m_InfoText.clear();
    m_InfoUnit.clear();
    for (std::string& s : m_InfoColumns) s.clear();
    // Must run after the last change to the texts, as assigning to a string can move its buffer
    // and leave the pointers stale.
    auto fill = [&] {
        if (mask & ITEM_INFO_VALUE_TEXT) info->valueText = m_InfoText.c_str();
        if (mask & ITEM_INFO_UNIT_TEXT) info->unitText = m_InfoUnit.c_str();
        if (mask & ITEM_INFO_STATE_TEXTS)
            for (std::size_t k = 0; k < m_InfoColumns.size(); ++k)
                info->stateTexts[k] = m_InfoColumns[k].c_str();
    };
    if (itemId == 0) {
        if (mask & ITEM_INFO_VALUE) info->value = 0;
        fill();
        return 0;
    }
    CCtrlFreezeFrameItem* item = FindItem(itemId);
    if (item == nullptr || m_pRecord == nullptr) return 1;
    // Without a DTC, or when the OBD frame lacks this item's bytes, the stored values may be from
    // an earlier frame. A placeholder is shown instead, with the item's own unit.
    if (!m_bHasDtc || (m_bObd && !ObdItemHasValue(*item))) {
        if (mask & ITEM_INFO_VALUE) info->value = 0;
        m_InfoText = kFfNoValue;
        m_InfoUnit.assign(item->m_szUnit, strnlen(item->m_szUnit, sizeof item->m_szUnit));
        for (std::string& s : m_InfoColumns) s = kFfNoValue;
        fill();
        return 0;
    }
    // Decoding stores only raw numbers, so the texts are asked for here, before the fields below
    // are read.
    item->FillColumnTexts();
    if (mask & ITEM_INFO_VALUE) info->value = item->m_dLastValue;
    // The length is bounded by the array, so a text that fills it without a terminator is not read
    // past its end.
    m_InfoText.assign(item->m_szLastValue, strnlen(item->m_szLastValue, sizeof item->m_szLastValue));
    m_InfoUnit.assign(item->m_szLastUnit, strnlen(item->m_szLastUnit, sizeof item->m_szLastUnit));
    const std::uint32_t group = item->m_nFlags & kFfItemGroupMask;
    // A group read only at the moment of column 1 shows its value there and the placeholder in the
    // other columns.
    for (std::size_t k = 0; k < m_InfoColumns.size(); ++k) {
        if (GroupShownInColumn(group, static_cast<int>(k)))
            m_InfoColumns[k].assign(item->m_ColumnTexts[k],
                                    strnlen(item->m_ColumnTexts[k], sizeof item->m_ColumnTexts[k]));
        else
            m_InfoColumns[k] = kFfNoValue;
    }
    fill();
    return 0;
}

int CFreezeFrameLogic::ValueToRaw(std::uint32_t itemId, double value, std::uint32_t* raw) const {
    const CCtrlFreezeFrameItem* item = FindItem(itemId);
    if (item == nullptr) return 1;
    return item->ToRaw(value, raw) ? 0 : 1;
}

// Whole items change places while m_Shown keeps its positions, so a position shown before now
// gives the other item. Nothing changes if either id is unknown.
int CFreezeFrameLogic::SwapItems(std::uint32_t itemId1, std::uint32_t itemId2) {
    CCtrlFreezeFrameItem* a = FindItem(itemId1);
    CCtrlFreezeFrameItem* b = FindItem(itemId2);
    if (a == nullptr || b == nullptr) return 1;
    const CCtrlFreezeFrameItem copy = *a;
    *a = *b;
    *b = copy;
    return 0;
}

// The unit column is last on screen but has a fixed slot in m_Widths, whatever the number of value
// columns. With four columns, 3 goes to that slot, 0 to 2 to their own, and 4 returns 1.
int CFreezeFrameLogic::OnColumnWidth(int column, int width) {
    const int count = static_cast<int>(m_Columns.size());
    if (column == count - 1) {
        m_Widths[kFfUnitEntry] = width;
        return 0;
    }
    if (column < 0 || column > count - 2) return 1;
    m_Widths[static_cast<std::size_t>(column)] = width;
    return 0;
}

void CFreezeFrameLogic::SaveSettings(platform::CArchiveWriter& ar) const {
    for (std::int32_t w : m_Widths) ar.WriteI32(w);
}

// Reads the widths in the order SaveSettings wrote them. They go to a local array first, so an
// exception halfway leaves the current widths whole. An empty scale function is allowed.
void CFreezeFrameLogic::LoadSettings(platform::CArchiveReader& ar, const std::function<void(int&)>& scale) {
    std::array<std::int32_t, kFfColumnEntries> widths{};
    for (std::int32_t& w : widths) {
        int v = ar.ReadI32();
        if (scale) scale(v);
        w = v;
    }
    m_Widths = widths;
}

std::string CFreezeFrameLogic::FrameLabel(int index) const {
    if (index < 0 || index >= m_nFrames || m_pRecord == nullptr) return {};
    if (m_bObd) return m_ObdLabels[static_cast<std::size_t>(index)];
    return m_Host.LookupText(m_pRecord->frames[index].label);
}

// The number of PIDs differs between steps, so the vectors are refilled and the transaction gets
// their new addresses. This must not run while a reply is out.
void CFreezeFrameLogic::BuildObdRequests() {
    const std::vector<std::uint8_t>& pids = m_ObdReader.StepPids();
    m_Requests.assign(pids.size(), PASSTHRU_MSG{});
    m_Responses.assign(pids.size(), PASSTHRU_MSG{});
    for (std::size_t i = 0; i < pids.size(); ++i) {
        DB_REQUEST block{};
        block.code = REQ_OBD_FREEZE_FRAME;
        block.params[0] = pids[i];
        m_Host.BuildRequest(&m_Requests[i], block);
    }
    // The bus kind comes from a built request, and the answers are parsed with it.
    if (!m_Requests.empty()) m_ObdBus = ObdBusOfProtocol(m_Requests[0].ProtocolID);
    m_ObdMore.clear();
    m_Transaction.MsgCount = static_cast<std::uint32_t>(pids.size());
    m_Transaction.Requests = m_Requests.data();
    m_Transaction.Responses = m_Responses.data();
    // Answers beyond one per request are collected here, as several ECUs may reply to the same
    // PID.
    m_Transaction.MoreAnswers = &m_ObdMore;
}

// Gathers the answers of one step and, while the reader wants more, posts the next step without
// touching the display. Parsing comes first because BuildObdRequests clears the buffers.
void CFreezeFrameLogic::OnObdTransaction() {
    std::vector<OBD_ANSWER> answers;
    OBD_ANSWER answer;
    for (std::uint32_t i = 0; i < m_Transaction.MsgCount; ++i)
        if (ParseObdAnswer(m_Responses[i], m_ObdBus, &answer)) answers.push_back(answer);
    for (const PASSTHRU_MSG& more : m_ObdMore)
        if (ParseObdAnswer(more, m_ObdBus, &answer)) answers.push_back(answer);
    if (!m_ObdReader.Take(answers)) {
        BuildObdRequests();
        Post();
        return;
    }
    const std::vector<OBD_FREEZE_FRAME>& frames = m_ObdReader.Frames();
    std::vector<std::string> labels;
    const std::string frameText = m_Host.LookupText(m_pRecord->frames[0].label);
    for (const OBD_FREEZE_FRAME& f : frames)
        labels.push_back(frameText + " (" + ObdEcuLabel(m_ObdBus, f.nEcu) + ")");
    // The labels are handed over only when the set of ECUs changes, so an ordinary poll leaves the
    // user's choice alone. If the list shrinks below the chosen index, the first frame is taken.
    if (labels != m_ObdLabels) {
        const bool first = m_ObdLabels.empty();
        m_ObdLabels = labels;
        m_nFrames = static_cast<int>(labels.size());
        if (m_nFrame >= m_nFrames) m_nFrame = 0;
        // The first read opens on the first ECU that stored a frame.
        for (int f = 0; first && f < m_nFrames; ++f)
            if (frames[static_cast<std::size_t>(f)].wDtc != 0) {
                m_nFrame = f;
                break;
            }
        m_View.SetFrameLabels(m_ObdLabels, m_nFrame);
    }
    ShowObdFrame();
    m_View.RefreshTable(1);
    m_nSampleValue = 1;
    // The next round is prepared before the branch, so both ways of posting below send fresh
    // requests.
    m_ObdReader.Restart();
    BuildObdRequests();
    if (m_bHasDtc)
        Post();
    else
        NoFrameThenPoll();
}

// A row is shown when the chosen frame lists the item's PID. A frame without a DTC, or an index
// outside the list, gives no rows.
void CFreezeFrameLogic::ShowObdRows() {
    const std::vector<OBD_FREEZE_FRAME>& frames = m_ObdReader.Frames();
    std::vector<int> shown;
    if (m_nFrame >= 0 && static_cast<std::size_t>(m_nFrame) < frames.size()) {
        const OBD_FREEZE_FRAME& frame = frames[static_cast<std::size_t>(m_nFrame)];
        for (std::size_t i = 0; frame.wDtc != 0 && i < m_pItems->size(); ++i) {
            const CCtrlFreezeFrameItem& item = (*m_pItems)[i];
            if ((item.m_nFlags & kFfItemNeedsAvailable0) != 0 && !m_bAvailable0) continue;
            if (item.m_nObdPid != 0 && frame.Pids.test(item.m_nObdPid)) shown.push_back(static_cast<int>(i));
        }
    }
    // Handed over only when they change, so a poll keeps the table's scroll position.
    if (shown == m_Shown) return;
    m_Shown = std::move(shown);
    m_View.SetRows(m_Shown);
}

// Sets m_bHasDtc only after a code text was found, so on the early returns GetItemInfo gives
// placeholders.
void CFreezeFrameLogic::ShowObdFrame() {
    ShowObdRows();
    m_bHasDtc = false;
    m_wDtcCode = 0;
    m_CodeText.clear();
    m_Description.clear();
    const std::vector<OBD_FREEZE_FRAME>& frames = m_ObdReader.Frames();
    if (m_nFrame < 0 || static_cast<std::size_t>(m_nFrame) >= frames.size()) {
        m_View.SetDtcTexts({}, m_Host.LookupText("IDL_OBD_FF_NONE"));
        return;
    }
    const OBD_FREEZE_FRAME& frame = frames[static_cast<std::size_t>(m_nFrame)];
    // A zero code leaves the text empty, so it ends in the same branch as a code without a text.
    const DTC_TEXT text = frame.wDtc != 0 ? m_Host.GetDtcText(frame.wDtc, kObdStoredStatus) : DTC_TEXT{};
    if (text.Code.empty()) {
        m_View.SetDtcTexts({}, m_Host.LookupText("IDL_OBD_FF_NONE"));
        return;
    }
    m_wDtcCode = frame.wDtc;
    m_nDtcStatus = kObdStoredStatus;
    // Codes of several ECUs are told apart by the ECU's address, as in the DTC list.
    m_CodeText = text.Code + " (" + ObdEcuLabel(m_ObdBus, frame.nEcu) + ")";
    m_Description = text.Description;
    m_bHasDtc = true;
    for (CCtrlFreezeFrameItem& item : *m_pItems) {
        // This check makes the lookup and the read below valid: the PID is present, the length is
        // 1 to 4 and the bytes lie inside the data.
        if (!ObdItemHasValue(item)) continue;
        const std::vector<std::uint8_t>& data = frame.Data.at(item.m_nObdPid);
        // With data 1A F8, offset 1 and length 1 give 0xF8; for a signed item the flip makes it
        // 0x78.
        std::uint32_t raw = platform::ReadBigEndian(data.data() + item.m_nByteOffset, item.m_nLength);
        if ((item.m_nFlags & kSignedItem) != 0) raw ^= 1u << (8 * item.m_nLength - 1);
        // An OBD frame holds one moment, so its value goes to the first value column.
        item.m_Values[0] = raw;
    }
    m_View.SetDtcTexts(m_CodeText, m_Description);
}

// Offset 1 with length 2 needs at least three data bytes. GetItemInfo and ShowObdFrame both ask
// here, so an item is filled and shown under the same condition.
bool CFreezeFrameLogic::ObdItemHasValue(const CCtrlFreezeFrameItem& item) const {
    const std::vector<OBD_FREEZE_FRAME>& frames = m_ObdReader.Frames();
    if (item.m_nObdPid == 0 || m_nFrame < 0 || static_cast<std::size_t>(m_nFrame) >= frames.size())
        return false;
    const auto& data = frames[static_cast<std::size_t>(m_nFrame)].Data;
    const auto it = data.find(item.m_nObdPid);
    if (it == data.end() || item.m_nLength < 1 || item.m_nLength > 4) return false;
    return std::uint64_t{item.m_nByteOffset} + item.m_nLength <= it->second.size();
}
