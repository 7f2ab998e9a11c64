/*
 * Walks over the systems that have a database module, trying the init entries of each until one is
 * accepted, and enables menu items for the systems found. Step is the hub: from the channel, the
 * session and the time since the last end it starts one action, and the reply or timer leads back
 * to it until the entry can be tried. NextEntry moves the walk on, and a null m_pRow marks its
 * end. m_Pending tells OnTransactionDone whether a reply answers an identification or a stop.
 */
#include "core/comm/result_code.h"
#include "core/session/form_base.h"
#include "core/session/session_bridge.h"
#include "screens/initecu/init_ecu_logic.h"

namespace {

// Ten hours. Open sets the last end this far back, so the first wake-up finds its pause of 5000 or
// 500 ms already over.
constexpr std::int64_t kLongAgoMs = 36000000;

// A full row of 32 entries needs no DIAG_INIT_END, hence the bound is tested before the entry is
// read.
int EntryCount(const DIAG_SYSTEM& row) {
    int n = 0;
    while (n < 32 && row.init[n].nKind != DIAG_INIT_END) ++n;
    return n;
}

}  // namespace

// Searches from `from` onwards and writes `index` only on success; a null return leaves it
// unchanged.
const DIAG_SYSTEM* CStartDiagLogic::NextRowWithModule(std::uint32_t from, std::uint32_t& index) {
    for (std::uint32_t i = from;; ++i) {
        const DIAG_SYSTEM* row = GetDiagSystemRow(i);
        if (!row) return nullptr;
        if (m_Services.HasSystem(row->nSystemId)) {
            index = i;
            return row;
        }
    }
}

void CStartDiagLogic::Open() {
    m_nRowIndex = 0;
    m_nEntryIndex = 0;
    m_bTimerRunning = false;
    m_nTried = 0;
    m_nLastEnd = static_cast<std::int64_t>(m_Services.NowMs()) - kLongAgoMs;
    m_nTotal = 0;
    // Counts entries, not systems: two systems with 2 and 3 entries give a range of 5.
    for (std::uint32_t i = 0; const DIAG_SYSTEM* row = GetDiagSystemRow(i); ++i)
        if (m_Services.HasSystem(row->nSystemId)) m_nTotal += EntryCount(*row);
    m_Services.BuildSystemMenu();
    if (m_nTotal == 0) {
        // Without a readable module nothing can be asked of the vehicle: the
        // installation is at fault, not the vehicle.
        m_Services.CloseDialog();
        m_Services.ReportNoDatabase();
        m_Form.ChangeForm(0, 0);
        return;
    }
    m_pRow = NextRowWithModule(0, m_nRowIndex);
    m_Services.SetProgressRange(m_nTotal);
    m_Services.SetProgress(0);
    Step();
}

void CStartDiagLogic::Fail(std::uint32_t status) {
    m_Form.ShowError(status, 0);
    m_Form.ChangeForm(0, 0);
}

