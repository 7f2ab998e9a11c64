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
      MainWindow(mainWindow),
      HelpContextId(helpContextId),
      OnCancelOwner(std::move(onCancel)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    Text = new wxStaticText(this, 1000, DictText("IDL_RES_INITIALIZING_ECU"));
    sizer->Add(Text, 0, wxALL | wxEXPAND, 12);
    if (withProgress) {
        Progress = new wxGauge(this, 1168, 1, wxDefaultPosition, FromDIP(wxSize(260, 16)));
        sizer->Add(Progress, 0, wxLEFT | wxRIGHT | wxEXPAND, 12);
    }
    CancelButton = new wxButton(this, wxID_CANCEL, DictText("IDL_RES_CANCEL"));
    sizer->Add(CancelButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 12);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CInitEcuDlg::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_HELP, &CInitEcuDlg::OnHelp, this);
    Bind(wxEVT_CLOSE_WINDOW, &CInitEcuDlg::OnClose, this);
    CentreOnParent();
    if (MainWindow) MainWindow->Disable();
    Enable();
    Show();
    testhook::Report(testevent::kInitDialogShown);
}

CInitEcuDlg::~CInitEcuDlg() {
    if (MainWindow) MainWindow->Enable();
    testhook::Report(testevent::kInitDialogClosed);
}

void CInitEcuDlg::SetProgressRange(int total) {
    if (Progress) Progress->SetRange(total > 0 ? total : 1);
}

void CInitEcuDlg::SetProgress(int position) {
    if (Progress) Progress->SetValue(std::min(position, Progress->GetRange()));
}

void CInitEcuDlg::Cancel() {
    if (Cancelled) return;
    Cancelled = true;
    Text->SetLabel(DictText("IDL_RES_CANCEL_INIT_ECU"));
    CancelButton->Disable();
    if (OnCancelOwner) {
        // The owner may destroy this dialog from inside the call.
        auto call = OnCancelOwner;
        call();
    }
}

void CInitEcuDlg::OnCancel(wxCommandEvent&) {
    Cancel();
}

void CInitEcuDlg::OnClose(wxCloseEvent&) {
    Cancel();
}

void CInitEcuDlg::OnHelp(wxHelpEvent&) {
    wxGetApp().WinHelp(HelpContextId, HH_HELP_CONTEXT);
}
