#include "core/ui/model_list_dlg.h"

#include <wx/artprov.h>
#include <wx/display.h>

#include <algorithm>

#include "core/session/settings_keys.h"
#include "core/text/dictionary.h"
#include "core/ui/about_dlg.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"
#include "platform/settings_store.h"

namespace {

wxString Text(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

WindowBox BoxOf(const wxRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// A stored size as the integer it was written as (a negative one is below 1).
long long StoredSize(const char* name) {
    std::uint32_t v = 0;
    if (!platform::CSettingsStore::User().GetU32(kSettingsKey, name, v)) return 0;
    return static_cast<std::int32_t>(v);
}

}  // namespace

CModelListDlg::CModelListDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Text("IDL_MENU_VMQ_MODELLIST"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    const CQuentaApp& app = wxGetApp();
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(
        new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
        wxRIGHT, FromDIP(12));
    auto* lines = new wxBoxSizer(wxVERTICAL);
    lines->Add(new wxStaticText(this, 1163, Text("IDL_RES_MAINFRAME")));
    lines->Add(new wxStaticText(this, 1165,
                                Text("IDL_RES_VERSION") + " " + wxString::FromUTF8(app.m_strVersionText)));
    top->Add(lines, 1);

    m_pList = new wxListCtrl(this, 1166, wxDefaultPosition, FromDIP(wxSize(640, 320)),
                             wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
    auto* ok = new wxButton(this, wxID_OK, Text("IDL_RES_OK"));
    ok->SetDefault();
    m_pStatusBar = new wxStatusBar(this, wxID_ANY, 0);
    m_pStatusBar->SetFieldsCount(1);

    // A margin of 7 dialog units round the list and the OK button at the lower right.
    const int margin = ConvertDialogToPixels(wxSize(7, 7)).x;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    sizer->Add(m_pList, 1, wxEXPAND | wxALL, margin);
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, margin);
    sizer->Add(m_pStatusBar, 0, wxEXPAND);
    SetSizer(sizer);
    m_TemplateSize = GetSizer()->ComputeFittingWindowSize(this);
    m_nTemplateListWidth = m_pList->GetSize().x;
    // The smallest size still holds the OK button, its margins and the list's top edge.
    m_pList->SetMinSize(wxSize(FromDIP(40), 0));
    SetMinSize(GetSizer()->ComputeFittingWindowSize(this));
}

void CModelListDlg::LoadCsv(const std::string& path, std::uint32_t codePage) {
    if (!LoadModelListCsv(path, codePage, m_Cells)) testhook::Report(testevent::ModelListNotRead(path));
}

int CModelListDlg::FillList() {
    if (!m_pList) return 0;
    m_pList->ClearAll();
    // Every header field keeps its column, an empty title too, so the fields stay under their titles.
    for (const std::string& title : m_Cells.Columns)
        m_pList->AppendColumn(wxString::FromUTF8(ModelListCellText(title)));
    for (const std::vector<std::string>& fields : m_Cells.Rows) {
        const long row = m_pList->InsertItem(
            m_pList->GetItemCount(),
            fields.empty() ? wxString() : wxString::FromUTF8(ModelListCellText(fields[0])));
        for (std::size_t c = 1; c < fields.size(); ++c)
            m_pList->SetItem(row, static_cast<int>(c), wxString::FromUTF8(ModelListCellText(fields[c])));
    }
    const int total = SizeColumnsToContent(m_pList);
    testhook::Report(testevent::ModelListRows(m_Cells.Rows.size(), m_Cells.Columns.size()));
    return total;
}

int CModelListDlg::ShowModal() {
    wxWindow* parent = GetParent() ? wxGetTopLevelParent(GetParent()) : nullptr;
    const int display = wxDisplay::GetFromWindow(parent ? parent : this);
    const wxRect desktop =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const WindowBox parentBox = parent ? BoxOf(parent->GetScreenRect()) : WindowBox{};
    // The first opening is wide enough for every column (the desktop permitting): the
    // columns, the list's frame and a vertical bar.
    const int columns = FillList();
    const int listFrame = m_pList->GetSize().x - m_pList->GetClientSize().x +
                          wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_pList);
    wxSize templateSize = m_TemplateSize;
    templateSize.x += std::max(0, columns + listFrame - m_nTemplateListWidth);
    const WindowBox placed = PlaceModelListWindow(
        StoredSize("ModelListWndWidth"), StoredSize("ModelListWndHeight"),
        BoxOf(wxRect(GetPosition(), templateSize)), parent ? &parentBox : nullptr, BoxOf(desktop));
    SetSize(static_cast<int>(placed.x), static_cast<int>(placed.y), static_cast<int>(placed.width),
            static_cast<int>(placed.height));
    // Laid out once for the size it opens with.
    Layout();
    testhook::Report(testevent::ModelListWindow(placed.width, placed.height, placed.x, placed.y));
    testhook::Report(testevent::ModelListColumnsFit(columns, m_pList->GetClientSize().x));
    return wxDialog::ShowModal();
}

void CModelListDlg::EndModal(int code) {
    const wxSize size = GetSize();
    platform::CSettingsStore& user = platform::CSettingsStore::User();
    user.SetU32(kSettingsKey, "ModelListWndWidth", static_cast<std::uint32_t>(size.x));
    user.SetU32(kSettingsKey, "ModelListWndHeight", static_cast<std::uint32_t>(size.y));
    testhook::Report(testevent::ModelListClosed(size.x, size.y));
    wxDialog::EndModal(code);
}
