/*
 * Drives one actuator while the data-list polling goes on, sending a control only when the current
 * verdict says its preconditions hold. StartControl fills the panel, directly or after reading a
 * monitored item; Execute checks and sends a chosen value; OnReply sorts answers into poll,
 * monitor and control replies. Monitor reads, controls and releases share one transaction and one
 * request buffer, so Execute refuses while m_bControlInFlight is set. One sequence counter orders
 * polls against controls, which keeps an old poll answer from vouching for the state after a
 * control.
 */
#include "screens/activecontrol/active_control_logic.h"

#include <algorithm>

#include "core/comm/request_builder.h"
#include "platform/byte_order.h"

namespace {

constexpr std::uint8_t kNrcGeneralReject = 0x10;
constexpr std::uint8_t kNrcRefused = 0x91;

// Asks nothing and answers No until the screen is attached.
class CNoControlHost : public IActiveControlHost {
public:
    bool AskExecute(const std::string&) override { return false; }
    void ShowSucceeded(const std::string&) override {}
    void ShowConditionMessage(const std::string&) override {}
    void ShowRefusal(AcRefusal, const std::string&) override {}
    void PanelSelect(const PANEL_ITEM&, const std::vector<std::string>&) override {}
    void PanelEnable(bool) override {}
    void PanelEndEdit(bool) override {}
    void FocusAfterMode(bool, bool) override {}
};

CNoControlHost g_noControlHost;

}  // namespace

CActiveControlLogic::CActiveControlLogic(IDataListHost& host, std::uint32_t formId)
    : CDataListLogic(host, formId), m_pAc(&g_noControlHost) {}

void CActiveControlLogic::SetControlHost(IActiveControlHost* ac) {
    m_pAc = ac != nullptr ? ac : &g_noControlHost;
}

// A state control's value is an ordinal among the selectable entries, not an index into m_Entries.
// With Off (not selectable), Low and High the count is 2, so 0 means Low and 1 means High.
std::uint32_t CActiveControlLogic::SelectableCount() const {
    std::uint32_t n = 0;
    for (const CStateEntry& e : m_pItem->m_States.m_Entries) {
        if (e.m_nFlags & STATE_FLAG_SELECTABLE) ++n;
    }
    return n;
}

// The two limits may be stored in either order, so they are sorted first: with 1500 and 500
// stored, 800 passes and 1600 fails. State values skip the length check.
bool CActiveControlLogic::IsValidTarget(std::uint32_t value) const {
    if (m_pItem == nullptr) return false;
    if (m_pItem->m_nValueClass == VALUE_CLASS_STATE) return value < SelectableCount();
    const std::uint32_t lo = std::min(m_pItem->m_nValueMin, m_pItem->m_nValueMax);
    const std::uint32_t hi = std::max(m_pItem->m_nValueMin, m_pItem->m_nValueMax);
    if (value < lo || value > hi) return false;
    // The control bytes carry one or two value bytes: a wider value would be cut.
    const std::uint32_t length = m_pItem->m_nValueLength;
    if (length == 1) return value <= 0xFF;
    if (length == 2) return value <= 0xFFFF;
    return false;
}

std::string CActiveControlLogic::RangeText() {
    if (m_pItem->m_nValueClass == VALUE_CLASS_STATE) {
        std::string texts;
        for (const CStateEntry& e : m_pItem->m_States.m_Entries) {
            if (!(e.m_nFlags & STATE_FLAG_SELECTABLE)) continue;
            if (!texts.empty()) texts += ", ";
            texts += e.m_szText;
        }
        return texts;
    }
    const std::uint32_t lo = std::min(m_pItem->m_nValueMin, m_pItem->m_nValueMax);
    const std::uint32_t hi = std::max(m_pItem->m_nValueMin, m_pItem->m_nValueMax);
    // Convert leaves its result in m_szLastValue, so the low text is copied out before the second
    // call replaces it.
    m_pItem->Convert(CONVERT_TEXT | CONVERT_UNIT, lo);
    std::string text = m_pItem->m_szLastValue;
    m_pItem->Convert(CONVERT_TEXT | CONVERT_UNIT, hi);
    text += " - ";
    text += m_pItem->m_szLastValue;
    if (m_pItem->m_szLastUnit[0] != '\0') {
        text += ' ';
        text += m_pItem->m_szLastUnit;
    }
    return text;
}

