#include "screens/datadump/data_dump_session.h"

#include <algorithm>
#include <cstring>

#include "core/comm/result_code.h"

namespace {

void FillTransaction(PT_TRANSACTION& tx, PASSTHRU_MSG* request, PASSTHRU_MSG* response) {
    tx = {.MsgCount = 1, .Reserved = 2, .Requests = request, .Responses = response};
}

}  // namespace

void CDataDumpSession::Start() {
    m_nRunState = kRunning;
    m_bReleaseWanted = false;
    m_Ring.Reset();
    m_Current.clear();
    if (m_bExiting) return;
    if (m_bReadOut) {
        m_bRestart = true;
        return;
    }
    PostRead();
}

void CDataDumpSession::Hold() {
    m_nRunState = kHeld;
    m_bRestart = false;
}

bool CDataDumpSession::Execute(const std::uint8_t bytes[5]) {
    if (!IsRunning() || m_bExiting) return false;
    if (m_bCommandOut) {
        std::memcpy(m_Queued, bytes, 5);
        m_bCommandQueued = true;
        return true;
    }
    std::memcpy(m_Bytes + 1, bytes, 5);
    m_nBusyResends = 0;
    PostCommand();
    return true;
}

void CDataDumpSession::EndDeferErrors() {
    --m_nDeferDepth;
    if (m_nDeferDepth > 0 || m_nDeferredStatus == 0) return;
    const std::uint32_t status = m_nDeferredStatus;
    m_nDeferredStatus = 0;
    if (!m_bExiting) m_Host.ShowError(status);
}

bool CDataDumpSession::RequestExit() {
    Hold();
    m_bExiting = true;
    m_bCommandQueued = false;
    m_bReleaseWanted = true;
    if (IsBusy()) return false;
    return !ReleaseNext();
}

bool CDataDumpSession::ReleaseNext() {
    if (!m_bReleaseWanted || m_bCommandOut || m_Driven.empty()) return false;
    const std::uint8_t release[5] = {m_Driven.front(), 0, 0, 0, 0};
    const REQUEST_SESSION session = m_Host.RequestSession();
    ::BuildRequest(&m_CommandRequest, REQ_MAKER_CONTROL, release, 0, 0, 0, session);
    m_CommandResponse = PASSTHRU_MSG{};
    FillTransaction(m_CommandTx, &m_CommandRequest, &m_CommandResponse);
    m_bCommandOut = true;
    m_bReleasing = true;
    m_nBusyResends = 0;
    m_Host.PostTransaction(&m_CommandTx);
    return true;
}

bool CDataDumpSession::RepeatBusy(std::uint32_t status) {
    if (NegativeResponseCode(status, m_CommandRequest, m_CommandResponse) != NRC_ROUTINE_NOT_COMPLETE)
        return false;
    if (m_nBusyResends >= kMaxBusyResends) return false;
    ++m_nBusyResends;
    FillTransaction(m_CommandTx, &m_CommandRequest, &m_CommandResponse);
    m_bCommandOut = true;
    m_Host.PostTransaction(&m_CommandTx);
    return true;
}

void CDataDumpSession::NoteCommandOutcome(std::uint32_t status) {
    // Refused by the ECU: nothing was driven. Any other outcome, a time-out
    // included, may have left the actuator driven.
    if (status == ERR_APP_NEGATIVE_RESPONSE) return;
    const std::uint8_t cpid = m_Bytes[1];
    std::erase(m_Driven, cpid);
    const bool release = std::all_of(m_Bytes + 2, m_Bytes + 6, [](std::uint8_t b) { return b == 0; });
    if (!release) m_Driven.push_back(cpid);
}

void CDataDumpSession::PostRead() {
    const REQUEST_SESSION session = m_Host.RequestSession();
    ::BuildRequest(&m_ReadRequest, REQ_READ_DATA_BY_LOCAL_ID, m_Bytes, 0, 0, 0, session);
    m_ReadResponse = PASSTHRU_MSG{};
    FillTransaction(m_ReadTx, &m_ReadRequest, &m_ReadResponse);
    m_bReadOut = true;
    m_Host.PostTransaction(&m_ReadTx);
}

