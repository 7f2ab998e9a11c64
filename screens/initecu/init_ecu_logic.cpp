#include "screens/initecu/init_ecu_logic.h"

#include "core/comm/result_code.h"
#include "core/session/form_base.h"
#include "core/session/session_bridge.h"

namespace {

constexpr unsigned kRetryTickMs = 1000;
constexpr int kRetryTicks = 8;

}  // namespace

bool CInitEcuLogic::Open(std::uint32_t formId) {
    Row = FindDiagSystem(formId);
    if (!Row) return false;
    EntryIndex = 0;
    Pass = 0;
    LastFailure = 0;
    TimerRunning = false;
    Ticks = 0;
    if (Services.Bridge().IsConnected())
        Attempt();
    else
        PostConnect(EntryProtocol(Row->init[0].nKind));
    return true;
}

void CInitEcuLogic::Fail(std::uint32_t status) {
    Form.ShowError(status, 0);
    Form.ChangeForm(0, 0);
}

void CInitEcuLogic::OnConnectDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    const bool can = Row->init[EntryIndex].nKind == DIAG_INIT_OBD_CAN;
    // A library without CAN leaves CAN out, and the K-line's failure is the one to show.
    if (result != 0 && can) return SkipAttempt();
    if (result != 0) return Fail(result);
    // The row's timings are the K-line's.
    if (can || !PostSetConfig(*Row)) OnSetConfigDone(0);
}

void CInitEcuLogic::OnSetConfigDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    if (result != 0) return Fail(result);
    Attempt();
}

void CInitEcuLogic::Attempt() {
    Services.Bridge().SetLastError(0);
    const DIAG_INIT_ENTRY& entry = Row->init[EntryIndex];
    CSessionBridge& bridge = Services.Bridge();
    // Generic OBD-II tries two buses: a channel of the other protocol is replaced first.
    if (bridge.IsConnected() && bridge.GetProtocolId() != EntryProtocol(entry.nKind)) {
        Reconnecting = true;
        bridge.PostDisconnect(&Form);
        return;
    }
    if (!bridge.IsConnected()) return PostConnect(EntryProtocol(entry.nKind));
    if (entry.nKind == DIAG_INIT_OBD_CAN)
        Identify(0);
    else if (IsFastInitKind(entry.nKind))
        PostFastInit(entry);
    else if (IsFiveBaudKind(entry.nKind))
        PostFiveBaud(entry);
}

void CInitEcuLogic::OnFastInitDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    std::uint16_t keyBytes = 0;
    if (result == 0 && !KeyBytesFromFastInit(Responses[0], keyBytes)) result = ERR_APP_UNEXPECTED_RESPONSE;
    if (result != 0) return NextAttempt(result);
    Identify(keyBytes);
}

void CInitEcuLogic::OnFiveBaudInitDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    if (result != 0) return NextAttempt(result);
    Identify(static_cast<std::uint16_t>(FiveBaud.KeyByte2 << 8 | FiveBaud.KeyByte1));
}

void CInitEcuLogic::Identify(std::uint16_t keyBytes) {
    StartSession(*Row, Row->init[EntryIndex], keyBytes);
}

void CInitEcuLogic::OnTransactionDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    if (ReadingObdBitmaps) {
        // A bitmap that no ECU answers ends the list; those read so far hold.
        ReadingObdBitmaps = result == 0 && ContinueObdBitmaps();
        if (!ReadingObdBitmaps) ReadingObdInfo = ContinueObdInfo(false);
        return;
    }
    if (ReadingObdInfo) {
        ReadingObdInfo = ContinueObdInfo(result == 0);
        if (!ReadingObdInfo) OpenIdentified();
        return;
    }
    if (result == 0 && !TakeIdents()) result = ERR_APP_UNEXPECTED_RESPONSE;
    if (result != 0) {
        Services.Bridge().SetLastError(result);
        return NextAttempt(result);
    }
    if (Row->nSystemId == SYSTEM_ID_OBD) {
        ReadingObdBitmaps = ContinueObdBitmaps();
        if (!ReadingObdBitmaps) ReadingObdInfo = ContinueObdInfo(false);
        return;
    }
    OpenIdentified();
}

void CInitEcuLogic::OpenIdentified() {
    if (!Services.Bridge().ObdVin().empty() && Row->nSystemId == SYSTEM_ID_OBD)
        Services.OfferVin(Services.Bridge().ObdVin());
    Services.CloseDialog();
    if (Services.OpenEcu(Ident1, Ident2)) Services.AskFrameNumber();
}

void CInitEcuLogic::OnDisconnectDone(std::uint32_t) {
    if (Form.CheckPendingClose() || !Reconnecting) return;
    Reconnecting = false;
    Services.SetSessionActive(false);
    PostConnect(EntryProtocol(Row->init[EntryIndex].nKind));
}

bool CInitEcuLogic::AdvanceEntry() {
    ++EntryIndex;
    if (EntryIndex >= 32 || Row->init[EntryIndex].nKind == DIAG_INIT_END) {
        if (++Pass > 1) return false;
        EntryIndex = 0;
    }
    return true;
}

void CInitEcuLogic::SkipAttempt() {
    if (!AdvanceEntry()) return Fail(LastFailure != 0 ? LastFailure : ERR_INVALID_PROTOCOL_ID);
    Attempt();
}

void CInitEcuLogic::NextAttempt(std::uint32_t status) {
    LastFailure = status;
    if (!AdvanceEntry()) return Fail(status);
    Ticks = 0;
    TimerRunning = true;
    Services.StartTimer(kRetryTickMs);
}

void CInitEcuLogic::OnTimer() {
    if (!TimerRunning) return;
    if (++Ticks < kRetryTicks) return;
    TimerRunning = false;
    Services.KillTimer();
    Attempt();
}

bool CInitEcuLogic::BeginStopCommunication() {
    if (Stopping || Services.Bridge().SystemId() == SYSTEM_ID_OBD) return false;
    Stopping = true;
    PostStopCommunication();
    return true;
}

bool CEcuInitCommon::RequestClose() {
    if (TimerRunning) {
        TimerRunning = false;
        Services.KillTimer();
    }
    if (Form.IsWaitingReply()) return false;
    CSessionBridge& bridge = Services.Bridge();
    if (bridge.IsSessionActive()) {
        if (bridge.LastError() == 0 && BeginStopCommunication()) return false;
        Services.SetSessionActive(false);
        bridge.SetLastError(0);
    }
    if (bridge.IsConnected()) {
        bridge.PostDisconnect(&Form);
        return false;
    }
    Services.SaveSystemSettings();
    bridge.ClearEcuLink();
    Form.CloseForm();
    return true;
}
