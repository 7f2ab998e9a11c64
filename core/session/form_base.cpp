#include "core/session/form_base.h"

#include "platform/archive.h"

void CFormBase::OnActivateForm(int) {
    if (m_pManager && m_pManager->IsSessionActive() && m_pManager->GetLastError() != 0) ChangeForm(0, 0);
}

bool CFormBase::RequestClose() {
    if (m_bClosePending) return true;
    if (IsWaitingReply()) {
        m_bClosePending = true;
        return true;
    }
    CloseForm();
    return true;
}

void CFormBase::CloseForm() {
    if (m_bClosePosted) return;
    m_bClosePosted = true;
    if (!m_pManager) return;
    m_pManager->SaveFormSettings(this);
    m_pManager->PostFormClosed(this);
}

bool CFormBase::CheckPendingClose() {
    if (!m_bClosePending) return false;
    m_bClosePending = false;
    RequestClose();
    return true;
}

bool CFormBase::ShowDeferredError() {
    if (!m_bErrorDeferred) return true;
    m_bErrorDeferred = false;
    if (!m_pManager || !m_pManager->IsSessionActive() || m_pManager->GetLastError() == 0) return true;
    ShowError(m_pManager->GetLastError(), 0);
    ChangeForm(0, 0);
    return false;
}

bool CFormBase::ChangeForm(std::uint32_t formId, std::uint32_t popFlags) {
    return m_pManager ? m_pManager->ChangeForm(formId, popFlags) : false;
}

void CFormBase::OnConnectDone(PT_CONNECT*, std::uint32_t) {
    CheckPendingClose();
}
void CFormBase::OnDisconnectDone(std::uint32_t) {
    CheckPendingClose();
}
void CFormBase::OnWriteMsgsDone(PT_MSGS*, std::uint32_t) {
    CheckPendingClose();
}
void CFormBase::OnReadMsgsDone(PT_MSGS*, std::uint32_t) {
    CheckPendingClose();
}
void CFormBase::OnTransactionDone(PT_TRANSACTION*, std::uint32_t) {
    CheckPendingClose();
}
void CFormBase::OnFastInitDone(PT_FASTINIT*, std::uint32_t) {
    CheckPendingClose();
}
void CFormBase::OnFiveBaudInitDone(PT_FIVEBAUD*, std::uint32_t) {
    CheckPendingClose();
}
void CFormBase::OnSetConfigDone(SCONFIG_LIST*, std::uint32_t) {
    CheckPendingClose();
}
void CFormBase::OnReadVersionDone(PT_VERSION*, std::uint32_t) {
    CheckPendingClose();
}
void CFormBase::OnNopDone(void*, std::uint32_t) {
    CheckPendingClose();
}

int CFormBase::ShowError(std::uint32_t code, unsigned type) {
    if (!m_pManager) return 0;
    BeginModal();
    const int result = m_pManager->ShowErrorBox(code, type);
    EndModal();
    return result;
}

void CFormBase::BeginModal() {
    if (m_pManager) m_pManager->BeginModal();
}

bool CFormBase::EndModal() {
    return m_pManager ? m_pManager->EndModal() : true;
}

bool CFormBase::IsModal() const {
    return m_pManager && m_pManager->IsModal();
}

bool CFormBase::IsWaitingReply() const {
    return m_pManager && m_pManager->IsWaiting(this);
}

void CFormBase::ReportReplyError(std::uint32_t code) {
    if (!m_pManager) return;
    m_pManager->SetLastError(code);
    if (IsModal()) {
        m_bErrorDeferred = true;
        return;
    }
    ShowError(code, 0);
    ChangeForm(0, 0);
}

void CFormBase::ScaleColumnWidth(int& width) const {
    if (m_nStoredCellWidth > 0 && m_nCellWidth >= 1 && m_nStoredCellWidth != m_nCellWidth && width >= 0) {
        width = static_cast<int>(static_cast<long long>(width) * m_nCellWidth / m_nStoredCellWidth);
    }
}

void CFormBase::WriteSettings(platform::CArchiveWriter& ar) {
    m_nSchema = kSettingsSchema;
    ar.WriteSchema(m_nSchema);
    ar.WriteU32(GetSettingsId());
    ar.WriteU32(m_nTypeId);
    ar.WriteI32(m_nCellWidth);
    ar.WriteI32(m_nCellHeight);
}

void CFormBase::ReadSettings(platform::CArchiveReader& ar) {
    const std::uint32_t schema = ar.ReadSchema(kSettingsSchema);
    const std::uint32_t id = ar.ReadU32();
    const std::uint32_t type = ar.ReadU32();
    int storedWidth = 0;
    int storedHeight = 0;
    if (schema >= 3) {
        storedWidth = ar.ReadI32();
        storedHeight = ar.ReadI32();
    }
    if ((id & kFormIdMask) != GetSettingsId() || type != m_nTypeId) {
        throw platform::ArchiveError(platform::ArchiveError::kBadSchema, "settings of another screen");
    }
    // Taken only once the whole record is accepted, so a refused file leaves the defaults.
    m_nStoredCellWidth = storedWidth;
    m_nStoredCellHeight = storedHeight;
    m_nSchema = schema;
}
