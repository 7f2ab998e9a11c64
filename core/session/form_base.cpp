#include "core/session/form_base.h"

#include "platform/archive.h"

void CFormBase::OnActivateForm(int) {
    if (Manager && Manager->IsSessionActive() && Manager->GetLastError() != 0) ChangeForm(0, 0);
}

bool CFormBase::RequestClose() {
    if (ClosePending) return true;
    if (IsWaitingReply()) {
        ClosePending = true;
        return true;
    }
    CloseForm();
    return true;
}

void CFormBase::CloseForm() {
    if (ClosePosted) return;
    ClosePosted = true;
    if (!Manager) return;
    Manager->SaveFormSettings(this);
    Manager->PostFormClosed(this);
}

bool CFormBase::CheckPendingClose() {
    if (!ClosePending) return false;
    ClosePending = false;
    RequestClose();
    return true;
}

bool CFormBase::ShowDeferredError() {
    if (!ErrorDeferred) return true;
    ErrorDeferred = false;
    if (!Manager || !Manager->IsSessionActive() || Manager->GetLastError() == 0) return true;
    ShowError(Manager->GetLastError(), 0);
    ChangeForm(0, 0);
    return false;
}

bool CFormBase::ChangeForm(std::uint32_t formId, std::uint32_t popFlags) {
    return Manager ? Manager->ChangeForm(formId, popFlags) : false;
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
    if (!Manager) return 0;
    BeginModal();
    const int result = Manager->ShowErrorBox(code, type);
    EndModal();
    return result;
}

void CFormBase::BeginModal() {
    if (Manager) Manager->BeginModal();
}

bool CFormBase::EndModal() {
    return Manager ? Manager->EndModal() : true;
}

bool CFormBase::IsModal() const {
    return Manager && Manager->IsModal();
}

bool CFormBase::IsWaitingReply() const {
    return Manager && Manager->IsWaiting(this);
}

void CFormBase::ReportReplyError(std::uint32_t code) {
    if (!Manager) return;
    Manager->SetLastError(code);
    if (IsModal()) {
        ErrorDeferred = true;
        return;
    }
    ShowError(code, 0);
    ChangeForm(0, 0);
}

void CFormBase::ScaleColumnWidth(int& width) const {
    if (StoredCellWidth > 0 && CellWidth >= 1 && StoredCellWidth != CellWidth && width >= 0) {
        width = static_cast<int>(static_cast<long long>(width) * CellWidth / StoredCellWidth);
    }
}

void CFormBase::WriteSettings(platform::CArchiveWriter& ar) {
    Schema = kSettingsSchema;
    ar.WriteSchema(Schema);
    ar.WriteU32(GetSettingsId());
    ar.WriteU32(TypeId);
    ar.WriteI32(CellWidth);
    ar.WriteI32(CellHeight);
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
    if ((id & kFormIdMask) != GetSettingsId() || type != TypeId) {
        throw platform::ArchiveError(platform::ArchiveError::kBadSchema, "settings of another screen");
    }
    // Taken only once the whole record is accepted, so a refused file leaves the defaults.
    StoredCellWidth = storedWidth;
    StoredCellHeight = storedHeight;
    Schema = schema;
}