// Without a monitored flag, m_nMonitorId holds the start value itself and not an item id. With
// limits 500 to 1500, a field of 700 starts at 700, while 0 falls back to m_nValueMin.
std::uint32_t CActiveControlLogic::StartValue() const {
    const std::uint32_t field = m_pItem->m_nMonitorId;
    if (IsValidTarget(field)) return field;
    return m_pItem->m_nValueClass == VALUE_CLASS_STATE ? 0 : m_pItem->m_nValueMin;
}

// Options are collected in entry order with the same filter as SelectableCount, so an option's
// position equals the raw value that IsValidTarget accepts.
void CActiveControlLogic::SelectControl(PANEL_ITEM item) {
    std::vector<std::string> options;
    if (m_pItem->m_nValueClass == VALUE_CLASS_STATE) {
        for (const CStateEntry& e : m_pItem->m_States.m_Entries) {
            if (e.m_nFlags & STATE_FLAG_SELECTABLE) options.emplace_back(e.m_szText);
        }
    }
    m_nCurrentValue = item.nInitial;
    m_pAc->PanelSelect(item, options);
}

bool CActiveControlLogic::StartControl() {
    if (m_pItem == nullptr) return false;
    m_bAutoExecute = (m_pItem->m_nCtrlFlags & AC_FLAG_AUTO) != 0;
    if (!(m_pItem->m_nCtrlFlags & AC_FLAG_MONITORED)) {
        PANEL_ITEM item{};
        m_pItem->GetPanelItem(&item);
        item.nInitial = StartValue();
        SelectControl(item);
        return true;
    }
    if (Items() == nullptr) return true;
    for (std::size_t i = 0; i < Items()->size(); ++i) {
        const CCtrlDataListItem& monitored = (*Items())[i];
        if (monitored.m_nItemId != m_pItem->m_nMonitorId) continue;
        // The monitor read borrows the control transaction, and m_bReadingMonitor tells OnReply
        // which kind of answer arrives. It bypasses PostControl because a read is no control: the
        // verdict and the control sequence number stay as they are.
        m_Host.BuildRequest(&m_ControlRequest, monitored.m_Request);
        m_bReadingMonitor = true;
        m_nMonitorIndex = static_cast<int>(i);
        m_ControlTransaction = {3, 1, 1000, 1000, 2, &m_ControlRequest, &m_ControlResponse};
        m_bControlInFlight = true;
        m_Host.PostTransaction(&m_ControlTransaction);
        return true;
    }
    return true;
}

bool CActiveControlLogic::BuildRequests(const DB_REQUEST* extra, int extraCount) {
    (void)extra;
    (void)extraCount;
    // Kept in a member so that the pointer handed to the base class stays valid after this call,
    // until the next rebuild.
    m_ConditionBlocks.clear();
    if (m_pItem != nullptr) m_ConditionBlocks = PreconditionRequests(*m_pItem);
    return CDataListLogic::BuildRequests(m_ConditionBlocks.data(),
                                         static_cast<int>(m_ConditionBlocks.size()));
}

void CActiveControlLogic::SetMode(std::uint32_t bits, std::uint32_t mask) {
    CDataListLogic::SetMode(bits, mask);
    const bool live = GetState() == DL_STATE_LIVE;
    m_pAc->PanelEnable(live);
    m_pAc->FocusAfterMode(live, GetState() == DL_STATE_RANGE);
}

void CActiveControlLogic::SendCycle() {
    // After a communication error the screen leaves (perhaps asking whether to
    // save first): the session is over, so the polling ends here.
    if (SessionFailed()) return;
    // Numbered before the request goes out, from the counter PostControl also uses. If a poll is 5
    // and a control 6, the answer to 5 is stale; the next poll is 7 and counts again.
    m_nPollSequence = ++m_nSequence;
    CDataListLogic::SendCycle();
}

void CActiveControlLogic::PostControl() {
    m_ControlTransaction = {3, 1, 1000, 1000, 2, &m_ControlRequest, &m_ControlResponse};
    m_bControlInFlight = true;
    m_nControlSequence = ++m_nSequence;
    // Answers to polls sent before a control say nothing about the state after
    // it; a release ends the controls, and the verdict that led to it stays.
    if (!m_bReleased) {
        m_Verdict = PreconditionResult::kUnknown;
        m_pFailed = nullptr;
    }
    m_Host.PostTransaction(&m_ControlTransaction);
}

