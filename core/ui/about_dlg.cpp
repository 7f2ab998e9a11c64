#include "core/ui/about_dlg.h"

#include <wx/artprov.h>
#include <wx/stdpaths.h>

#include <algorithm>

#include "core/session/about_info.h"
#include "core/text/dictionary.h"
#include "core/text/text_format.h"
#include "core/ui/quenta_app.h"
#include "core/ui/test_events.h"
#include "core/ui/test_hook.h"

namespace {

wxString Text(const char* key) {
    return wxString::FromUTF8(LookupText(key));
}

}  // namespace

int SizeColumnsToContent(wxListCtrl* list) {
    // Room for the cell's own margins and the header's sort arrow space.
    const int pad = list->FromDIP(16);
    std::vector<int> widths(static_cast<std::size_t>(list->GetColumnCount()), 0);
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        wxListItem header;
        header.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, header);
        widths[static_cast<std::size_t>(c)] = list->GetTextExtent(header.GetText()).x;
    }
    for (long row = 0; row < list->GetItemCount(); ++row)
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            auto& w = widths[static_cast<std::size_t>(c)];
            // A field with line breaks shows its longest line.
            wxString text = list->GetItemText(row, c);
            text.Replace("\r", "");
            for (const wxString& part : wxSplit(text, '\n', '\0'))
                w = std::max(w, list->GetTextExtent(part).x);
        }
    int total = 0;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        list->SetColumnWidth(c, widths[static_cast<std::size_t>(c)] + pad);
        total += widths[static_cast<std::size_t>(c)] + pad;
    }
    return total;
}

CAboutDlg::CAboutDlg(wxWindow* parent, std::string vendorPath, std::string devicePath)
    : wxDialog(parent, wxID_ANY, Text("IDL_RES_MAINFRAME")),
      m_strVendorPath(std::move(vendorPath)),
      m_strDevicePath(std::move(devicePath)) {
    Build();
}

void CAboutDlg::Build() {
    const CQuentaApp& app = wxGetApp();
    m_strVersionLine = FormatText(LookupText("IDL_RES_APPVER"), "%s", {app.m_strVersionText});

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(
        new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
        wxRIGHT, FromDIP(12));
    auto* lines = new wxBoxSizer(wxVERTICAL);
    lines->Add(new wxStaticText(this, 1013, wxString::FromUTF8(m_strVersionLine)), 0, wxBOTTOM, FromDIP(4));
    lines->Add(new wxStaticText(this, 1095, Text("IDL_RES_COPYRIGHT1")));
    lines->Add(new wxStaticText(this, 1096, Text("IDL_RES_COPYRIGHT2")));
    top->Add(lines, 1);

    m_pFileList = new wxListCtrl(this, 1012, wxDefaultPosition, FromDIP(wxSize(560, 240)),
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    m_pFileList->AppendColumn(Text("IDL_FILENAME"));
    m_pFileList->AppendColumn(Text("IDL_FILETYPE"));
    m_pFileList->AppendColumn(Text("IDL_RES_VERSION"));

    AboutFiles files;
    files.ProgramPath = wxStandardPaths::Get().GetExecutablePath().utf8_string();
    files.PassThruLibraryPath = RegisteredLibraryPath(m_strVendorPath, m_strDevicePath);
    files.DatabaseDir = app.m_strDatabaseDir;
    files.LocaleDir = app.m_strLocaleDir;
    const std::vector<AboutRow> rows =
        BuildAboutRows(files, [](const std::string& key) { return LookupText(key); });
    for (const AboutRow& r : rows) {
        const long row = m_pFileList->InsertItem(m_pFileList->GetItemCount(), wxString::FromUTF8(r.FileName));
        m_pFileList->SetItem(row, 1, wxString::FromUTF8(r.FileType));
        m_pFileList->SetItem(row, 2, wxString::FromUTF8(r.Version));
        testhook::Report(testevent::AboutRow(r.FileName, r.FileType, r.Version));
    }
    SizeColumnsToContent(m_pFileList);
    int total = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_pFileList) + FromDIP(8);
    for (int c = 0; c < m_pFileList->GetColumnCount(); ++c) total += m_pFileList->GetColumnWidth(c);
    // Tall enough for the usual set of files (the program, the library, the modules, a dictionary).
    const int rowHeight = GetCharHeight() * 5 / 4 + FromDIP(3);
    const int shownRows = std::clamp(static_cast<int>(rows.size()), 8, 22);
    m_pFileList->SetMinSize(wxSize(std::max(total, FromDIP(480)), rowHeight * (shownRows + 1) + FromDIP(8)));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxALL, FromDIP(10));
    sizer->Add(new wxStaticText(this, 1167, Text("IDL_FILEVERSION_LABEL")), 0, wxLEFT | wxRIGHT, FromDIP(10));
    sizer->Add(m_pFileList, 1, wxEXPAND | wxALL, FromDIP(10));
    auto* ok = new wxButton(this, wxID_OK, Text("IDL_RES_OK"));
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10));
    SetSizerAndFit(sizer);
    CentreOnParent();
    ok->SetFocus();
    testhook::Report(testevent::AboutRows(rows.size()));
}
