/*
 * A modeless dialog that blocks the main window for its own lifetime: the constructor disables
 * that window and the destructor enables it again. Button and window close both end in Cancel,
 * which acts once, shows that cancelling is under way and calls the owner back. The dialog does
 * not destroy itself; it stays up until its owner removes it.
 */
#include "screens/initecu/init_ecu_dlg.h"

#include "core/text/dictionary.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

wxString DictText(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

}  // namespace

CInitEcuDlg::CInitEcuDlg(wxWindow* mainWindow, bool withProgress, std::uint32_t helpContextId,
                         std::function<void()> onCancel)
    : wxDialog(mainWindow, wxID_ANY, DictText("IDL_RES_INIT_ECU_TITLE"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU),
      m_MainWindow(mainWindow),
      m_nHelpContextId(helpContextId),
      m_OnCancelOwner(std::move(onCancel)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pText = new wxStaticText(this, 1000, DictText("IDL_RES_INITIALIZING_ECU"));
    sizer->Add(m_pText, 0, wxALL | wxEXPAND, 12);
    // Without a bar m_pProgress stays null, and both progress setters then do nothing.
    if (withProgress) {
        m_pProgress = new wxGauge(this, 1168, 1, wxDefaultPosition, FromDIP(wxSize(260, 16)));
        sizer->Add(m_pProgress, 0, wxLEFT | wxRIGHT | wxEXPAND, 12);
    }
    m_pCancelButton = new wxButton(this, wxID_CANCEL, DictText("IDL_RES_CANCEL"));
    sizer->Add(m_pCancelButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 12);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CInitEcuDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_HELP, &CInitEcuDlg::OnHelp, this);
    Bind(wxEVT_CLOSE_WINDOW, &CInitEcuDlg::OnClose, this);
    CentreOnParent();
    if (m_MainWindow) m_MainWindow->Disable();
    // Enabled after its parent was disabled, so that the dialog itself still takes the Cancel
    // click.
    Enable();
    Show();
    testhook::Report(testevent::kInitDialogShown);
}

CInitEcuDlg::~CInitEcuDlg() {
    // The weak reference reads null when no main window was given or it has already gone, and
    // there is then nothing to enable.
    if (m_MainWindow) m_MainWindow->Enable();
    testhook::Report(testevent::kInitDialogClosed);
}

void CInitEcuDlg::SetProgressRange(int total) {
    // A total of 0 or less becomes 1, so the gauge keeps a usable range.
    if (m_pProgress) m_pProgress->SetRange(total > 0 ? total : 1);
}

void CInitEcuDlg::SetProgress(int position) {
    // Capped at the current range, so the range has to be set first: with the initial range of 1,
    // position 3 would show as 1.
    if (m_pProgress) m_pProgress->SetValue(std::min(position, m_pProgress->GetRange()));
}

void CInitEcuDlg::Cancel() {
    // A second click or a close after the click ends here, so the owner is called at most once.
    if (m_bCancelled) return;
    m_bCancelled = true;
    m_pText->SetLabel(DictText("IDL_RES_CANCEL_INIT_ECU"));
    m_pCancelButton->Disable();
    if (m_OnCancelOwner) {
        // The owner may destroy this dialog from inside the call.
        auto call = m_OnCancelOwner;
        // No member may be touched after this call, as the dialog may be gone by then.
        call();
    }
}

void CInitEcuDlg::OnCancel(wxCommandEvent&) {
    Cancel();
}

void CInitEcuDlg::OnClose(wxCloseEvent&) {
    // The event is neither skipped nor answered with Destroy, so closing the window only asks for
    // the cancel and leaves the dialog standing.
    Cancel();
}

void CInitEcuDlg::OnHelp(wxHelpEvent&) {
    wxGetApp().WinHelp(m_nHelpContextId, HH_HELP_CONTEXT);
}
