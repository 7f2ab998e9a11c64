#include "core/ui/font_page.h"

#include <wx/fontenum.h>

#include "platform/settings_store.h"

namespace {

std::vector<std::string> InstalledFaces() {
    std::vector<std::string> faces;
    for (const wxString& face : wxFontEnumerator::GetFacenames()) faces.push_back(face.utf8_string());
    return faces;
}

wxArrayString ToArray(const std::vector<std::string>& texts) {
    wxArrayString a;
    for (const std::string& t : texts) a.Add(wxString::FromUTF8(t));
    return a;
}

}  // namespace

COptionSetupFont::COptionSetupFont(wxWindow* parent, const VIEW_FONT& font)
    : COptionPageWnd(parent, kHelpContext), m_Model(font, InstalledFaces(), wxScreenDC().GetPPI().y) {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, Text("IDL_RES_OUTPUT_WINFONT"));
    wxStaticBox* box = group->GetStaticBox();
    box->SetId(1080);
    wxArrayString styles;
    for (const auto& style : CFontPageModel::kStyles) styles.Add(Text(style.Key));
    m_pFaces = AddChoice(box, 1011, ToArray(m_Model.Faces()), m_Model.FaceSelection());
    m_pSizes = AddChoice(box, 1012, ToArray(m_Model.SizeTexts()), m_Model.SizeSelection());
    m_pStyles = AddChoice(box, 1013, styles, m_Model.StyleSelection());
    // The grid makes the three labels as wide as the widest and starts the lists after it.
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 8));
    grid->AddGrowableCol(1);
    const std::pair<int, const char*> labels[] = {
        {1081, "IDL_RES_FONT"}, {1082, "IDL_RES_SIZE"}, {1083, "IDL_RES_STYLE"}};
    wxChoice* lists[] = {m_pFaces, m_pSizes, m_pStyles};
    for (std::size_t i = 0; i < 3; ++i) {
        grid->Add(new wxStaticText(box, labels[i].first, Text(labels[i].second)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(lists[i], 1, wxEXPAND);
    }
    group->Add(grid, 1, wxEXPAND | wxALL, 8);

    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(group, 0, wxEXPAND | wxALL, 8);
    page->AddStretchSpacer();
    page->Add(new wxStaticText(this, 1084, Text("IDL_RES_RESTART_FONT")), 0, wxALL, 8);
    SetSizer(page);
}

bool COptionSetupFont::Apply() {
    return m_Model.Apply(m_pFaces->GetSelection(), m_pSizes->GetSelection(), m_pStyles->GetSelection(),
                         platform::CSettingsStore::User());
}
