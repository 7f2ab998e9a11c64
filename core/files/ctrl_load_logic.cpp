#include "core/files/ctrl_load_logic.h"

#include "core/files/data_file_manager.h"
#include "core/session/form.h"

bool CCtrlLoadLogic::ShouldLeaveOnActivate(int reason) {
    return reason == kActivateReactivated;
}

void CCtrlLoadLogic::Close(CDataFileManager& files) {
    if (m_bClosed) return;
    m_bClosed = true;
    // After a failed load the reviewed system may never have been selected:
    // its settings would then be written from whatever the manager holds.
    if (m_bReviewSelected) files.Session().StoreSystemSettings();
    files.RestoreSession(m_pPrevious.get());
}
