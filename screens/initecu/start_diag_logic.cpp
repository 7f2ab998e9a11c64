#include "core/comm/result_code.h"
#include "core/session/form_base.h"
#include "core/session/session_bridge.h"
#include "screens/initecu/init_ecu_logic.h"

namespace {

constexpr std::int64_t kLongAgoMs = 36000000;

int EntryCount(const DIAG_SYSTEM& row) {
    int n = 0;
    while (n < 32 && row.init[n].nKind != DIAG_INIT_END) ++n;
    return n;
}

}  // namespace

const DIAG_SYSTEM* CStartDiagLogic::NextRowWithModule(std::uint32_t from, std::uint32_t& index) {
    for (std::uint32_t i = from;; ++i) {
        const DIAG_SYSTEM* row = GetDiagSystemRow(i);
        if (!row) return nullptr;
        if (Services.HasSystem(row->nSystemId)) {
            index = i;
            return row;
        }
    }
}

void CStartDiagLogic::Open() {
    RowIndex = 0;
    EntryIndex = 0;
    TimerRunning = false;
    Tried = 0;
    LastEnd = static_cast<std::int64_t>(Services.NowMs()) - kLongAgoMs;
    Total = 0;
    for (std::uint32_t i = 0; const DIAG_SYSTEM* row = GetDiagSystemRow(i); ++i)
        if (Services.HasSystem(row->nSystemId)) Total += EntryCount(*row);
    Services.BuildSystemMenu();
    if (Total == 0) {
        // Without a readable module nothing can be asked of the vehicle: the
        // installation is at fault, not the vehicle.
        Services.CloseDialog();
        Services.ReportNoDatabase();
        Form.ChangeForm(0, 0);
        return;
    }
    Row = NextRowWithModule(0, RowIndex);
    Services.SetProgressRange(Total);
    Services.SetProgress(0);
    Step();
}

void CStartDiagLogic::Fail(std::uint32_t status) {
    Form.ShowError(status, 0);
    Form.ChangeForm(0, 0);
}

void CStartDiagLogic::Step() {
    CSessionBridge& bridge = Services.Bridge();
    bridge.SetLastError(0);
    Services.SetProgress(Tried);
    if (!Row) {
        if (bridge.IsSessionActive())
            StopCommunication();
        else if (bridge.IsConnected())
            bridge.PostDisconnect(&Form);
        else if (Found)
            Form.ChangeForm(kSystemMenuId, 0);
        else
            Fail(ERR_APP_NO_ECU);
        return;
    }
    const DIAG_INIT_ENTRY& entry = Entry();
    const unsigned long protocol = EntryProtocol(entry.nKind);
    const bool ready =
        bridge.IsConnected() && bridge.GetProtocolId() == protocol && !bridge.IsSessionActive();
    const std::int64_t sinceEnd = static_cast<std::int64_t>(Services.NowMs()) - LastEnd;
    if (IsFastInitKind(entry.nKind)) {
        if (ready) {
            if (DisconnectBeforeFastInit) {
                DisconnectBeforeFastInit = false;
                bridge.PostDisconnect(&Form);
            } else if (DisconnectAfterStop) {
                DisconnectAfterStop = false;
                bridge.PostDisconnect(&Form);
            } else if (sinceEnd < kFastInitPauseMs) {
                TimerRunning = true;
                Services.StartTimer(kFastInitPauseMs);
            } else {
                PostFastInit(entry);
            }
        } else if (bridge.IsSessionActive()) {
            DisconnectAfterStop = true;
            StopCommunication();
        } else if (bridge.IsConnected()) {
            bridge.PostDisconnect(&Form);
        } else {
            PostConnect(protocol);
        }
    } else if (entry.nKind == DIAG_INIT_OBD_CAN) {
        if (ready) {
            Pending = kIdentifying;
            StartSession(*Row, entry, 0);
        } else {
            ReachChannel(protocol);
        }
    } else if (IsFiveBaudKind(entry.nKind)) {
        if (ready) {
            if (sinceEnd < kFiveBaudPauseMs) {
                TimerRunning = true;
                Services.StartTimer(kFiveBaudPauseMs);
            } else {
                PostFiveBaud(entry);
            }
        } else {
            ReachChannel(protocol);
        }
    }
}

