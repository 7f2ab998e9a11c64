/*
 * Brings up one diagnostic system by trying the init entries of its row in turn until an ECU
 * identifies itself. Attempt reaches a channel of the right protocol and starts the wake-up; each
 * reply handler first gives way to a pending close, then starts the next stage: connect, timings,
 * wake-up, identification and, for OBD, bitmaps and vehicle information. A failed wake-up or
 * identification goes through NextAttempt, which waits before the next entry. RequestClose serves
 * start-diagnosis as well.
 */
#include "screens/initecu/init_ecu_logic.h"

#include "core/comm/result_code.h"
#include "core/session/form_base.h"
#include "core/session/session_bridge.h"

namespace {

constexpr unsigned kRetryTickMs = 1000;
constexpr int kRetryTicks = 8;

}  // namespace

bool CInitEcuLogic::Open(std::uint32_t formId) {
    m_pRow = FindDiagSystem(formId);
    if (!m_pRow) return false;
    m_nEntryIndex = 0;
    m_nPass = 0;
    m_nLastFailure = 0;
    m_bTimerRunning = false;
    m_nTicks = 0;
    // An open channel is taken over; Attempt replaces it if its protocol is not the one entry 0
    // needs.
    if (m_Services.Bridge().IsConnected())
        Attempt();
    else
        PostConnect(EntryProtocol(m_pRow->init[0].nKind));
    return true;
}

void CInitEcuLogic::Fail(std::uint32_t status) {
    m_Form.ShowError(status, 0);
    m_Form.ChangeForm(0, 0);
}

void CInitEcuLogic::OnConnectDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    const bool can = m_pRow->init[m_nEntryIndex].nKind == DIAG_INIT_OBD_CAN;
    // A library without CAN leaves CAN out, and the K-line's failure is the one to show.
    if (result != 0 && can) return SkipAttempt();
    if (result != 0) return Fail(result);
    // The row's timings are the K-line's.
    if (can || !PostSetConfig(*m_pRow)) OnSetConfigDone(0);
}

void CInitEcuLogic::OnSetConfigDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    if (result != 0) return Fail(result);
    Attempt();
}

// May run more than once for the same entry: with the wrong channel or none it only posts the
// disconnect or connect, and OnSetConfigDone calls it again once the channel is ready.
void CInitEcuLogic::Attempt() {
    m_Services.Bridge().SetLastError(0);
    const DIAG_INIT_ENTRY& entry = m_pRow->init[m_nEntryIndex];
    CSessionBridge& bridge = m_Services.Bridge();
    // Generic OBD-II tries two buses: a channel of the other protocol is replaced first.
    if (bridge.IsConnected() && bridge.GetProtocolId() != EntryProtocol(entry.nKind)) {
        m_bReconnecting = true;
        bridge.PostDisconnect(&m_Form);
        return;
    }
    if (!bridge.IsConnected()) return PostConnect(EntryProtocol(entry.nKind));
    // CAN has no wake-up request and so no key bytes; identification starts at once with 0.
    if (entry.nKind == DIAG_INIT_OBD_CAN)
        Identify(0);
    else if (IsFastInitKind(entry.nKind))
        PostFastInit(entry);
    else if (IsFiveBaudKind(entry.nKind))
        PostFiveBaud(entry);
}

void CInitEcuLogic::OnFastInitDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    std::uint16_t keyBytes = 0;
    if (result == 0 && !KeyBytesFromFastInit(m_Responses[0], keyBytes)) result = ERR_APP_UNEXPECTED_RESPONSE;
    if (result != 0) return NextAttempt(result);
    Identify(keyBytes);
}

void CInitEcuLogic::OnFiveBaudInitDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    if (result != 0) return NextAttempt(result);
    // KeyByte2 is the high byte: KeyByte1 0xE9 and KeyByte2 0x8F give 0x8FE9.
    Identify(static_cast<std::uint16_t>(m_FiveBaud.KeyByte2 << 8 | m_FiveBaud.KeyByte1));
}

void CInitEcuLogic::Identify(std::uint16_t keyBytes) {
    StartSession(*m_pRow, m_pRow->init[m_nEntryIndex], keyBytes);
}

