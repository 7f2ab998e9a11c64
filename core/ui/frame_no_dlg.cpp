#include "core/ui/frame_no_dlg.h"

#include "core/text/dictionary.h"
#include "core/ui/dialog_buttons.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

wxString Text(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

}  // namespace

CFrameNoDlg::CFrameNoDlg(wxWindow* parent, const FRAME_NUMBER_CHOICES& choices, const std::string& text)
    : wxDialog(parent, wxID_ANY, Text("IDL_RES_FRAMENO_TITLE")) {
    wxArrayString entries;
    for (const std::string& e : choices.entries) entries.Add(wxString::FromUTF8(e));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, IDC_FRAMENO_LABEL, Text("IDL_RES_VEH_FRAMENO")), 0, wxALL, 8);
    m_pCombo = new wxComboBox(this, IDC_FRAMENO_COMBO, wxString::FromUTF8(text), wxDefaultPosition,
                              wxSize(260, -1), entries, wxCB_DROPDOWN);
    if (choices.selected >= 0) m_pCombo->SetSelection(choices.selected);
    sizer->Add(m_pCombo, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    AddOkCancelRow(this, sizer, Text("IDL_RES_OK"), Text("IDL_RES_CANCEL"));
    Bind(wxEVT_HELP, [](wxHelpEvent&) { wxGetApp().WinHelp(kFrameNoHelpContext, HH_HELP_CONTEXT); });
}

std::string CFrameNoDlg::GetFrameNumber() const {
    return m_pCombo->GetValue().utf8_string();
}

bool RunFrameNoDialog(wxWindow* parent, const FRAME_NUMBER_CHOICES& choices, std::string& text) {
    CFrameNoDlg dialog(parent, choices, text);
    testhook::Report(testevent::kFrameNumberAsked);
    if (dialog.ShowModal() != wxID_OK) return false;
    text = dialog.GetFrameNumber();
    return true;
}