void CDataDumpSession::PostCommand() {
    const REQUEST_SESSION session = m_Host.RequestSession();
    ::BuildRequest(&m_CommandRequest, REQ_MAKER_CONTROL, m_Bytes + 1, 0, 0, 0, session);
    m_CommandResponse = PASSTHRU_MSG{};
    FillTransaction(m_CommandTx, &m_CommandRequest, &m_CommandResponse);
    m_bCommandOut = true;
    m_bCommandSent = true;
    m_Host.PostTransaction(&m_CommandTx);
}

void CDataDumpSession::OnTransactionDone(PT_TRANSACTION* request, std::uint32_t status) {
    const bool read = request == &m_ReadTx;
    if (read) {
        m_bReadOut = false;
    } else if (request == &m_CommandTx) {
        m_bCommandOut = false;
    } else {
        return;
    }
    const bool release = !read && m_bReleasing;
    if (!read) {
        // A busy answer goes out again within the bound, whatever else happens meanwhile.
        if (RepeatBusy(status)) return;
        if (release) {
            m_bReleasing = false;
            // Tried within the bound: nothing more can be done for it from here.
            if (!m_Driven.empty()) m_Driven.erase(m_Driven.begin());
        } else {
            NoteCommandOutcome(status);
        }
        // The releases go out before anything else uses the command transaction.
        if (ReleaseNext()) return;
    }
    if (m_Host.CheckPendingClose()) return;
    if (m_bExiting) {
        CheckExit();
        return;
    }
    if (read) {
        OnReadDone(status);
    } else if (release) {
        PostQueuedCommand();
    } else {
        OnCommandDone(status);
    }
}

void CDataDumpSession::CheckExit() {
    if (!IsBusy() && !ReleaseNext()) m_Host.OnExitReady();
}

void CDataDumpSession::OnReadDone(std::uint32_t status) {
    if (m_bRestart) {
        // The answer belongs to the previous run (perhaps another identifier).
        m_bRestart = false;
        if (IsRunning()) PostRead();
        return;
    }
    if (status != 0) {
        if (m_nDeferDepth > 0) {
            if (m_nDeferredStatus == 0) m_nDeferredStatus = status;
            return;
        }
        StopWithError(status);
        return;
    }
    if (!IsRunning()) return;
    StoreSample();
    m_Host.OnNewAnswer();
    // The host may have held or left while handling the answer.
    if (IsRunning() && !m_bExiting && !m_bReadOut) PostRead();
}

void CDataDumpSession::OnCommandDone(std::uint32_t status) {
    if (status != 0) StopWithError(status);
    PostQueuedCommand();
}

void CDataDumpSession::PostQueuedCommand() {
    if (m_bCommandQueued && IsRunning() && !m_bCommandOut) {
        std::memcpy(m_Bytes + 1, m_Queued, 5);
        m_nBusyResends = 0;
        PostCommand();
    }
    m_bCommandQueued = false;
}

void CDataDumpSession::StopWithError(std::uint32_t status) {
    if (m_bErrorStop) return;
    m_bErrorStop = true;
    Hold();
    // The reading stopped on an error: what a command drove is handed back.
    m_bReleaseWanted = true;
    ReleaseNext();
    m_Host.OnErrorHold();
    m_Host.ShowError(status);
}

void CDataDumpSession::StoreSample() {
    unsigned h = 0;
    unsigned d = 0;
    std::size_t n = 0;
    if (ParseHeader(&m_ReadResponse, &h, &d) && d >= 2) n = d - 2;
    n = std::min(n, CDumpRing::kRecordBytes);
    const std::uint64_t now = m_Host.NowMs();
    if (m_Ring.Counter() == 0) m_nStartMs = now;
    const std::uint8_t* data = m_ReadResponse.Data + h + 2;
    m_Ring.Store(data, n, static_cast<std::uint32_t>(now - m_nStartMs));
    m_Current.assign(data, data + n);
}