// Returns 0 once the request is posted; whether the ECU accepted it shows later in OnControlReply.
// The check is a lambda because it runs again after the question, when conditions may have
// changed.
int CActiveControlLogic::Execute(std::uint32_t, std::uint32_t raw) {
    auto allowed = [&] {
        return m_pItem != nullptr && GetState() == DL_STATE_LIVE && !m_bControlInFlight && !m_bReleased &&
               !SessionFailed() && IsValidTarget(raw) && m_Verdict == PreconditionResult::kPass;
    };
    if (!allowed()) {
        // A value the technician chose is never dropped without saying why.
        if (m_pItem != nullptr && GetState() == DL_STATE_LIVE && !m_bControlInFlight && !m_bReleased &&
            !SessionFailed() && !m_Host.IsModal()) {
            // A failed or unknown condition is reported ahead of an invalid value. m_pFailed may
            // be null, which gives an empty detail text.
            if (m_Verdict == PreconditionResult::kFail) {
                m_pAc->ShowRefusal(AcRefusal::kConditionFailed,
                                   m_pFailed ? m_pFailed->GetMessage() : std::string());
            } else if (m_Verdict == PreconditionResult::kUnknown) {
                m_pAc->ShowRefusal(AcRefusal::kConditionUnknown, std::string());
            } else if (!IsValidTarget(raw)) {
                m_pAc->ShowRefusal(AcRefusal::kOutOfRange, RangeText());
            }
        }
        return 1;
    }
    if (m_pItem->m_nCtrlFlags & AC_FLAG_ASK) {
        const bool yes = m_pAc->AskExecute(m_pItem->m_szName);
        // Answers that came in while the question was open decide again.
        if (!yes || m_Host.GetLastError() != 0 || !allowed()) return 1;
    }
    // Kept apart from m_nCurrentValue, which takes this value when the ECU confirms; a refused
    // control leaves the old one.
    m_nTargetValue = raw;
    if (!m_pItem->BuildControlBytes(raw)) return 1;
    m_Host.BuildRequest(&m_ControlRequest, m_pItem->m_Request);
    m_nBusyRepeats = 0;
    PostControl();
    return 0;
}

// With the limit of 50 a request goes out at most 51 times: the first post plus 50 repeats of the
// unchanged m_ControlRequest.
bool CActiveControlLogic::RepeatBusy() {
    if (m_nBusyRepeats >= AC_BUSY_REPEAT_LIMIT) return false;
    ++m_nBusyRepeats;
    PostControl();
    return true;
}

CActiveControlLogic::CloseStep CActiveControlLogic::OnCloseRequested() {
    // Released even when nothing was driven here: the ECU may still hold a
    // control an earlier screen gave it, and the release costs one message.
    if (SessionFailed() || m_bReleased || m_pItem == nullptr) return CloseStep::kClose;
    if (!m_pItem->BuildReleaseBytes()) return CloseStep::kClose;
    m_Host.BuildRequest(&m_ControlRequest, m_pItem->m_Request);
    // Set before PostControl, which reads it to keep the verdict. It also makes Execute refuse
    // further values from here on.
    m_bReleased = true;
    // With this flag left set, the answer to the release would be taken for a monitored value.
    m_bReadingMonitor = false;
    m_nBusyRepeats = 0;
    PostControl();
    return CloseStep::kReleaseSent;
}

void CActiveControlLogic::OnReply(PT_TRANSACTION* request, std::uint32_t status) {
    // The address of the transaction record identifies the answer; any other record counts as a
    // poll.
    const bool control = request == &m_ControlTransaction;
    // Cleared ahead of the busy handling, because RepeatBusy posts again and sets it anew.
    if (control) m_bControlInFlight = false;
    // A release the ECU is still busy with goes out again before the screen
    // closes, within the bound; past it the technician is told and the close goes on.
    if (control && m_bReleased && NegativeCode(status) == NRC_ROUTINE_NOT_COMPLETE) {
        if (RepeatBusy()) return;
        m_Host.ShowError(AC_RESULT_NEGATIVE);
    }
    if (m_Host.CheckPendingClose()) return;
    if (!control) {
        OnPollReply(status);
        return;
    }
    if (m_bReadingMonitor) {
        OnMonitorReply(status);
    } else {
        OnControlReply(status);
    }
    if (IsRestartPending()) StartSampling();
}

