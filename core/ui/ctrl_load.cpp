#include "core/ui/ctrl_load.h"

#include "core/ui/ctrl_manager.h"

CCtrlLoad::CCtrlLoad(std::uint32_t formId, CDataFileManager& files)
    : CFuncWnd(kTypeLoad, formId), m_Files(files) {
    m_bTransparent = true;
}

bool CCtrlLoad::Create(const wxRect& rect, CCtrlManager* parent, wxWindowID id) {
    m_pManagerWindow = parent;
    // A transparent background can only be chosen before the window exists.
    SetBackgroundStyle(wxBG_STYLE_TRANSPARENT);
    return wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(),
                            wxTRANSPARENT_WINDOW | wxBORDER_NONE, "LOADCTRL");
}

void CCtrlLoad::OnActivateForm(int reason) {
    if (CCtrlLoadLogic::ShouldLeaveOnActivate(reason)) {
        ChangeForm(0, 0);
        return;
    }
    CFormBase::OnActivateForm(reason);
}

bool CCtrlLoad::RequestClose() {
    m_bClosePending = true;
    m_Logic.Close(m_Files);
    CloseForm();
    return true;
}
