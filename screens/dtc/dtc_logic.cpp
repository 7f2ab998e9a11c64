#include "screens/dtc/dtc_logic.h"

#include <algorithm>
#include <cstring>

#include "core/comm/request_builder.h"
#include "core/text/text_format.h"
#include "platform/archive.h"
#include "platform/byte_order.h"

const DTC_CATEGORY kDtcCategories[kDtcCategoryCount] = {
    {"IDL_RES_DTCCATEGORY_CURRENT", 0x60, 0x60, 0, 0},
    {"IDL_RES_DTCCATEGORY_PAST", 0x60, 0x20, 0, 0},
    {"IDL_RES_DTCCATEGORY_PENDING", 0x60, 0x40, 0xE4, 0x80},
};

const DTC_CATEGORY kObdDtcCategories[kDtcCategoryCount] = {
    {"IDL_OBD_DTCCATEGORY_STORED", 0xFF, 0x43, 0, 0},
    {"IDL_OBD_DTCCATEGORY_PENDING", 0xFF, 0x47, 0, 0},
    {"IDL_OBD_DTCCATEGORY_PERMANENT", 0xFF, 0x4A, 0, 0},
};

const DTC_COLUMN kDtcColumns[kDtcColumnCount] = {
    {"IDL_RES_DTCCATEGORY_CODE", 0, -10, LIST_CONTENT_TEXT0},
    {"IDL_RES_DTCCOLUMN_DESCRIPT", COLUMN_WORDWRAP, -48, LIST_CONTENT_TEXT1},
};

const FUNCKEY_DEF kDtcFuncKeys[kFuncKeyCount] = {
    {true, "IDL_RES_FUNCKEY_HELP"}, {true, "IDL_RES_FUNCKEY_CLEARDTC"}, {false, "IDL_RES_FUNCKEY_F3"},
    {false, "IDL_RES_FUNCKEY_F4"},  {false, "IDL_RES_FUNCKEY_F5"},      {false, "IDL_RES_FUNCKEY_F6"},
    {false, "IDL_RES_FUNCKEY_F7"},  {true, "IDL_RES_FUNCKEY_PRINT"},    {false, "IDL_RES_FUNCKEY_F9"},
    {false, "IDL_RES_FUNCKEY_F10"}, {false, "IDL_RES_FUNCKEY_F11"},     {true, "IDL_RES_FUNCKEY_EXIT"},
};

namespace {
// The services of the three OBD-II categories, asked in this order.
constexpr std::uint32_t kObdDtcRequests[kDtcCategoryCount] = {REQ_OBD_STORED_DTC, REQ_OBD_PENDING_DTC,
                                                              REQ_OBD_PERMANENT_DTC};
// Buffer sizes of the list texts, terminator included.
constexpr std::size_t kTitleBytes = 64;
constexpr std::size_t kCountBytes = 32;
constexpr std::size_t kCodeBytes = 16;
constexpr std::size_t kDescriptionBytes = 256;
}  // namespace

std::vector<DTC_ENTRY> ReadDtcAnswer(const PASSTHRU_MSG& response) {
    std::vector<DTC_ENTRY> entries;
    unsigned header = 0;
    unsigned data = 0;
    if (!ParseHeader(&response, &header, &data)) return entries;
    // The thread joins follow-up frames behind the first and drops the
    // checksums: the whole answer is what DataSize holds, not what the first
    // frame's header announced.
    const unsigned long size = std::min<unsigned long>(response.DataSize, PASSTHRU_MSG_DATA_SIZE);
    if (size < header + 2ul) return entries;
    const unsigned count = response.Data[header + 1];
    const unsigned long whole = (size - header - 2) / 3;
    const unsigned n = static_cast<unsigned>(std::min<unsigned long>(count, whole));
    entries.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned char* r = response.Data + header + 2 + 3 * i;
        entries.push_back({platform::ReadU16BE(r), r[2]});
    }
    return entries;
}

std::vector<DTC_ENTRY> ReadObdDtcAnswers(ObdBus bus, const PASSTHRU_MSG& response,
                                         const std::vector<PASSTHRU_MSG>& more) {
    std::vector<DTC_ENTRY> entries;
    std::vector<std::uint16_t> codes;
    for (const OBD_ANSWER& answer : ObdAnswersOf(bus, response, more)) {
        if (!DecodeObdDtcs(bus, answer.data, codes)) continue;
        for (std::uint16_t code : codes) entries.push_back({code, answer.data[0], answer.nEcu});
    }
    return entries;
}

