#include "core/ui/cid_list_dlg.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "core/comm/result_code.h"
#include "core/text/dictionary.h"
#include "core/text/text_format.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

wxString Text(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

}  // namespace

CCidListDlg::CCidListDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, wxEmptyString) {}

void CCidListDlg::SortIds(std::vector<std::string>& ids) {
    std::stable_sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
        return wxString::FromUTF8(a).CmpNoCase(wxString::FromUTF8(b)) < 0;
    });
}

int CCidListDlg::ShowModal() {
    SetTitle(Text("IDL_RES_CID_LIST_TITLE"));
    SortIds(m_Ids);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pList = new wxListCtrl(this, 1080, wxDefaultPosition, FromDIP(wxSize(320, 240)),
                             wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    m_pList->AppendColumn("No");
    m_pList->AppendColumn("CID");
    for (std::size_t i = 0; i < m_Ids.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%3d", static_cast<int>(i + 1));
        const long row = m_pList->InsertItem(static_cast<long>(i), number);
        m_pList->SetItem(row, 1, wxString::FromUTF8(m_Ids[i]));
    }
    sizer->Add(m_pList, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pOkButton = new wxButton(this, wxID_OK, Text("IDL_RES_OK"));
    m_pCancelButton = new wxButton(this, wxID_CANCEL, Text("IDL_RES_CANCEL"));
    buttons->Add(m_pOkButton, 0, wxRIGHT, 8);
    buttons->Add(m_pCancelButton);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);
    SetColumnWidths();
    Bind(wxEVT_BUTTON, &CCidListDlg::OnOk, this, wxID_OK);
    Bind(wxEVT_CHAR_HOOK, &CCidListDlg::OnCharHook, this);
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        wxCommandEvent ok;
        OnOk(ok);
    });
    CentreOnParent();
    testhook::Report(testevent::kCidListShown);
    return wxDialog::ShowModal();
}

void CCidListDlg::SetColumnWidths() {
    const int width = m_pList->GetClientSize().x;
    m_pList->SetColumnWidth(0, width * 20 / 100);
    m_pList->SetColumnWidth(1, width * 80 / 100);
}

void CCidListDlg::OnOk(wxCommandEvent&) {
    if (m_pList->GetSelectedItemCount() != 1) return;
    const long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || static_cast<std::size_t>(row) >= m_Ids.size()) return;
    const std::string& ident = m_Ids[static_cast<std::size_t>(row)];
    const std::string text = FormatText(LookupText("IDL_DATADUMP_NEWCID"), "%s", {ident});
    // OK and Cancel buttons; 2 is Cancel.
    if (::ShowMessage(text, 1) == 2) return;
    m_strChoice = ident;
    EndModal(wxID_OK);
}

void CCidListDlg::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        if (FindFocus() == m_pCancelButton) {
            EndModal(wxID_CANCEL);
        } else {
            wxCommandEvent ok;
            OnOk(ok);
        }
        return;
    }
    event.Skip();
}