void CStartDiagLogic::ReachChannel(unsigned long protocol) {
    CSessionBridge& bridge = Services.Bridge();
    if (bridge.IsSessionActive())
        StopCommunication();
    else if (bridge.IsConnected())
        bridge.PostDisconnect(&Form);
    else
        PostConnect(protocol);
}

void CStartDiagLogic::StopCommunication() {
    if (Services.Bridge().SystemId() == SYSTEM_ID_OBD) {
        // Generic OBD-II has no session to end: the ECUs time out by themselves.
        Pending = kNone;
        LastEnd = static_cast<std::int64_t>(Services.NowMs());
        Services.SetSessionActive(false);
        Services.Bridge().SetLastError(0);
        Step();
        return;
    }
    Pending = kStopping;
    PostStopCommunication();
}

void CStartDiagLogic::OnConnectDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    const bool can = Row && Entry().nKind == DIAG_INIT_OBD_CAN;
    // A library without CAN leaves CAN out of the walk, without an error of its own.
    if (result != 0 && can) return NextEntry(false);
    if (result != 0) return Fail(result);
    // The row's timings are the K-line's.
    if (!Row || can || !PostSetConfig(*Row)) OnSetConfigDone(0);
}

void CStartDiagLogic::OnSetConfigDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    if (result != 0) return Fail(result);
    Step();
}

void CStartDiagLogic::OnDisconnectDone(std::uint32_t) {
    if (Form.CheckPendingClose()) return;
    LastEnd = static_cast<std::int64_t>(Services.NowMs());
    Step();
}

void CStartDiagLogic::OnFastInitDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    std::uint16_t keyBytes = 0;
    if (result == 0 && KeyBytesFromFastInit(Responses[0], keyBytes)) {
        Pending = kIdentifying;
        StartSession(*Row, Entry(), keyBytes);
        return;
    }
    // Set before the walk goes on, so the very next fast initialisation
    // starts on a fresh channel after the pause.
    DisconnectBeforeFastInit = true;
    NextEntry(false);
}

void CStartDiagLogic::OnFiveBaudInitDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    if (result != 0) return NextEntry(false);
    Pending = kIdentifying;
    StartSession(*Row, Entry(), static_cast<std::uint16_t>(FiveBaud.KeyByte2 << 8 | FiveBaud.KeyByte1));
}

void CStartDiagLogic::OnTransactionDone(std::uint32_t result) {
    if (Form.CheckPendingClose()) return;
    const State state = Pending;
    Pending = kNone;
    CSessionBridge& bridge = Services.Bridge();
    if (state == kStopping) {
        LastEnd = static_cast<std::int64_t>(Services.NowMs());
        Services.SetSessionActive(false);
        bridge.SetLastError(0);
        Step();
        return;
    }
    if (state != kIdentifying) return;
    if (result != 0 || !TakeIdents()) return NextEntry(false);
    if (!bridge.IsSessionActive()) {
        Services.SetSessionActive(true);
        bridge.SetSystemId(Row->nSystemId);
        bridge.SetTesterAddress(Entry().nTesterAddress);
        bridge.SetEcuAddress(Entry().nEcuAddress);
        bridge.SetHeaderFlags(0);
    }
    if (Services.GetAvailableItems() & kAvailPickIdent) {
        Found = Services.EnableSystemMenuItem(Row->nSystemId) || Found;
        return NextEntry(true);
    }
    if (Services.LoadDatabase(Ident1, Ident2)) {
        Found = Services.EnableSystemMenuItem(Row->nSystemId) || Found;
        return NextEntry(true);
    }
    NextEntry(false);
}

void CStartDiagLogic::NextEntry(bool found) {
    if (!found) {
        ++EntryIndex;
        if (EntryIndex < 32 && Entry().nKind != DIAG_INIT_END) {
            ++Tried;
            Step();
            return;
        }
    }
    EntryIndex = 0;
    Row = NextRowWithModule(RowIndex + 1, RowIndex);
    ++Tried;
    Step();
}

void CStartDiagLogic::OnTimer() {
    if (!TimerRunning) return;
    TimerRunning = false;
    Services.KillTimer();
    Step();
}

bool CStartDiagLogic::BeginStopCommunication() {
    if (Pending == kStopping || Services.Bridge().SystemId() == SYSTEM_ID_OBD) return false;
    StopCommunication();
    return true;
}