CDtcLogic::CDtcLogic(IDiagScreenHost& host, IDtcListView& list) : m_Host(host), m_List(list) {
    m_Transaction = {.MsgCount = 1, .Reserved = 1, .Requests = &m_Request, .Responses = &m_Response};
    for (int i = 0; i < kDtcColumnCount; ++i) m_Widths[i] = kDtcColumns[i].width;
}

bool CDtcLogic::Attach(const DB_FUNC_DTC* record) {
    m_pRecord = record;
    if (record == nullptr) return false;
    SetKeys();
    m_Categories.clear();
    m_bObd = record->request.code == REQ_OBD_STORED_DTC;
    for (const DTC_CATEGORY& c : m_bObd ? kObdDtcCategories : kDtcCategories)
        if (m_Host.TestOption(c.optIndex, c.optMask)) m_Categories.push_back(&c);
    return true;
}

void CDtcLogic::SetKeys() {
    for (int i = 0; i < kFuncKeyCount; ++i) m_Host.SetFuncKey(i, kDtcFuncKeys[i]);
}

void CDtcLogic::Send() {
    if (m_pRecord == nullptr) return;
    if (m_bObd) {
        DB_REQUEST block{};
        block.code = kObdDtcRequests[m_nObdStep];
        m_Host.BuildRequest(&m_Request, block);
        m_ObdBus = ObdBusOfProtocol(m_Request.ProtocolID);
        m_ObdMore.clear();
        m_Transaction.MoreAnswers = &m_ObdMore;
    } else {
        m_Host.BuildRequest(&m_Request, m_pRecord->request);
    }
    m_Host.PostTransaction(&m_Transaction);
}

void CDtcLogic::OnActivate() {
    SetKeys();
    if (m_Host.GetLastError() != 0) {
        m_Host.ChangeForm(0);
        return;
    }
    std::memset(&m_Previous, 0, sizeof m_Previous);
    m_bObdShown = false;
    // A screen taken back while its last request is still out keeps that
    // request: the record may be posted once only, and its reply polls on.
    if (!m_Host.IsWaitingReply()) Send();
}

void CDtcLogic::OnTransactionDone(PT_TRANSACTION*, std::uint32_t status) {
    if (m_Host.CheckPendingClose() || m_bPrinting) return;
    // An ECU without pending or permanent codes may leave those services unanswered.
    if (status != 0 && !(m_bObd && m_nObdStep > 0)) {
        ReportScreenFailure(m_Host, status);
        return;
    }
    if (m_bF2Pending) {
        m_bF2Pending = false;
        // After the clear the three services are asked afresh.
        m_nObdStep = 0;
        m_ObdEntries.clear();
        // A clear screen that cannot open must not stop the polling.
        if (m_pRecord != nullptr && m_Host.ChangeForm(m_pRecord->clearDtcFuncId)) return;
        Send();
        return;
    }
    if (m_bObd) return OnObdTransaction(status);
    const unsigned long size = std::min<unsigned long>(m_Response.DataSize, PASSTHRU_MSG_DATA_SIZE);
    if (size == m_Previous.DataSize && std::memcmp(m_Response.Data, m_Previous.Data, size) == 0) {
        Send();
        return;
    }
    m_Previous.DataSize = size;
    std::memcpy(m_Previous.Data, m_Response.Data, size);
    Show(ReadDtcAnswer(m_Response));
}

void CDtcLogic::Show(const std::vector<DTC_ENTRY>& entries) {
    CDtcListContent content = BuildContent(entries);
    Send();
    ++m_nRedraws;
    m_List.SetRows(static_cast<int>(content.m_Groups.size()), content.m_Groups.data());
}