void CInitEcuLogic::OnTransactionDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    // The two reading flags tell which request this reply belongs to; with both clear it is the
    // identification.
    if (m_bReadingObdBitmaps) {
        // A bitmap that no ECU answers ends the list; those read so far hold.
        m_bReadingObdBitmaps = result == 0 && ContinueObdBitmaps();
        if (!m_bReadingObdBitmaps) m_bReadingObdInfo = ContinueObdInfo(false);
        return;
    }
    if (m_bReadingObdInfo) {
        m_bReadingObdInfo = ContinueObdInfo(result == 0);
        if (!m_bReadingObdInfo) OpenIdentified();
        return;
    }
    if (result == 0 && !TakeIdents()) result = ERR_APP_UNEXPECTED_RESPONSE;
    if (result != 0) {
        // Until Attempt clears it, this error makes RequestClose leave out stopCommunication, as
        // the ECU did not identify itself.
        m_Services.Bridge().SetLastError(result);
        return NextAttempt(result);
    }
    if (m_pRow->nSystemId == SYSTEM_ID_OBD) {
        m_bReadingObdBitmaps = ContinueObdBitmaps();
        if (!m_bReadingObdBitmaps) m_bReadingObdInfo = ContinueObdInfo(false);
        return;
    }
    OpenIdentified();
}

void CInitEcuLogic::OpenIdentified() {
    if (!m_Services.Bridge().ObdVin().empty() && m_pRow->nSystemId == SYSTEM_ID_OBD)
        m_Services.OfferVin(m_Services.Bridge().ObdVin());
    // The dialog goes first, which enables the main window before the ECU is opened and the frame
    // number asked for.
    m_Services.CloseDialog();
    if (m_Services.OpenEcu(m_Ident1, m_Ident2)) m_Services.AskFrameNumber();
}

void CInitEcuLogic::OnDisconnectDone(std::uint32_t) {
    // Only a disconnect posted by Attempt leads to a new connect; other disconnect replies are
    // ignored.
    if (m_Form.CheckPendingClose() || !m_bReconnecting) return;
    m_bReconnecting = false;
    m_Services.SetSessionActive(false);
    PostConnect(EntryProtocol(m_pRow->init[m_nEntryIndex].nKind));
}

// Gives each entry two tries, in whole passes: a row with two entries runs 0, 1, 0, 1, and the
// fourth advance raises m_nPass to 2 and returns false.
bool CInitEcuLogic::AdvanceEntry() {
    ++m_nEntryIndex;
    if (m_nEntryIndex >= 32 || m_pRow->init[m_nEntryIndex].nKind == DIAG_INIT_END) {
        if (++m_nPass > 1) return false;
        m_nEntryIndex = 0;
    }
    return true;
}

void CInitEcuLogic::SkipAttempt() {
    // Shows the last real failure of another entry; ERR_INVALID_PROTOCOL_ID appears only when no
    // entry got as far as failing.
    if (!AdvanceEntry()) return Fail(m_nLastFailure != 0 ? m_nLastFailure : ERR_INVALID_PROTOCOL_ID);
    Attempt();
}

void CInitEcuLogic::NextAttempt(std::uint32_t status) {
    m_nLastFailure = status;
    if (!AdvanceEntry()) return Fail(status);
    m_nTicks = 0;
    m_bTimerRunning = true;
    m_Services.StartTimer(kRetryTickMs);
}

void CInitEcuLogic::OnTimer() {
    if (!m_bTimerRunning) return;
    // The timer keeps ticking until killed: 8 ticks of 1000 ms put about 8 seconds between a
    // failure and the next attempt.
    if (++m_nTicks < kRetryTicks) return;
    m_bTimerRunning = false;
    m_Services.KillTimer();
    Attempt();
}

bool CInitEcuLogic::BeginStopCommunication() {
    if (m_bStopping || m_Services.Bridge().SystemId() == SYSTEM_ID_OBD) return false;
    // Stays set, so when RequestClose comes round again it moves on to the disconnect instead of
    // posting a second stop.
    m_bStopping = true;
    PostStopCommunication();
    return true;
}

// Takes one step per call and must be called again after each reply. With a live session the first
// call posts stopCommunication, the second clears the session flag and posts the disconnect, and
// the third finds no channel, saves the settings, closes the form and returns true.
bool CEcuInitCommon::RequestClose() {
    if (m_bTimerRunning) {
        m_bTimerRunning = false;
        m_Services.KillTimer();
    }
    // The request buffers are shared, so nothing may be posted while a reply is outstanding.
    if (m_Form.IsWaitingReply()) return false;
    CSessionBridge& bridge = m_Services.Bridge();
    if (bridge.IsSessionActive()) {
        // The stop is sent only while no error is recorded; otherwise the session is just marked
        // as ended.
        if (bridge.LastError() == 0 && BeginStopCommunication()) return false;
        m_Services.SetSessionActive(false);
        bridge.SetLastError(0);
    }
    if (bridge.IsConnected()) {
        bridge.PostDisconnect(&m_Form);
        return false;
    }
    m_Services.SaveSystemSettings();
    bridge.ClearEcuLink();
    m_Form.CloseForm();
    return true;
}