void CStartDiagLogic::Step() {
    CSessionBridge& bridge = m_Services.Bridge();
    bridge.SetLastError(0);
    m_Services.SetProgress(m_nTried);
    // End of the walk. Step comes through here up to three times: it stops the session, then
    // disconnects, and only with both gone opens the system menu or reports that no ECU was found.
    if (!m_pRow) {
        if (bridge.IsSessionActive())
            StopCommunication();
        else if (bridge.IsConnected())
            bridge.PostDisconnect(&m_Form);
        else if (m_bFound)
            m_Form.ChangeForm(kSystemMenuId, 0);
        else
            Fail(ERR_APP_NO_ECU);
        return;
    }
    const DIAG_INIT_ENTRY& entry = Entry();
    const unsigned long protocol = EntryProtocol(entry.nKind);
    // A wake-up needs a channel of the entry's protocol with no session left from the system
    // before.
    const bool ready =
        bridge.IsConnected() && bridge.GetProtocolId() == protocol && !bridge.IsSessionActive();
    const std::int64_t sinceEnd = static_cast<std::int64_t>(m_Services.NowMs()) - m_nLastEnd;
    if (IsFastInitKind(entry.nKind)) {
        if (ready) {
            if (m_bDisconnectBeforeFastInit) {
                // Cleared before the disconnect is posted; otherwise Step would disconnect again
                // as soon as the new channel is ready.
                m_bDisconnectBeforeFastInit = false;
                bridge.PostDisconnect(&m_Form);
            } else if (m_bDisconnectAfterStop) {
                m_bDisconnectAfterStop = false;
                bridge.PostDisconnect(&m_Form);
            } else if (sinceEnd < kFastInitPauseMs) {
                // Waits the whole pause from now, not the remainder: 2000 ms after the last end it
                // still waits 5000. Step then measures again.
                m_bTimerRunning = true;
                m_Services.StartTimer(kFastInitPauseMs);
            } else {
                PostFastInit(entry);
            }
        } else if (bridge.IsSessionActive()) {
            // Remembered across the stop, so that the fast initialisation starts on a new channel
            // and not on the one the old session used.
            m_bDisconnectAfterStop = true;
            StopCommunication();
        } else if (bridge.IsConnected()) {
            bridge.PostDisconnect(&m_Form);
        } else {
            PostConnect(protocol);
        }
    } else if (entry.nKind == DIAG_INIT_OBD_CAN) {
        if (ready) {
            // Set before the request goes out, because OnTransactionDone drops a reply that has no
            // pending state.
            m_Pending = kIdentifying;
            StartSession(*m_pRow, entry, 0);
        } else {
            ReachChannel(protocol);
        }
    } else if (IsFiveBaudKind(entry.nKind)) {
        if (ready) {
            if (sinceEnd < kFiveBaudPauseMs) {
                m_bTimerRunning = true;
                m_Services.StartTimer(kFiveBaudPauseMs);
            } else {
                PostFiveBaud(entry);
            }
        } else {
            ReachChannel(protocol);
        }
    }
}

// Undoes one layer per call, session first, then channel, and connects only when both are gone;
// each reply returns to Step, which calls again if needed.
void CStartDiagLogic::ReachChannel(unsigned long protocol) {
    CSessionBridge& bridge = m_Services.Bridge();
    if (bridge.IsSessionActive())
        StopCommunication();
    else if (bridge.IsConnected())
        bridge.PostDisconnect(&m_Form);
    else
        PostConnect(protocol);
}

void CStartDiagLogic::StopCommunication() {
    if (m_Services.Bridge().SystemId() == SYSTEM_ID_OBD) {
        // Generic OBD-II has no session to end: the ECUs time out by themselves.
        m_Pending = kNone;
        m_nLastEnd = static_cast<std::int64_t>(m_Services.NowMs());
        m_Services.SetSessionActive(false);
        m_Services.Bridge().SetLastError(0);
        // No request was posted here, so no reply would bring the walk back to Step.
        Step();
        return;
    }
    m_Pending = kStopping;
    PostStopCommunication();
}

void CStartDiagLogic::OnConnectDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    // m_pRow is tested first because Entry dereferences it, and it is null once the walk has
    // ended.
    const bool can = m_pRow && Entry().nKind == DIAG_INIT_OBD_CAN;
    // A library without CAN leaves CAN out of the walk, without an error of its own.
    if (result != 0 && can) return NextEntry(false);
    if (result != 0) return Fail(result);
    // The row's timings are the K-line's.
    if (!m_pRow || can || !PostSetConfig(*m_pRow)) OnSetConfigDone(0);
}

void CStartDiagLogic::OnSetConfigDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    if (result != 0) return Fail(result);
    Step();
}

void CStartDiagLogic::OnDisconnectDone(std::uint32_t) {
    if (m_Form.CheckPendingClose()) return;
    // The pause before the next wake-up counts from here, so reconnecting uses up part of it.
    m_nLastEnd = static_cast<std::int64_t>(m_Services.NowMs());
    Step();
}