void CActiveControlLogic::OnMonitorReply(std::uint32_t status) {
    m_bReadingMonitor = false;
    if (status != 0) {
        ReportCommError(status);
        return;
    }
    PANEL_ITEM item{};
    m_pItem->GetPanelItem(&item);
    std::uint32_t value = item.nMin;
    unsigned h = 0;
    unsigned l = 0;
    const CCtrlDataListItem* monitored = Items() != nullptr && m_nMonitorIndex >= 0 &&
                                                 static_cast<std::size_t>(m_nMonitorIndex) < Items()->size()
                                             ? &(*Items())[static_cast<std::size_t>(m_nMonitorIndex)]
                                             : nullptr;
    // The byte at h + 1 must repeat the first request parameter, and the data starts at h + 2. l
    // counts both of these bytes: offset 3 with length 2 needs l of at least 7. The 64-bit sums
    // keep a large offset from wrapping round and passing.
    if (monitored != nullptr && ParseHeader(&m_ControlResponse, &h, &l) && l >= 2 &&
        m_ControlResponse.Data[h + 1] == monitored->m_Request.params[0] && monitored->m_nLength >= 1 &&
        monitored->m_nLength <= 4 &&
        // Read only as far as the answer goes.
        std::uint64_t{monitored->m_nByteOffset} + 2 + monitored->m_nLength <= l &&
        h + 2 + std::uint64_t{monitored->m_nByteOffset} + monitored->m_nLength <=
            m_ControlResponse.DataSize) {
        const std::uint8_t* p = m_ControlResponse.Data + h + 2 + monitored->m_nByteOffset;
        const std::uint32_t raw = platform::ReadBigEndian(p, monitored->m_nLength);
        const std::uint32_t lo = std::min(item.nMin, item.nMax);
        const std::uint32_t hi = std::max(item.nMin, item.nMax);
        // Bytes 05 DC read as 1500; with limits 500 and 1200 the panel then starts at 1200.
        value = std::clamp(raw, lo, hi);
    }
    if (!IsValidTarget(value)) value = StartValue();
    item.nInitial = value;
    SelectControl(item);
}

std::uint8_t CActiveControlLogic::NegativeCode(std::uint32_t status) const {
    return NegativeResponseCode(status, m_ControlRequest, m_ControlResponse);
}

// Ends the panel's edit on a final answer, with true when the value was accepted. A busy answer
// that is repeated leaves the edit open, since the same control is still under way.
void CActiveControlLogic::OnControlReply(std::uint32_t status) {
    if (status == 0) {
        if (m_pItem->m_nCtrlFlags & AC_FLAG_ASK) m_pAc->ShowSucceeded(m_pItem->m_szName);
        m_pAc->PanelEndEdit(true);
        m_nCurrentValue = m_nTargetValue;
        return;
    }
    const std::uint8_t code = NegativeCode(status);
    if (code == NRC_ROUTINE_NOT_COMPLETE) {
        if (RepeatBusy()) return;
        // The ECU never finished: refused like any other answer it keeps
        // giving, and the screen leaves, handing the actuator back.
        m_pAc->PanelEndEdit(false);
        m_Host.ShowError(AC_RESULT_NEGATIVE);
        m_Host.LeaveScreen();
        return;
    }
    if (code == kNrcGeneralReject || code == kNrcRefused) {
        m_pAc->PanelEndEdit(false);
        m_Host.ShowError(AC_RESULT_REFUSED);
        return;
    }
    m_pAc->PanelEndEdit(false);
    ReportCommError(status);
}

void CActiveControlLogic::UpdateVerdict() {
    if (m_pItem == nullptr) {
        m_Verdict = PreconditionResult::kPass;
        return;
    }
    // RequestCount is signed, so a negative count is raised to 0 before the cast; the smaller
    // number keeps the evaluation within existing responses.
    const std::size_t count =
        std::min(Responses().size(), static_cast<std::size_t>(std::max(RequestCount(), 0)));
    const PRECONDITION_VERDICT v = EvaluatePreconditions(*m_pItem, Responses().data(), count);
    m_Verdict = v.result;
    m_pFailed = v.failed;
}