void CDtcLogic::OnObdTransaction(std::uint32_t status) {
    if (status == 0) {
        const std::vector<DTC_ENTRY> found = ReadObdDtcAnswers(m_ObdBus, m_Response, m_ObdMore);
        m_ObdEntries.insert(m_ObdEntries.end(), found.begin(), found.end());
    }
    if (++m_nObdStep < kDtcCategoryCount) {
        Send();
        return;
    }
    m_nObdStep = 0;
    std::vector<DTC_ENTRY> entries;
    entries.swap(m_ObdEntries);
    const auto same = [](const DTC_ENTRY& a, const DTC_ENTRY& b) {
        return a.code == b.code && a.status == b.status && a.ecu == b.ecu;
    };
    if (m_bObdShown &&
        std::equal(entries.begin(), entries.end(), m_ObdShown.begin(), m_ObdShown.end(), same)) {
        Send();
        return;
    }
    m_bObdShown = true;
    m_ObdShown = entries;
    Show(entries);
}

CDtcListContent CDtcLogic::BuildContent(std::vector<DTC_ENTRY> entries) const {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DTC_ENTRY& a, const DTC_ENTRY& b) { return a.code < b.code; });
    const std::size_t n = m_Categories.size();
    CDtcListContent c;
    c.m_Codes.resize(n);
    c.m_Descriptions.resize(n);
    c.m_Rows.resize(n);
    c.m_Counts.assign(n, 0);
    for (const DTC_ENTRY& e : entries) {
        if (e.code == 0) continue;
        for (std::size_t k = 0; k < n; ++k) {
            if ((e.status & m_Categories[k]->mask) != m_Categories[k]->value) continue;
            const DTC_TEXT text = m_Host.GetDtcText(e.code, e.status);
            // Codes of several ECUs are told apart by the ECU's address beside them.
            const std::string code =
                e.ecu != 0 ? text.Code + " (" + ObdEcuLabel(m_ObdBus, e.ecu) + ")" : text.Code + text.Suffix;
            c.m_Codes[k].push_back(CutUtf8(code, kCodeBytes - 1));
            c.m_Descriptions[k].push_back(CutUtf8(text.Description, kDescriptionBytes - 1));
            ++c.m_Counts[k];
            break;
        }
    }
    c.m_Titles.resize(n);
    c.m_Groups.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::string count = c.m_Counts[k] > 0 ? FormatText(m_Host.LookupText("IDL_RES_DTC_NUM_NONEZERO"),
                                                           "%d", {c.m_Counts[k]})
                                              : m_Host.LookupText("IDL_RES_DTC_NUM_ZERO");
        c.m_Titles[k] = CutUtf8(m_Host.LookupText(m_Categories[k]->key) + CutUtf8(count, kCountBytes - 1),
                                kTitleBytes - 1);
        for (std::size_t r = 0; r < c.m_Codes[k].size(); ++r) {
            LIST_ROW_DEF row{};
            row.texts[0] = c.m_Codes[k][r].c_str();
            row.texts[1] = c.m_Descriptions[k][r].c_str();
            c.m_Rows[k].push_back(row);
        }
        c.m_Groups[k] = {1u << k, c.m_Titles[k].c_str(), c.m_Counts[k], c.m_Rows[k].data()};
    }
    return c;
}

void CDtcLogic::OnFuncKeyF2() {
    if (m_bF2Pending || m_pRecord == nullptr) return;
    if (m_Host.IsWaitingReply()) {
        m_bF2Pending = true;
        return;
    }
    m_Host.ChangeForm(m_pRecord->clearDtcFuncId);
}

void CDtcLogic::EndPrinting() {
    m_bPrinting = false;
    if (!m_Host.IsWaitingReply() && !m_Host.IsLeaving()) Send();
}

int CDtcLogic::OnColumnWidth(int column, int width) {
    if (column < 0 || column >= kDtcColumnCount) return 1;
    m_Widths[column] = width;
    return 0;
}

void CDtcLogic::SaveSettings(platform::CArchiveWriter& ar) const {
    for (std::int32_t w : m_Widths) ar.WriteI32(w);
}

void CDtcLogic::LoadSettings(platform::CArchiveReader& ar, const std::function<void(int&)>& scale) {
    std::int32_t widths[kDtcColumnCount];
    for (std::int32_t& w : widths) {
        int v = ar.ReadI32();
        if (scale) scale(v);
        w = v;
    }
    std::copy(std::begin(widths), std::end(widths), m_Widths);
}