void CStartDiagLogic::OnFastInitDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    std::uint16_t keyBytes = 0;
    if (result == 0 && KeyBytesFromFastInit(m_Responses[0], keyBytes)) {
        m_Pending = kIdentifying;
        StartSession(*m_pRow, Entry(), keyBytes);
        return;
    }
    // Set before the walk goes on, so the very next fast initialisation
    // starts on a fresh channel after the pause.
    m_bDisconnectBeforeFastInit = true;
    // A failed wake-up is not shown as an error: the walk just goes to the next entry, and only a
    // walk that finds nothing reports one.
    NextEntry(false);
}

void CStartDiagLogic::OnFiveBaudInitDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    if (result != 0) return NextEntry(false);
    m_Pending = kIdentifying;
    StartSession(*m_pRow, Entry(),
                 static_cast<std::uint16_t>(m_FiveBaud.KeyByte2 << 8 | m_FiveBaud.KeyByte1));
}

void CStartDiagLogic::OnTransactionDone(std::uint32_t result) {
    if (m_Form.CheckPendingClose()) return;
    const State state = m_Pending;
    // Cleared before anything else is started, since Step and NextEntry may set it anew for the
    // next request.
    m_Pending = kNone;
    CSessionBridge& bridge = m_Services.Bridge();
    if (state == kStopping) {
        m_nLastEnd = static_cast<std::int64_t>(m_Services.NowMs());
        m_Services.SetSessionActive(false);
        bridge.SetLastError(0);
        Step();
        return;
    }
    if (state != kIdentifying) return;
    if (result != 0 || !TakeIdents()) return NextEntry(false);
    // Records the ECU that answered, so that Step sees a live session and ends it before the next
    // entry is tried.
    if (!bridge.IsSessionActive()) {
        m_Services.SetSessionActive(true);
        bridge.SetSystemId(m_pRow->nSystemId);
        bridge.SetTesterAddress(Entry().nTesterAddress);
        bridge.SetEcuAddress(Entry().nEcuAddress);
        bridge.SetHeaderFlags(0);
    }
    if (m_Services.GetAvailableItems() & kAvailPickIdent) {
        // The call stands before m_bFound on purpose: the other way round, || would skip it after
        // the first find and later systems would keep their menu items disabled.
        m_bFound = m_Services.EnableSystemMenuItem(m_pRow->nSystemId) || m_bFound;
        return NextEntry(true);
    }
    // An identification without an ECU record is no find: the walk falls through to the system's
    // next entry.
    if (m_Services.LoadDatabase(m_Ident1, m_Ident2)) {
        m_bFound = m_Services.EnableSystemMenuItem(m_pRow->nSystemId) || m_bFound;
        return NextEntry(true);
    }
    NextEntry(false);
}

// A find skips the system's remaining entries. With three entries and a find on the first,
// m_nTried rises by 1, not 3, so the progress can end below the total.
void CStartDiagLogic::NextEntry(bool found) {
    if (!found) {
        ++m_nEntryIndex;
        if (m_nEntryIndex < 32 && Entry().nKind != DIAG_INIT_END) {
            ++m_nTried;
            Step();
            return;
        }
    }
    m_nEntryIndex = 0;
    // Searches from the row after the current one; null means no further system, and the Step
    // below then winds up.
    m_pRow = NextRowWithModule(m_nRowIndex + 1, m_nRowIndex);
    ++m_nTried;
    Step();
}

void CStartDiagLogic::OnTimer() {
    if (!m_bTimerRunning) return;
    // The flag and timer are cleared before Step, which may start a new pause of its own.
    m_bTimerRunning = false;
    m_Services.KillTimer();
    Step();
}

bool CStartDiagLogic::BeginStopCommunication() {
    // For OBD, StopCommunication would call Step and carry on the walk during a close, so
    // RequestClose is told to clear the session itself. A stop reply that meets a pending close
    // leaves kStopping set, which keeps a second stop from being posted.
    if (m_Pending == kStopping || m_Services.Bridge().SystemId() == SYSTEM_ID_OBD) return false;
    StopCommunication();
    return true;
}