void CActiveControlLogic::OnPollReply(std::uint32_t status) {
    // Taken at the start because the automatic Execute below moves m_nControlSequence on.
    const bool fresh = m_nPollSequence > m_nControlSequence;
    if (status != 0) {
        m_Verdict = PreconditionResult::kUnknown;
        ReportCommError(status);
        return;
    }
    if (IsRestartPending()) {
        StartSampling();
        return;
    }
    if (fresh) UpdateVerdict();
    // Outside the live state polling and the verdict go on, but answers are not decoded into
    // samples.
    if (GetState() != DL_STATE_LIVE) {
        SendCycle();
        return;
    }
    const std::uint32_t code = DecodeResponses();
    if (code != 0) {
        ReportCommError(code);
        return;
    }
    const SAMPLE_INFO* newest = Buffer(0).GetSample(SAMPLE_NEWEST);
    const std::int32_t number = newest ? static_cast<std::int32_t>(newest->nSample) : SAMPLE_NONE;
    // While a message box is open, a failed condition does not end the screen; polling continues,
    // and a later failing answer is acted on once the box is closed.
    if (fresh && m_Verdict == PreconditionResult::kFail && !m_Host.IsModal()) {
        m_Host.GraphRefresh(number);
        m_pAc->ShowConditionMessage(m_pFailed ? m_pFailed->GetMessage() : std::string());
        if (m_Host.GetLastError() != 0) m_Host.ShowError(m_Host.GetLastError());
        m_Host.LeaveScreen();
        return;
    }
    if (fresh && m_Verdict == PreconditionResult::kPass && m_bAutoExecute) {
        // Cleared before the call, so the control is tried once even when Execute turns it down.
        // The SendCycle below takes a higher number than the control, so its answer counts for the
        // verdict.
        m_bAutoExecute = false;
        Execute(0, m_nCurrentValue);
    }
    const std::uint32_t flags = newest ? newest->nFlags : 0;
    SendCycle();
    m_Host.GraphRefresh(number);
    m_Host.UpdateDtcPanes(number);
    if (flags & SAMPLE_FLAG_POST_COUNT) {
        SetMode(DL_STATE_HOLD, DL_MODE_STATE);
        m_Host.GraphMoveCursor(2, 4, TriggerPosition());
    }
}

int CActiveControlLogic::GetControlInfo(std::uint32_t id, std::uint32_t mask, std::uint32_t raw,
                                        ITEM_INFO* info) {
    if (m_pItem == nullptr || info == nullptr || id != m_pItem->m_nItemId) return 1;
    std::uint32_t convert = 0;
    if (mask & ITEM_INFO_VALUE) convert |= CONVERT_VALUE;
    if (mask & ITEM_INFO_VALUE_TEXT) convert |= CONVERT_TEXT;
    if (mask & ITEM_INFO_UNIT_TEXT) convert |= CONVERT_UNIT;
    m_pItem->Convert(convert, raw);
    if (mask & ITEM_INFO_VALUE) info->value = m_pItem->m_dLastValue;
    if (mask & ITEM_INFO_VALUE_TEXT) info->valueText = m_pItem->m_szLastValue;
    if (mask & ITEM_INFO_UNIT_TEXT) info->unitText = m_pItem->m_szLastUnit;
    // Lists entries whether selectable or not, so positions here follow m_Entries and not the
    // panel's ordinals. Entries past the 32nd are left out.
    if (mask & ITEM_INFO_STATE_TEXTS) {
        std::size_t i = 0;
        for (const CStateEntry& e : m_pItem->m_States.m_Entries) {
            if (i >= 32) break;
            info->stateTexts[i++] = e.m_szText;
        }
    }
    return 0;
}

int CActiveControlLogic::ControlValueToRaw(std::uint32_t id, double value, std::uint32_t* raw) const {
    if (m_pItem == nullptr || raw == nullptr || id != m_pItem->m_nItemId) return 1;
    return m_pItem->ToRaw(value, raw) ? 0 : 1;
}

std::string CActiveControlLogic::CurrentValueText() {
    if (m_pItem == nullptr) return std::string();
    if (m_pItem->m_nValueClass == VALUE_CLASS_STATE) {
        // Counts selectable entries only: with Off not selectable, then Low and High, a current
        // value of 1 skips Off, passes Low at 0 and returns High.
        std::uint32_t n = 0;
        for (const CStateEntry& e : m_pItem->m_States.m_Entries) {
            if (!(e.m_nFlags & STATE_FLAG_SELECTABLE)) continue;
            if (n++ == m_nCurrentValue) return e.m_szText;
        }
        return std::string();
    }
    m_pItem->Convert(CONVERT_TEXT | CONVERT_UNIT, m_nCurrentValue);
    return std::string(m_pItem->m_szLastValue) + " " + m_pItem->m_szLastUnit;
}

std::string ResolveDescriptionEscapes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'n') {
            out += '\n';
        } else if (next == 'r') {
            out += '\r';
        } else if (next == 't') {
            out += '\t';
        } else if (next == '0') {
            // Drops the rest: the text a, backslash, 0, b becomes just a.
            break;
        } else {
            out += next;
        }
    }
    return out;
}

// The pointer refers into the caller's vector and is valid until that vector reallocates or the
// item is erased.
CCtrlAcItem* FindControlItem(std::vector<CCtrlAcItem>& items, std::uint32_t id) {
    for (CCtrlAcItem& item : items) {
        if (item.m_nItemId == id) return &item;
    }
    return nullptr;
}
