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
    return !IsBusy();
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
    if (m_Host.CheckPendingClose()) return;
    if (m_bExiting) {
        CheckExit();
        return;
    }
    if (read) {
        OnReadDone(status);
    } else {
        OnCommandDone(status);
    }
}

void CDataDumpSession::CheckExit() {
    if (!IsBusy()) m_Host.OnExitReady();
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
    if (status == ERR_APP_NEGATIVE_RESPONSE) {
        unsigned h = 0;
        unsigned d = 0;
        const bool parsed = ParseHeader(&m_CommandResponse, &h, &d) && d >= 3;
        if (parsed && m_CommandResponse.Data[h + 2] == kBusyRepeat && m_nBusyResends < kMaxBusyResends) {
            ++m_nBusyResends;
            FillTransaction(m_CommandTx, &m_CommandRequest, &m_CommandResponse);
            m_bCommandOut = true;
            m_Host.PostTransaction(&m_CommandTx);
            return;
        }
    }
    if (status != 0) StopWithError(status);
    if (m_bCommandQueued && IsRunning()) {
        m_bCommandQueued = false;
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
