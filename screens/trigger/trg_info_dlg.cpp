#include "screens/trigger/trg_info_dlg.h"

#include <wx/settings.h>

#include "core/items/item_text.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

wxString Text(const char* key) {
    return wxString::FromUTF8(ItemText(key));
}

std::string LookupKey(const char* key) {
    return ItemText(key);
}

wxListCtrl* MakeList(wxDialog* dialog, int id, long extra) {
    auto* list = new wxListCtrl(dialog, id, wxDefaultPosition,
                                wxSize(dialog->GetCharWidth() * 90, dialog->GetCharHeight() * 12),
                                wxLC_REPORT | wxLC_SINGLE_SEL | extra);
    return list;
}

void FinishInfoDialog(wxDialog* dialog, wxListCtrl* list, std::uint32_t helpContext) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND | wxALL, 8);
    auto* ok = new wxButton(dialog, wxID_OK, Text("IDL_RES_OK"));
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    dialog->SetSizerAndFit(sizer);
    dialog->CentreOnParent();
    // The rows have the focus when the dialog opens, so that F1 finds the dialog.
    list->SetFocus();
    dialog->Bind(wxEVT_HELP,
                 [helpContext](wxHelpEvent&) { wxGetApp().WinHelp(helpContext, HH_HELP_CONTEXT); });
}

}  // namespace

int ListScrollBarWidth(wxWindow* window) {
    return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window);
}

void AddDataTriggerColumns(wxListCtrl* list) {
    list->AppendColumn(Text("IDL_RES_DL_COMUMN_ITEM"), wxLIST_FORMAT_LEFT);
    list->AppendColumn(Text("IDL_RES_DL_COMUMN_LEVEL"), wxLIST_FORMAT_RIGHT);
    list->AppendColumn(Text("IDL_RES_DL_COMUMN_UNIT"), wxLIST_FORMAT_LEFT);
    list->AppendColumn(Text("IDL_RES_DL_COMUMN_SLOPE"), wxLIST_FORMAT_CENTRE);
    list->AppendColumn(Text("IDL_RES_DL_COMUMN_COMBINATION"), wxLIST_FORMAT_CENTRE);
}

void SizeDataTriggerColumns(wxListCtrl* list) {
    int widths[5];
    DataTriggerColumnWidths(list->GetClientSize().GetWidth(), ListScrollBarWidth(list), widths);
    for (int c = 0; c < 5; ++c) list->SetColumnWidth(c, widths[c]);
}

void AddDtcTriggerColumns(wxListCtrl* list) {
    list->AppendColumn(Text("IDL_RES_DTCCATEGORY_CODE"), wxLIST_FORMAT_LEFT);
    list->AppendColumn(Text("IDL_RES_DTCCOLUMN_DESCRIPT"), wxLIST_FORMAT_LEFT);
}

void SizeDtcTriggerColumns(wxListCtrl* list) {
    const int average = AverageCharWidth(list->GetTextExtent(kAverageCharSample).GetWidth());
    int widths[2];
    DtcTriggerColumnWidths(average, list->GetClientSize().GetWidth(), ListScrollBarWidth(list), widths);
    list->SetColumnWidth(0, widths[0]);
    list->SetColumnWidth(1, widths[1]);
}

void SetDataTriggerRow(wxListCtrl* list, long row, const CCtrlDataListItem& item,
                       const CTriggerRecord& trigger) {
    const DATA_TRIGGER_ROW t = DataTriggerRowTexts(item, trigger, LookupKey);
    list->SetItem(row, 1, wxString::FromUTF8(t.level));
    list->SetItem(row, 2, wxString::FromUTF8(t.unit));
    list->SetItem(row, 3, wxString::FromUTF8(t.slope));
    list->SetItem(row, 4, wxString::FromUTF8(t.combination));
}

CDataTrgInfoDlg::CDataTrgInfoDlg(std::vector<CCtrlDataListItem>* items, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Text("IDL_RES_INFO_DATATRG_TITLE"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pItems(items) {
    m_pList = MakeList(this, 1031, 0);
    FinishInfoDialog(this, m_pList, kHelpDataTrgInfo);
    AddDataTriggerColumns(m_pList);
    SizeDataTriggerColumns(m_pList);
    if (m_pItems == nullptr) return;
    for (std::size_t i = 0; i < m_pItems->size(); ++i) {
        const CCtrlDataListItem& item = (*m_pItems)[i];
        if (!item.m_Trigger.m_nEnabled) continue;
        const long row = m_pList->InsertItem(m_pList->GetItemCount(), wxString::FromUTF8(item.m_szName));
        m_pList->SetItemData(row, static_cast<long>(i));
        FillRow(static_cast<int>(row));
    }
}

void CDataTrgInfoDlg::FillRow(int row) {
    const auto index = static_cast<std::size_t>(m_pList->GetItemData(row));
    if (m_pItems == nullptr || index >= m_pItems->size()) return;
    const CCtrlDataListItem& item = (*m_pItems)[index];
    SetDataTriggerRow(m_pList, row, item, item.m_Trigger);
    if (testhook::Enabled()) {
        std::string line = testevent::kTriggerInfoRow;
        line += m_pList->GetItemText(row, 0).utf8_string();
        for (int c = 1; c < 5; ++c) {
            line += '|';
            line += m_pList->GetItemText(row, c).utf8_string();
        }
        testhook::Report(line);
    }
}

CDtcTrgInfoDlg::CDtcTrgInfoDlg(std::vector<CCtrlDtcRecord>* dtcs, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Text("IDL_RES_SPECIFIC_DATATRG_TITLE"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDtcs(dtcs) {
    m_pList = MakeList(this, 1030, wxLC_SORT_ASCENDING);
    FinishInfoDialog(this, m_pList, kHelpDtcTrgInfo);
    AddDtcTriggerColumns(m_pList);
    SizeDtcTriggerColumns(m_pList);
    if (m_pDtcs == nullptr) return;
    for (std::size_t i = 0; i < m_pDtcs->size(); ++i) {
        const CCtrlDtcRecord& dtc = (*m_pDtcs)[i];
        if (!dtc.m_Trigger.m_nEnabled) continue;
        const std::string code = DtcTriggerCodeText(dtc.m_wDtcCode);
        const long row = m_pList->InsertItem(m_pList->GetItemCount(), wxString::FromUTF8(code));
        m_pList->SetItem(row, 1, wxString::FromUTF8(dtc.m_szText));
        m_pList->SetItemData(row, static_cast<long>(i));
        testhook::Report(testevent::TriggerInfoDtc(code));
    }
}
